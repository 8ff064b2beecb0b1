// What a speech rate costs when speech is loaded: stretching every speech recording of
// the program folder at each rate (the first load of each), loading it again from the
// stretched recordings kept in memory (every later load), and the memory they take.
//
//   bench_speech_rate [benchmark flags] [folder]
//
// The folder defaults to the program's own (where the build writes the recordings); the speech recordings are the rows of
// recordings/recordings.tsv whose kind is speech.
#include "audio/speechrate.h"
#include "audio/wavefile.h"
#include "platform/real.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Speech {
    std::string file;
    plat::WaveData wave;
};

std::vector<Speech> g_speech;
double g_seconds = 0;   // of recorded speech in all

void readSpeech(const std::string& folder) {
    std::ifstream table(std::string(CLATTERBOX_SOURCE_DIR) + "/recordings/recordings.tsv");
    std::string line;
    std::getline(table, line);  // the header
    while (std::getline(table, line)) {
        const size_t nameEnd = line.find('\t');
        if (nameEnd == std::string::npos || line.compare(nameEnd + 1, 7, "speech\t") != 0) continue;
        Speech speech{line.substr(0, nameEnd) + ".wav", {}};
        if (!readWaveFile(folder, speech.file, true, speech.wave)) continue;
        g_seconds += double(speech.wave.length) / speech.wave.format.avgBytesPerSec;
        g_speech.push_back(std::move(speech));
    }
}

// Every speech recording stretched once, as the first load of each at a new rate.
void BM_StretchAllSpeech(benchmark::State& state) {
    const int percent = static_cast<int>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const Speech& speech : g_speech) {
            plat::WaveData out;
            stretchSpeech(speech.wave, percent, out);
            bytes += out.bytes.size();
        }
    }
    state.counters["recordings"] = double(g_speech.size());
    state.counters["speech_s"] = g_seconds;
    state.counters["per_recording_s"] = benchmark::Counter(
        double(g_speech.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["stretched_MB"] = double(bytes) / 1e6;
}

// Every speech recording loaded again at the rate it was stretched to: from memory.
void BM_LoadKeptSpeech(benchmark::State& state) {
    const int percent = static_cast<int>(state.range(0));
    StretchedSpeech kept;
    plat::WaveData out;
    for (const Speech& speech : g_speech) kept.stretch(speech.file, speech.wave, percent, out);
    for (auto _ : state) {
        for (const Speech& speech : g_speech) benchmark::DoNotOptimize(kept.stretch(speech.file, speech.wave, percent, out));
    }
    state.counters["per_recording_s"] = benchmark::Counter(
        double(g_speech.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["kept_MB"] = double(kept.bytesHeld()) / 1e6;
}

BENCHMARK(BM_StretchAllSpeech)->Arg(125)->Arg(150)->Arg(175)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadKeptSpeech)->Arg(125)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string folder = argc > 1 ? argv[1] : plat::executableFolder();
    readSpeech(folder);
    if (g_speech.empty()) {
        std::fprintf(stderr, "no speech recordings in %s\n", folder.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
