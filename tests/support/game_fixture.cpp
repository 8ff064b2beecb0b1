// The scenario fixture.
#include "support/game_fixture.h"

#include <limits>

namespace cbtest {

// Each expected way of ending arrives as an exception, and any other exception propagates to the
// test. A body that returns normally also counts as Script.
Ended GameFixture::runGuarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const plat::fake::EndOfRun& end) {
        return end.timeLimit ? Ended::TimeLimit : Ended::Script;
    } catch (const ProgramExit&) {
        return Ended::ProgramExit;
    } catch (const GameEnded&) {
        return Ended::GameEnded;
    }
    return Ended::Script;
}

Ended GameFixture::runProgram() {
    // formUnload runs only when the program ended itself. A scripted or time-limited end leaves
    // the program mid-run.
    const Ended ended = runGuarded([this] { game.formLoad(); });
    if (ended == Ended::ProgramExit) game.formUnload();
    return ended;
}

void GameFixture::startGameDirect(int32_t difficulty) {
    prepareLikeStartup();
    game.lngDifficulty = difficulty;
    game.newGame();
}

Ended GameFixture::playUntil(int64_t ms) {
    return runGuarded([&] {
        while (fake.nowMs() < ms) game.gamePass();
    });
}

bool GameFixture::playUntilTrue(const std::function<bool()>& condition, int64_t maxMs) {
    // The limit counts from now. The final condition check also catches a condition made true by
    // the pass that ended the run.
    const int64_t limit = fake.nowMs() + maxMs;
    bool reached = false;
    runGuarded([&] {
        while (fake.nowMs() < limit) {
            if (condition()) {
                reached = true;
                return;
            }
            game.gamePass();
        }
    });
    return reached || condition();
}

Ended GameFixture::runStartGame() {
    return runGuarded([this] { game.startGame(); });
}

void GameFixture::clearCoins() {
    // Only slots 1 to 50 are cleared, and slot 0 is not touched. Each buffer is stopped so that no
    // coin keeps sounding.
    for (int i = 1; i <= 50; ++i) {
        if (game.arrCoins[i].objBuffer) game.arrCoins[i].objBuffer->stop();
        game.arrCoins[i].blnActive = false;
    }
}

void GameFixture::placeCoin(int16_t i, int16_t x, int16_t y) {
    CoinSlot& coin = game.arrCoins[i];
    coin.intX = x;
    coin.intY = y;
    // The frequency depends on the slot: slot 3 gets 44400.
    coin.lngFrequency = 44100 + 100 * i;
    coin.blnActive = true;
}

void GameFixture::placePlayer(int16_t x, int16_t y) {
    game.intPlayerX = x;
    game.intPlayerY = y;
}

void GameFixture::freezeMovers() {
    // Only slots 1 to 30 are frozen. The maximum values and 1e15 push every timer beyond any
    // virtual time a test reaches.
    for (int i = 1; i <= 30; ++i) {
        Mover& mover = game.arrMovers[i];
        mover.lngFrozenUntil = std::numeric_limits<int32_t>::max();
        mover.intStepDelay = std::numeric_limits<int16_t>::max();
        mover.sngLastStep = 1e15;
    }
    game.sngNextBadItemTime = 1e15;
    game.sngLastShotTime = 1e15;
    game.blnExperimentArmed = false;
}

size_t GameFixture::played(std::string_view name) const {
    return fake.count(name, "play") + fake.count(name, "loop");
}

}  // namespace cbtest
