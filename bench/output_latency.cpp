// The output buffering of the OpenAL Soft settings shipped beside the programs: how much
// sound OpenAL Soft keeps queued ahead of the speakers, which is what a key's sound
// waits for after the program has started it.
//
//   bench_output_latency [settings file]                 on the machine's sound card
//   ALSOFT_DRIVERS=null bench_output_latency [file]      without one (OpenAL's null output)
//
// The settings file defaults to clatterbox-alsoft.conf beside this program.
//
// BM_OpenShippedOutput  opening the output with those settings; counters: the mixing rate
//                       (rate_hz), one period (period_frames, from the device's refresh
//                       rate), the periods queued (periods, from the file), the buffering
//                       they make (buffer_ms = period x periods / rate) and the latency the
//                       device itself reports where it can (device_latency_ms)
#include "platform/real.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string g_settings;

// A whole-number setting of the [general] section, or `fallback`.
int setting(const std::string& key, int fallback) {
    std::ifstream in(g_settings);
    std::string line, section;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        if (line[start] == '[') {
            section = line.substr(start, line.find(']') - start + 1);
            continue;
        }
        if (!section.empty() && section != "[general]") continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string name = line.substr(start, equals - start);
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name == key) return std::atoi(line.c_str() + equals + 1);
    }
    return fallback;
}

void BM_OpenShippedOutput(benchmark::State& state) {
    int rate = 0, refresh = 0;
    ALCint64SOFT latency = -1;
    for (auto _ : state) {
        ALCdevice* device = alcOpenDevice(nullptr);
        if (!device) return state.SkipWithError("no sound output (try ALSOFT_DRIVERS=null)");
        ALCcontext* context = alcCreateContext(device, nullptr);
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
        alcGetIntegerv(device, ALC_REFRESH, 1, &refresh);
        if (alcIsExtensionPresent(device, "ALC_SOFT_device_clock")) {
            auto get = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
            if (get) get(device, ALC_DEVICE_LATENCY_SOFT, 1, &latency);
        }
        alcDestroyContext(context);
        alcCloseDevice(device);
    }
    if (rate <= 0 || refresh <= 0) return state.SkipWithError("the device did not report its rate");
    const double period = double(rate) / refresh;
    const int periods = setting("periods", 3);
    state.counters["rate_hz"] = rate;
    state.counters["period_frames"] = period;
    state.counters["periods"] = periods;
    state.counters["buffer_ms"] = period * periods / rate * 1000;
    state.counters["device_latency_ms"] = latency >= 0 ? double(latency) / 1e6 : -1;
}
BENCHMARK(BM_OpenShippedOutput)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_settings = argc > 1 ? argv[1] : plat::joinPath(plat::executableFolder(), "clatterbox-alsoft.conf");
    // These settings, whatever the user's own say: it is the shipped file that is measured.
    ::setenv("ALSOFT_CONF", g_settings.c_str(), 1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
