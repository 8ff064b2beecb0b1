// The real game's figures, measured from outside as a player's machine sees it: the
// program started on a private Xvfb with OpenAL Soft's wave writer as its sound card
// (the output periods the shipped settings ask for), keys typed with xdotool,
// and what it plays recognised in the written sound.
//
//   bench_real_game [benchmark flags]       (needs Xvfb and xdotool; no display needed)
//
// BM_StartupToIntro  from starting the program to the first sound of its introduction
//                    in the mix: when the mix began (from the arrival of the written
//                    sound) plus where the introduction starts in it; at the recorded
//                    speech rate and at the fastest (the argument, in percent)
// BM_StartupToIntroUnderWine  the same for the Windows build's game under Wine
//                    (bench/wine_startup.sh runs it beside the Linux figure)
// BM_GameResources   one game at level 1 of Easy with music on: resident memory while it
//                    runs (rss_mb, and peak_mb, the most it ever held), and the processor
//                    time of the whole program while the level runs without a key
//                    (idle_cpu_pct) and while the player walks about (walking_cpu_pct), in
//                    percent of one core, and of it the game's own thread, to the
//                    nanosecond (idle_game_thread_pct, walking_game_thread_pct: the rest
//                    is mostly OpenAL Soft's mixer); at the recorded speech rate and at the fastest
// BM_KeyToMix        a key sent to the window through one XTest connection kept open (no
//                    program starts per key) to its answer starting in the mix, from just
//                    before the key is sent: 120 keys in the main menu (Down and Up, each
//                    item spoken) and 120 in a level (H, the best score: "0" in a new
//                    game), each as the median, 99th percentile and maximum in ms
//                    (menu_p50_ms ... level_max_ms), to the start of the answer's recording
//                    (the ear's template may begin later in it); answers not heard are
//                    counted (missed_keys). The mix places a sound at the start of the
//                    period it is mixed in, up to one period (2.9 ms) before it was started;
//                    a sound card then plays it after its buffering (bench_output_latency)
#include "audio/wavefile.h"
#include "e2e/harness.h"
#include "real/xtest_keys.h"
#include "platform/real.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using e2e::Clock;

// The period lines of the settings the game ships with (beside the programs).
std::string shippedPeriods() {
    std::ifstream in(plat::executableFolder() + "/clatterbox-alsoft.conf");
    std::string line, periods;
    while (std::getline(in, line))
        if (line.starts_with("period_size") || line.starts_with("periods")) periods += line + "\n";
    return periods;
}

const std::string kShippedPeriods = shippedPeriods();
// The shipped settings: the wave writer plays as a card with them would.
const e2e::Setup kShipped{.music = true, .alsoftConf = kShippedPeriods};
// The same without music, where a crash must be told from the rest by ear.
const e2e::Setup kQuiet{.music = false, .alsoftConf = kShippedPeriods};

// A value of /proc/<pid>/status, in kilobytes.
double statusKb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1));
    }
    return 0;
}

// The processor time of the whole program so far, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);   // utime, stime
        if (i == 15) break;
    }
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

// The processor time of the program's own thread (the game's loop, not OpenAL's mixer) so
// far, in seconds, to the nanosecond.
double gameThreadSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1e9;
}

// Percent of one core the program used over `seconds` of real time, and of it the game's
// own thread.
struct CpuShare {
    double program = 0;
    double gameThread = 0;
};
CpuShare cpuPercentOver(pid_t pid, double seconds, const std::function<void()>& during = {}) {
    const double before = cpuSeconds(pid);
    const double threadBefore = gameThreadSeconds(pid);
    const auto start = Clock::now();
    if (during) during();
    while (e2e::secondsSince(start) < seconds) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double elapsed = e2e::secondsSince(start);
    return {(cpuSeconds(pid) - before) / elapsed * 100, (gameThreadSeconds(pid) - threadBefore) / elapsed * 100};
}

std::string missing() {
    if (!std::getenv("CLATTERBOX_BIN")) ::setenv("CLATTERBOX_BIN", plat::executableFolder().c_str(), 1);
    return e2e::Game::missing();
}

// The shipped settings with the speech rate kept at `percent`.
e2e::Setup shippedAtRate(int64_t percent) {
    e2e::Setup setup = kShipped;
    setup.soundSettings = "speech rate=" + std::to_string(percent) + "\n";
    return setup;
}

// From the program's start to level 1 of Easy, its speech heard at `percent`.
bool startRealGame(e2e::Game& game, int percent = 100) {
    const auto hear = [&](const char* name) { return game.hear(game.ear().atRate(name, percent)).has_value(); };
    return game.start() && game.hear("gameIntro", 90) && hear("arrows") && hear("startGame") &&
           game.press("Return") && hear("dif1") && game.press("Return") && hear("sayLevel") && hear("1");
}

// From starting the program to the introduction's first sound, as set up.
void startupToIntro(benchmark::State& state, const e2e::Setup& setup) {
    double deviceMs = 0, introMs = 0;
    for (auto _ : state) {
        e2e::Game game(setup);
        if (!game.start() || !game.hear("gameIntro", 90)) return state.SkipWithError("the introduction was not heard");
        const auto heard = game.heardBetween("gameIntro", 0, game.now());
        const auto mixStart = game.capture().streamStart();
        if (heard.empty() || !mixStart) return state.SkipWithError("the start of the mix is not known");
        const double mixAfter = std::chrono::duration<double>(*mixStart - game.startedAt()).count();
        const double total = mixAfter + heard.front().at;
        state.SetIterationTime(total);
        deviceMs += mixAfter * 1000;
        introMs += heard.front().at * 1000;
    }
    state.counters["mix_starts_ms"] = benchmark::Counter(deviceMs, benchmark::Counter::kAvgIterations);
    state.counters["intro_in_mix_ms"] = benchmark::Counter(introMs, benchmark::Counter::kAvgIterations);
}

void BM_StartupToIntro(benchmark::State& state) {
    if (const std::string why = missing(); !why.empty()) return state.SkipWithError(why.c_str());
    startupToIntro(state, shippedAtRate(state.range(0)));
}
BENCHMARK(BM_StartupToIntro)->Arg(100)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The Windows build's game under Wine (CLATTERBOX_BIN its program folder, CB_WINE the
// command that runs Wine in its prefix), with the alsoft.ini shipped beside it.
void BM_StartupToIntroUnderWine(benchmark::State& state) {
    if (const std::string why = e2e::Game::missing(true); !why.empty()) return state.SkipWithError(why.c_str());
    e2e::Setup setup = kShipped;
    setup.alsoftConf.clear();
    setup.underWine = true;
    startupToIntro(state, setup);
}
BENCHMARK(BM_StartupToIntroUnderWine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GameResources(benchmark::State& state) {
    if (const std::string why = missing(); !why.empty()) return state.SkipWithError(why.c_str());
    for (auto _ : state) {
        e2e::Game game(shippedAtRate(state.range(0)));
        if (!startRealGame(game, static_cast<int>(state.range(0)))) return state.SkipWithError("the game did not start");
        const pid_t pid = game.pid();
        const CpuShare idle = cpuPercentOver(pid, 10);
        state.counters["idle_cpu_pct"] = idle.program;
        state.counters["idle_game_thread_pct"] = idle.gameThread;
        state.counters["rss_mb"] = statusKb(pid, "VmRSS") / 1024;
        // Round the field's edge and back, a few seconds on each arrow.
        const CpuShare walking = cpuPercentOver(pid, 0, [&] {
            for (const char* key : {"Right", "Down", "Left", "Up", "Right", "Down"}) {
                game.hold(key, true);
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                game.hold(key, false);
            }
        });
        state.counters["walking_cpu_pct"] = walking.program;
        state.counters["walking_game_thread_pct"] = walking.gameThread;
        state.counters["peak_mb"] = statusKb(pid, "VmHWM") / 1024;
        if (!game.heardBetween("sayGameOver", 0, game.now()).empty())
            return state.SkipWithError("the game ended while it was measured");
    }
}
BENCHMARK(BM_GameResources)->Arg(100)->Arg(200)->Unit(benchmark::kSecond)->Iterations(1);

// How far into its recording the ear's template of `name` begins: the ear hears from the
// first sound over -40 dB of the peak at its own rate, which for a recording that opens
// softly (the "s" of "startGame") is well past the recording's start.
double templateLead(e2e::Game& game, const std::string& name) {
    const char* bin = std::getenv("CLATTERBOX_BIN");
    plat::WaveData wave;
    if (!bin || !readWaveFile(bin, name + ".wav", true, wave)) return 0;
    const auto samples = e2e::decodeSamples(wave.bytes.data(), std::min<size_t>(wave.length, wave.bytes.size()),
                                            wave.format.formatTag, wave.format.bitsPerSample);
    e2e::Stereo alone;
    alone.mix = e2e::toListenRate(samples, wave.format.channels, -1, int(wave.format.samplesPerSec));
    alone.left = alone.right = alone.mix;
    const auto found = e2e::findAll(alone, game.ear().sound(name), 0, alone.seconds(), e2e::Game::kThreshold);
    return found.empty() ? 0 : found.front().at;
}

// One key sent through XTest, timed from just before it was sent to the start of `answer`
// (its recording's start, not the ear's template's) in the mix; nothing when the answer
// was not heard.
std::optional<double> keyToMixMs(e2e::Game& game, realtest::XTestKeys& keys, unsigned long keysym,
                                 const std::string& answer) {
    static std::map<std::string, double> leads;
    if (!leads.count(answer)) leads[answer] = templateLead(game, answer);
    game.listen(0.4);
    const auto before = Clock::now();
    // Held as long as a quick finger holds a key: play reads the keys' state once a pass.
    keys.send(keysym, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    keys.send(keysym, false);
    const auto heard = game.hear(answer, 10);
    const auto mixStart = game.capture().streamStart();
    if (!heard || !mixStart) return std::nullopt;
    const auto at = *mixStart + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(heard->at - leads[answer]));
    return std::chrono::duration<double, std::milli>(at - before).count();
}

// The median, 99th percentile and maximum of the samples under "<prefix>_p50_ms" and so on.
void reportMs(benchmark::State& state, const std::string& prefix, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) {
        return samples[static_cast<size_t>(fraction * static_cast<double>(samples.size() - 1))];
    };
    state.counters[prefix + "_p50_ms"] = at(0.5);
    state.counters[prefix + "_p99_ms"] = at(0.99);
    state.counters[prefix + "_max_ms"] = samples.back();
    state.counters[prefix + "_keys"] = static_cast<double>(samples.size());
}

void BM_KeyToMix(benchmark::State& state) {
    if (const std::string why = missing(); !why.empty()) return state.SkipWithError(why.c_str());
    constexpr int kKeys = 120;
    std::vector<double> menu, level;
    int missed = 0;   // answers the ear did not find (a key lost under load, or the ear)
    for (auto _ : state) {
        e2e::Game game(kQuiet);
        if (!game.start() || !game.hear("gameIntro", 90) || !game.hear("arrows") || !game.hear("startGame"))
            return state.SkipWithError("the main menu was not heard");
        // One connection for every key, opened once: no program starts between the keys.
        setenv("DISPLAY", game.display().c_str(), 1);
        realtest::XTestKeys keys;
        if (!keys.open()) return state.SkipWithError("XTest is not available");
        // The main menu: Down and Up between its first two items, each spoken as it is reached.
        for (int key = 0; key < kKeys; ++key) {
            const bool down = key % 2 == 0;
            const auto ms = keyToMixMs(game, keys, down ? XK_Down : XK_Up, down ? "options" : "startGame");
            if (ms) menu.push_back(*ms);
            else ++missed;
        }
        // A level: H, the best score of the difficulty ("0" in a new game).
        if (!game.press("Return") || !game.hear("dif1") || !game.press("Return") || !game.hear("sayLevel") ||
            !game.hear("1"))
            return state.SkipWithError("the game did not start");
        for (int key = 0; key < kKeys; ++key) {
            const auto ms = keyToMixMs(game, keys, XK_h, "0");
            if (ms) level.push_back(*ms);
            else ++missed;
        }
    }
    if (menu.empty() || level.empty()) return state.SkipWithError("no answer was heard");
    reportMs(state, "menu", menu);
    reportMs(state, "level", level);
    state.counters["missed_keys"] = missed;
}
BENCHMARK(BM_KeyToMix)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
