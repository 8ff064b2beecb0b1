// The scenario fixture: the game on the fake machine, and helpers to run the program from
// its start, or to start a game directly and play passes.
#pragma once

#include "support/fake_folder.h"
#include "support/game_on_fake.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cbtest {

// How a run of the program or of the game loop ended.
enum class Ended {
    Script,       // the test's end condition or end time (EndOfRun)
    TimeLimit,    // the fake's safety cap on virtual time
    ProgramExit,  // the program ended itself
    GameEnded,    // a game ended and unwound to its caller
};

// The scenario tests' game (a recording for every name, the player profile, the test seed).
class GameFixture : public testing::Test, public GameOnFake {
public:
    // ---- the whole program: the Load event (start-up, introduction, menus) as main runs it,
    // then the Unload event when the program ended itself.
    Ended runProgram();

    // ---- a game without the menus
    // prepareLikeStartup (once), then the reset of a new game at this difficulty: level 1
    // has started, no pass has run yet.
    void startGameDirect(int32_t difficulty = 1);
    // Game-loop passes until the virtual clock reaches the time (or the run ends otherwise).
    Ended playUntil(int64_t ms);
    Ended playFor(int64_t ms) { return playUntil(fake.nowMs() + ms); }
    // Game-loop passes until the condition holds, checked before every pass; false when
    // the run ended first or maxMs of virtual time passed.
    bool playUntilTrue(const std::function<bool()>& condition, int64_t maxMs = 600000);
    // startGame itself (reset and endless passes), until the run ends.
    Ended runStartGame();
    // Any code that may end the run, with the way it ended.
    Ended runGuarded(const std::function<void()>& body);

    // ---- the field
    // Clears every coin, then puts coin i on (x, y) (active, with its pool buffer).
    void clearCoins();
    void placeCoin(int16_t i, int16_t x, int16_t y);
    void placePlayer(int16_t x, int16_t y);
    // Stops the robot and every other mover so that nothing hunts the player.
    void freezeMovers();

    // ---- the sound log
    size_t played(std::string_view name) const;  // plays once and loops of that name
    size_t playedOnce(std::string_view name) const { return fake.count(name, "play"); }
};

// A menu heard from its start: the game prepared as start-up leaves it, the sound log
// cleared and the menu's start time taken when the test calls startHearing().
class MenuFixture : public GameFixture {
public:
    int64_t t0 = 0;  // when the menu under test starts

    void startHearing() {
        fake.clearLog();
        t0 = fake.nowMs();
    }
    // Every prompt heard since the menu started, in order (music loops left out).
    std::vector<std::string> prompts() const {
        std::vector<std::string> names;
        for (const auto& e : fake.log())
            if (e.op == "play") names.push_back(e.name);
        return names;
    }
    void tap(int64_t afterMs, std::string_view key) { fake.tapKey(t0 + afterMs, key); }
};

}  // namespace cbtest
