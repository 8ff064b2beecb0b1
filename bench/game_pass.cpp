// The game's figures on a machine without a display: the fake backend's clock, keyboard
// and files, with either its own sound log or OpenAL Soft's loopback device for sound.
//
//   bench_game [benchmark flags]
//
// BM_PassFullTables     one game-loop pass with the coin, mover, board-item, bomb and
//                       oil-slick tables full and effects running; the clock stands still,
//                       so the pass does its checks and nothing falls due
// BM_PassMoversStepping the same, with every mover stepping in every pass (the worst pass)
// BM_FakeGameSpeed      a game played on the fake machine (a player walking about, the robot
//                       hunting); the counter "x_real_time" is virtual time over real time
// BM_KeyToSound         from a key's arrival at the program to its sound starting: the
//                       key-down is delivered by the yield, the next pass reads it and plays
//                       "noItems" through OpenAL
#include "bench/percentiles.h"
#include "game/frmMain.h"
#include "support/fake_folder.h"
#include "platform/fake/fake_platform.h"
#include "platform/real.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The fake machine with OpenAL's loopback device standing in for its sound log.
class LoopbackPlatform : public plat::fake::FakePlatform {
public:
    explicit LoopbackPlatform(std::string folder)
        : FakePlatform(std::move(folder)), m_sound(plat::openOpenALSound(loopback())) {}
    plat::SoundDevice* sound() override { return m_sound ? m_sound.get() : FakePlatform::sound(); }
    bool hasOpenAL() const { return m_sound != nullptr; }

private:
    static plat::SoundOptions loopback() {
        plat::SoundOptions options;
        options.loopback = true;
        return options;
    }
    std::unique_ptr<plat::OpenALSound> m_sound;
};

const std::string& programFolder() {
    static const std::string folder = plat::fake::makeFakeProgramFolder();
    return folder;
}

// A game on the machine, prepared as start-up prepares it, at level 1 of Normal.
struct Session {
    std::unique_ptr<plat::fake::FakePlatform> fake;
    std::unique_ptr<frmMain> game;

    explicit Session(bool openAL) {
        if (openAL) fake = std::make_unique<LoopbackPlatform>(programFolder());
        else fake = std::make_unique<plat::fake::FakePlatform>(programFolder());
        fake->setLogging(false);
        fake->setTimeLimit(int64_t{1} << 50);
        game = std::make_unique<frmMain>(*fake);
        frmMain& g = *game;
        g.seedRandom(7);
        g.objDS = fake->sound();
        g.setUpKeyboard();
        g.resetCheats();
        g.loadFirstSounds();
        g.makeSoundPools();
        g.loadSoundBank();
        g.readOptions();
        g.blnUseJoystick = false;
        g.loadGameMusic();
        g.readHighScores();
        g.loadJoystickMap();
        g.lngDifficulty = 2;
        g.newGame();
    }

    // Every table of the field as full as the game lets it be.
    void fillTables() {
        frmMain& g = *game;
        g.blnAllCoins = true;
        if (g.blnNearestCoins) g.toggleCoinMode();  // every coin sounds and is placed each pass
        g.placeCoins(static_cast<int16_t>(50 - g.intCoinsNeeded));
        g.intCoinsNeeded = 50;
        g.startCoinLoops();
        for (int i = 2; i <= 29; ++i) g.createMover(static_cast<int16_t>(i % 21 - 10), 0, 400, 2, 0, 0);
        for (int i = 1; i <= 39; ++i) g.createItem(i % 2 == 0);
        g.scatterBombs(49, false);
        for (int i = 1; i <= 29; ++i) {
            OilSlick& slick = g.arrOilSlicks[i];
            slick.intX = static_cast<int16_t>(i % 21 - 10);
            slick.intY = static_cast<int16_t>(i / 21 * 5 - 5);
            slick.sngExpiry = 1e15;
            slick.blnActive = true;
            if (slick.objSound) slick.objSound->play(true);
        }
        g.lngOilSlicksDown = 29;
        // The player is invisible for ever, so nothing ends the game while it is measured.
        g.startInvisibility();
        g.arrGoodEffects[GoodItem::Invisibility].sngExpiry = 1e15;
        g.startPlayerSpeedup();
        g.arrGoodEffects[GoodItem::Speedup].sngExpiry = 1e15;
        for (int i = 1; i <= 50; ++i) g.arrBombs[i].sngFuseTime = 1e15;
        g.sngNextBadItemTime = 1e15;
    }
};

void passFullTables(benchmark::State& state, bool openAL, bool moversStep) {
    Session session(openAL);
    if (openAL && !static_cast<LoopbackPlatform&>(*session.fake).hasOpenAL()) {
        state.SkipWithError("OpenAL Soft's loopback device is not available");
        return;
    }
    session.fillTables();
    frmMain& g = *session.game;
    session.fake->setStepMs(0);  // the clock stands still: the timers do not move on
    for (auto _ : state) {
        if (moversStep)
            for (int i = 1; i <= 29; ++i) g.arrMovers[i].sngLastStep = -1e9;
        g.gamePass();
    }
    int movers = 0, items = 0, bombs = 0, coins = 0;
    for (int i = 1; i <= 30; ++i) movers += g.arrMovers[i].blnActive;
    for (int i = 1; i <= 40; ++i) items += g.arrBoardItems[i].blnActive;
    for (int i = 1; i <= 50; ++i) bombs += g.arrBombs[i].blnActive;
    for (int i = 1; i <= 50; ++i) coins += g.arrCoins[i].blnActive;
    state.counters["coins"] = coins;
    state.counters["movers"] = movers;
    state.counters["items"] = items;
    state.counters["bombs"] = bombs;
}

void BM_PassFullTables(benchmark::State& state) { passFullTables(state, state.range(0) != 0, false); }
void BM_PassMoversStepping(benchmark::State& state) { passFullTables(state, state.range(0) != 0, true); }
BENCHMARK(BM_PassFullTables)->Arg(0)->Arg(1)->ArgName("openal");
BENCHMARK(BM_PassMoversStepping)->Arg(0)->Arg(1)->ArgName("openal");

// One minute of a game: the player walks a square round the field, pausing now and then.
void BM_FakeGameSpeed(benchmark::State& state) {
    double virtualMs = 0, realMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Session session(false);
        session.fake->setLogging(state.range(0) != 0);
        plat::fake::FakePlatform& fake = *session.fake;
        const int64_t start = fake.nowMs();
        const char* keys[] = {"Right", "Down", "Left", "Up"};
        for (int lap = 0; lap < 15; ++lap)
            fake.tapKey(start + lap * 4000 + 100, keys[lap % 4], 2600);
        fake.endRunAt(start + 60000);
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        try {
            for (;;) session.game->gamePass();
        } catch (const plat::fake::EndOfRun&) {
        } catch (const GameEnded&) {
        }
        realMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        virtualMs += static_cast<double>(fake.nowMs() - start);
    }
    state.counters["x_real_time"] = virtualMs / realMs;
}
BENCHMARK(BM_FakeGameSpeed)->Arg(0)->Arg(1)->ArgName("log")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeyToSound(benchmark::State& state) {
    Session session(true);
    if (!static_cast<LoopbackPlatform&>(*session.fake).hasOpenAL()) {
        state.SkipWithError("OpenAL Soft's loopback device is not available");
        return;
    }
    session.fillTables();
    frmMain& g = *session.game;
    plat::fake::FakePlatform& fake = *session.fake;
    g.arrTools = {};  // "E" finds no neutralizer and plays "noItems"
    g.gamePass();     // the game's first pass, which takes the keys from the menus as pressed
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        g.objNoItemsSound->stop();
        fake.keyDown(fake.nowMs() + 1, "E");
        state.ResumeTiming();
        // The yield that delivers the key, then the pass that hears it.
        g.doEvents();
        const auto arrived = std::chrono::steady_clock::now();
        while (!g.objNoItemsSound->isPlaying()) g.gamePass();
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - arrived).count();
        state.PauseTiming();
        samples.push_back(us);
        fake.keyUp(fake.nowMs() + 1, "E");
        g.gamePass();
        g.gamePass();
        state.ResumeTiming();
    }
    reportPercentiles(state, samples);
}
BENCHMARK(BM_KeyToSound)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
