// The real yield on an X display (run it under Xvfb: `xvfb-run -a bench_yield`): how long
// a yield with nothing pending sleeps and what it costs, and how soon a key sent to the
// X server reaches the window's handlers.
//
// BM_IdleYield        one yield with nothing pending: it sleeps until the next event, for
//                     1 ms at the most; the CPU column is the processor time of one yield
// BM_KeyThroughYield  from a key-down sent to the X server (the XTest extension, as
//                     xdotool sends it) to the window's onKeyDown; the yield is sleeping
//                     when the key comes, as in a game loop that waits for the player
#include "bench/percentiles.h"
#include "platform/real.h"
#include "tests/real/xtest_keys.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct KeyCounter : plat::WindowEvents {
    int downs = 0;
    int ups = 0;
    void onKeyDown(int, int) override { ++downs; }
    void onKeyUp(int, int) override { ++ups; }
    void onJoystickChanged() override {}
    void onCloseRequested() override {}
};

// The platform with its window open and holding the keyboard; null without a display.
struct Window {
    std::unique_ptr<plat::Platform> platform = plat::makeRealPlatform();
    KeyCounter keys;

    bool open() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || !platform->openWindow("Clatterbox")) return false;
        platform->setEventSink(&keys);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (platform->keyboard()->acquire() != plat::InputResult::Ok) {
            if (Clock::now() > deadline) return false;
            platform->doEvents();
        }
        // Let the window's first events (mapping, exposure, focus) go by.
        for (int i = 0; i < 200; ++i) platform->doEvents();
        return true;
    }
};

// Yields until the condition holds; false after a second without it.
template <typename Condition>
bool yieldUntil(plat::Platform& platform, Condition done) {
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        platform.doEvents();
    }
    return true;
}


void BM_IdleYield(benchmark::State& state) {
    Window window;
    if (!window.open()) {
        state.SkipWithError("no X display to open the window on (run it under xvfb-run)");
        return;
    }
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto begin = Clock::now();
        window.platform->doEvents();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    }
    reportPercentiles(state, samples);
}
BENCHMARK(BM_IdleYield)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_KeyThroughYield(benchmark::State& state) {
    Window window;
    realtest::XTestKeys xtest;
    if (!window.open()) {
        state.SkipWithError("no X display to open the window on (run it under xvfb-run)");
        return;
    }
    if (!xtest.open()) {
        state.SkipWithError("Xlib or the XTest extension is not available");
        return;
    }
    plat::Platform& platform = *window.platform;
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        // A few idle yields first, so the key comes while the yield sleeps.
        for (int i = 0; i < 3; ++i) platform.doEvents();
        const int downs = window.keys.downs;
        state.ResumeTiming();
        const auto sent = Clock::now();
        xtest.post(XK_space, true);
        if (!yieldUntil(platform, [&] { return window.keys.downs != downs; })) {
            state.SkipWithError("a key sent to the X server never reached the window");
            break;
        }
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - sent).count();
        state.PauseTiming();
        samples.push_back(us);
        const int ups = window.keys.ups;
        xtest.send(XK_space, false);
        yieldUntil(platform, [&] { return window.keys.ups != ups; });
        state.ResumeTiming();
    }
    reportPercentiles(state, samples);
}
BENCHMARK(BM_KeyThroughYield)->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
