// How long start-up spends on sound: reading every recording of the program folder and
// loading it into OpenAL (its loopback device, so no sound card is needed), and making
// the duplicates of the sound pools.
//
//   bench_load_recordings [benchmark flags] [folder [own sounds folder]]
//
// The folder defaults to the program's own (where the build writes the recordings). The
// recordings are those named by recordings/recordings.tsv; without the table, every .wav
// file of the folder. With a player's sounds folder beside it (one file per recording, of
// any format, "<name>.<ending>"), the same recordings are also read from there as the game
// reads a player's own files, decoding them, and the check of that folder that start-up
// reports is timed.
#include "audio/ownsounds.h"
#include "audio/soundfile.h"
#include "audio/wavefile.h"
#include "platform/real.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

struct Recording {
    std::string fileName;
    plat::BufferKind kind = plat::BufferKind::Plain;
};

std::string g_folder;
std::vector<Recording> g_recordings;
// A player's sounds folder, and the file there of each recording (empty where it has none).
std::string g_ownFolder;
std::vector<plat::RecordingFile> g_ownFiles;

// The rows of the recordings table: name, kind, space ("2d" or "3d"), source.
std::vector<Recording> listFromTable(const std::string& tablePath) {
    std::vector<Recording> list;
    std::ifstream table(tablePath);
    std::string line;
    bool header = true;
    while (std::getline(table, line)) {
        if (header) {
            header = false;
            continue;
        }
        if (line.empty() || line.front() == '#') continue;
        const size_t nameEnd = line.find('\t');
        if (nameEnd == std::string::npos) continue;
        Recording recording{line.substr(0, nameEnd) + ".wav"};
        const size_t kindEnd = line.find('\t', nameEnd + 1);
        if (kindEnd != std::string::npos && line.compare(kindEnd + 1, 2, "3d") == 0)
            recording.kind = plat::BufferKind::Positional;
        list.push_back(recording);
    }
    return list;
}

std::vector<Recording> listFolder(const std::string& folder) {
    std::vector<Recording> list;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".wav") list.push_back({entry.path().filename().string()});
    return list;
}

// Keeps only the recordings whose file is there, and tells what was left out.
void keepExisting(std::vector<Recording>& list) {
    size_t missing = 0;
    std::erase_if(list, [&](const Recording& r) {
        const bool gone = !std::filesystem::exists(plat::joinPath(g_folder, r.fileName));
        missing += gone;
        return gone;
    });
    if (missing) std::fprintf(stderr, "%zu recordings of the table are not in %s\n", missing, g_folder.c_str());
}

std::unique_ptr<plat::OpenALSound> openDevice() {
    plat::SoundOptions options;
    options.loopback = true;
    return plat::openOpenALSound(options);
}

std::vector<plat::WaveData> readAll(size_t& bytes) {
    std::vector<plat::WaveData> waves(g_recordings.size());
    bytes = 0;
    for (size_t i = 0; i < g_recordings.size(); ++i) {
        readWaveFile(g_folder, g_recordings[i].fileName, true, waves[i]);
        bytes += waves[i].bytes.size();
    }
    return waves;
}

std::string nameOf(const Recording& recording) {
    return recording.fileName.substr(0, recording.fileName.rfind('.'));
}

// The first file of each recording in the player's folder; the count of those found.
size_t findOwnFiles() {
    size_t found = 0;
    for (const Recording& recording : g_recordings) {
        const std::vector<plat::RecordingFile> files = plat::findOwnRecordingFiles(g_ownFolder, nameOf(recording));
        g_ownFiles.push_back(files.empty() ? plat::RecordingFile{} : files.front());
        found += !files.empty();
    }
    return found;
}

// Every recording, each from the player's file where there is one, as the game loads them.
std::vector<plat::WaveData> readAllOwn(size_t& bytes) {
    std::vector<plat::WaveData> waves(g_recordings.size());
    bytes = 0;
    for (size_t i = 0; i < g_recordings.size(); ++i) {
        const bool positioned = g_recordings[i].kind == plat::BufferKind::Positional;
        if (g_ownFiles[i].fileName.empty() ||
            !readRecording(g_ownFiles[i], positioned ? SoundChannels::Mono : SoundChannels::MonoOrStereo, waves[i]))
            readWaveFile(g_folder, g_recordings[i].fileName, true, waves[i]);
        bytes += waves[i].bytes.size();
    }
    return waves;
}

void BM_ReadRecordings(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        auto waves = readAll(bytes);
        benchmark::DoNotOptimize(waves.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(g_recordings.size()));
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_ReadRecordings)->Unit(benchmark::kMillisecond);

// Reading with `read` and loading every recording, as start-up does; releasing the buffers
// is left out of the time.
template <typename Read>
void readAndLoad(benchmark::State& state, Read read) {
    auto device = openDevice();
    if (!device) return state.SkipWithError("no OpenAL loopback device");
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<plat::SoundRef> buffers;
        buffers.reserve(g_recordings.size());
        const auto waves = read(bytes);
        for (size_t i = 0; i < waves.size(); ++i)
            buffers.push_back(device->createBuffer(waves[i], g_recordings[i].kind, g_recordings[i].fileName));
        state.PauseTiming();
        buffers.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(g_recordings.size()));
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}

void BM_ReadAndLoadIntoOpenAL(benchmark::State& state) {
    readAndLoad(state, [](size_t& bytes) { return readAll(bytes); });
}
BENCHMARK(BM_ReadAndLoadIntoOpenAL)->Unit(benchmark::kMillisecond);

// The same with the player's sounds folder beside the shipped one: every recording that has
// a file there is decoded from it.
void BM_ReadAndLoadIntoOpenALWithOwnSounds(benchmark::State& state) {
    if (g_ownFolder.empty()) return state.SkipWithError("no sounds folder given");
    readAndLoad(state, [](size_t& bytes) { return readAllOwn(bytes); });
}
BENCHMARK(BM_ReadAndLoadIntoOpenALWithOwnSounds)->Unit(benchmark::kMillisecond);

// The check of the player's folder that start-up writes its report from: every file read
// once more.
void BM_CheckOwnSounds(benchmark::State& state) {
    if (g_ownFolder.empty()) return state.SkipWithError("no sounds folder given");
    size_t used = 0;
    for (auto _ : state) {
        const auto files = checkOwnSounds(g_ownFolder, [](std::string_view) { return true; });
        used = static_cast<size_t>(std::ranges::count_if(files, [](const OwnSoundFile& f) { return f.used; }));
    }
    state.counters["used"] = static_cast<double>(used);
}
BENCHMARK(BM_CheckOwnSounds)->Unit(benchmark::kMillisecond);

// Only the upload into OpenAL, the samples already in memory.
void BM_LoadFromMemory(benchmark::State& state) {
    auto device = openDevice();
    if (!device) return state.SkipWithError("no OpenAL loopback device");
    size_t bytes = 0;
    const auto waves = readAll(bytes);
    for (auto _ : state) {
        std::vector<plat::SoundRef> buffers;
        for (size_t i = 0; i < waves.size(); ++i)
            buffers.push_back(device->createBuffer(waves[i], g_recordings[i].kind, g_recordings[i].fileName));
        state.PauseTiming();
        buffers.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_LoadFromMemory)->Unit(benchmark::kMillisecond);

// The sound pools of a game: 50 ticks, 50 blasts, 30 oil slicks and 50 coins.
void BM_DuplicateSoundPools(benchmark::State& state) {
    auto device = openDevice();
    if (!device || g_recordings.empty()) return state.SkipWithError("no device or no recordings");
    plat::WaveData wave;
    readWaveFile(g_folder, g_recordings.front().fileName, true, wave);
    auto source = device->createBuffer(wave, plat::BufferKind::Positional, "template");
    if (!source) return state.SkipWithError("the first recording did not load");
    for (auto _ : state) {
        std::vector<plat::SoundRef> pools;
        for (int i = 0; i < 180; ++i) pools.push_back(device->duplicate(*source));
        state.PauseTiming();
        pools.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 180);
}
BENCHMARK(BM_DuplicateSoundPools)->Unit(benchmark::kMicrosecond);

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// What the loaded sound bank costs in memory, measured once.
void reportMemory() {
    const long before = residentKb();
    auto device = openDevice();
    if (!device) return;
    const long withDevice = residentKb();
    size_t bytes = 0;
    std::vector<plat::SoundRef> buffers;
    {
        const auto waves = readAll(bytes);
        for (size_t i = 0; i < waves.size(); ++i)
            buffers.push_back(device->createBuffer(waves[i], g_recordings[i].kind, g_recordings[i].fileName));
    }
    ::malloc_trim(0);   // what the freed file data leaves in the heap is not the sound bank's
    std::fprintf(stderr, "memory: OpenAL device %ld KB, %zu recordings (%zu KB of samples) %ld KB more\n",
                 withDevice - before, buffers.size(), bytes / 1024, residentKb() - withDevice);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_folder = argc > 1 ? argv[1] : plat::executableFolder();
    const std::string table = std::string(CLATTERBOX_SOURCE_DIR) + "/recordings/recordings.tsv";
    g_recordings = std::filesystem::exists(table) ? listFromTable(table) : listFolder(g_folder);
    keepExisting(g_recordings);
    if (g_recordings.empty()) g_recordings = listFolder(g_folder);
    std::fprintf(stderr, "%zu recordings in %s\n", g_recordings.size(), g_folder.c_str());
    if (g_recordings.empty()) return 1;
    if (argc > 2) {
        g_ownFolder = argv[2];
        std::fprintf(stderr, "%zu of them in %s\n", findOwnFiles(), g_ownFolder.c_str());
    }
    reportMemory();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
