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
// BM_MixerAlone/N       what OpenAL Soft's own threads cost on that output while N looping
//                       tones play (22050 Hz mono, as the recordings, at slightly different
//                       pitches) and the program does nothing: counters cpu_percent (of
//                       one core) and wakeups_per_s (voluntary context switches) over 10 s.
//                       It is the floor under the game's figures in bench/game_idle_cpu.sh.
// BM_WakeupsAlone       the same counters for a thread that mixes nothing and only sleeps
//                       half a period at a time, as OpenAL's null output does between
//                       periods: what that many wake-ups alone cost on this machine.
#include "platform/real.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>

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

constexpr std::chrono::seconds kCounted{10};

// The program's processor time in microseconds and its voluntary context switches.
std::pair<double, double> usage() {
    rusage now{};
    getrusage(RUSAGE_SELF, &now);
    const auto us = [](const timeval& t) { return t.tv_sec * 1e6 + t.tv_usec; };
    return {us(now.ru_utime) + us(now.ru_stime), double(now.ru_nvcsw)};
}

// Sets cpu_percent and wakeups_per_s to what the whole program spent while `wait` ran.
template <typename Wait>
void countWhile(benchmark::State& state, Wait wait) {
    const auto before = usage();
    const auto start = std::chrono::steady_clock::now();
    wait();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto after = usage();
    state.counters["cpu_percent"] = (after.first - before.first) / (seconds * 1e6) * 100;
    state.counters["wakeups_per_s"] = (after.second - before.second) / seconds;
}

void BM_MixerAlone(benchmark::State& state) {
    const int tones = static_cast<int>(state.range(0));
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return state.SkipWithError("no sound output (try ALSOFT_DRIVERS=null)");
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    std::vector<int16_t> tone(22050);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(i * 2 * M_PI * 441 / 22050));
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), static_cast<ALsizei>(tone.size() * 2), 22050);
    std::vector<ALuint> sources(tones);
    if (tones > 0) alGenSources(tones, sources.data());
    for (int i = 0; i < tones; ++i) {
        alSourcei(sources[i], AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(sources[i], AL_LOOPING, AL_TRUE);
        alSourcef(sources[i], AL_PITCH, 1.0f + 0.05f * i);
        alSource3f(sources[i], AL_POSITION, float(i % 3) - 1, 0, -1);
        alSourcePlay(sources[i]);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));   // the mixer settles
    for (auto _ : state) {
        countWhile(state, [] { std::this_thread::sleep_for(kCounted); });
    }
    if (tones > 0) alDeleteSources(tones, sources.data());
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_MixerAlone)->Arg(0)->Arg(3)->Unit(benchmark::kSecond)->Iterations(1);

void BM_WakeupsAlone(benchmark::State& state) {
    int rate = 0, refresh = 0;
    if (ALCdevice* device = alcOpenDevice(nullptr)) {
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
        alcGetIntegerv(device, ALC_REFRESH, 1, &refresh);
        alcCloseDevice(device);
    }
    if (rate <= 0 || refresh <= 0) return state.SkipWithError("no sound output to take the period from");
    const auto halfPeriod = std::chrono::duration<double>(0.5 / refresh);
    for (auto _ : state) {
        countWhile(state, [&] {
            const auto end = std::chrono::steady_clock::now() + kCounted;
            while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(halfPeriod);
        });
    }
    state.counters["sleep_ms"] = halfPeriod.count() * 1000;
}
BENCHMARK(BM_WakeupsAlone)->Unit(benchmark::kSecond)->Iterations(1);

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
