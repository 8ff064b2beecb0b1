// Walking: the step delay, wall crashes and their limits, warps, approach cues and coins.
#include "support/game_fixture.h"

#include <vector>

namespace {

using cbtest::Ended;

// Each test starts at difficulty 1 with no coins and an empty event log, so sound counts start
// from zero.
struct MovementTest : cbtest::GameFixture {
    void SetUp() override {
        startGameDirect(1);
        freezeMovers();
        clearCoins();
        fake.clearLog();
    }

    // Holds a key from now for ms, running passes, and returns the virtual times at
    // which the player's cell changed.
    std::vector<int64_t> holdAndWatch(std::string_view key, int64_t ms) {
        // The key goes down 1 ms after the start and up after ms. Passes run until 5 ms past the
        // release so a step due at the release is still seen. Each recorded time is a pass after
        // which the player's cell differed from the one before.
        const int64_t start = fake.nowMs();
        fake.keyDown(start + 1, key);
        fake.keyUp(start + ms, key);
        std::vector<int64_t> steps;
        int16_t x = game.intPlayerX, y = game.intPlayerY;
        runGuarded([&] {
            while (fake.nowMs() < start + ms + 5) {
                game.gamePass();
                if (game.intPlayerX != x || game.intPlayerY != y) {
                    steps.push_back(fake.nowMs());
                    x = game.intPlayerX;
                    y = game.intPlayerY;
                }
            }
        });
        return steps;
    }

    // Coins 1 and 2 lie one and two steps right of the player, with `collected` of
    // `needed` coins taken so far.
    void twoCoinsAhead(int16_t collected, int16_t needed) {
        // The quota is set equal to needed so the last needed coin ends the level. The player at
        // (-10, -10) has the coins at x = -9 and -8 directly to the right.
        game.intCoinsNeeded = needed;
        game.lngCoinQuota = needed;
        game.intCoinsCollected = collected;
        game.lngScore = 0;
        placeCoin(1, -9, -10);
        placeCoin(2, -8, -10);
        placePlayer(-10, -10);
    }

    // One step right, due at once.
    void stepRight() {
        game.sngPlayerLastStep = -1000;
        game.movePlayer("right");
    }

    // One crash: a fresh run against the top wall from (3, -10).
    void crashOnce() {
        placePlayer(3, -10);
        // Resetting lngWallBumps makes this a new crash rather than part of a held run against the
        // wall, which crashes only once.
        game.lngWallBumps = 0;
        game.movePlayer("up");
    }
};

// With a 130 ms delay, consecutive steps are at least 131 ms apart. Over 1000 ms that allows at
// most 1000/131 + 1 = 8 steps, and lngMoves counts exactly the steps seen.
TEST_F(MovementTest, HeldDirectionStepsNeverFasterThanTheDelay) {
    game.intPlayerStepDelay = 130;
    game.sngPlayerLastStep = static_cast<double>(fake.nowMs());
    const std::vector<int64_t> steps = holdAndWatch("Right", 1000);
    ASSERT_GE(steps.size(), 6u);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i] - steps[i - 1], 131);
    EXPECT_LE(steps.size(), 1000u / 131 + 1);
    EXPECT_EQ(game.lngMoves, static_cast<int32_t>(steps.size()));
}

// With Ctrl held, a 100 ms speed-up delay still steps at the 130 ms base pace. Without Ctrl, gaps
// fall between 101 and 130 ms.
TEST_F(MovementTest, CtrlKeepsTheBasePaceWhileASpeedUpActs) {
    game.intPlayerStepDelay = 100;
    game.intNormalStepDelay = 130;
    fake.keyDown(fake.nowMs() + 1, "LeftCtrl");
    std::vector<int64_t> steps = holdAndWatch("Down", 800);
    ASSERT_GE(steps.size(), 4u);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i] - steps[i - 1], 131);

    fake.keyUp(fake.nowMs() + 1, "LeftCtrl");
    placePlayer(-10, -10);
    steps = holdAndWatch("Right", 800);
    ASSERT_GE(steps.size(), 6u);
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GE(steps[i] - steps[i - 1], 101);
        EXPECT_LT(steps[i] - steps[i - 1], 131);
    }
}

// Holding Up at the top wall bumps repeatedly but smashes once. That single crash costs 100
// points: 5000 becomes 4900.
TEST_F(MovementTest, HeldAgainstTheWallCrashesOnceAndStays) {
    placePlayer(3, -10);
    game.lngScore = 5000;
    holdAndWatch("Up", 600);
    EXPECT_EQ(game.intPlayerX, 3);
    EXPECT_EQ(game.intPlayerY, -10);
    EXPECT_EQ(fake.count("smash", "play"), 1u);
    EXPECT_EQ(game.lngScore, 4900);
    EXPECT_EQ(game.lngWallCrashes, 1);
    EXPECT_GT(game.lngWallBumps, 1);
}

// In all three cases the smash still plays, but the score stays at 5000 and lngCrashCount stays 0.
TEST_F(MovementTest, CrashesCostNothingWithArmorInABonusRoundOrWithTheCheat) {
    const auto freeCrash = [&](const char* why) {
        SCOPED_TRACE(why);
        game.lngScore = 5000;
        fake.clearLog();
        crashOnce();
        EXPECT_EQ(game.lngScore, 5000);
        EXPECT_EQ(game.lngCrashCount, 0);
        EXPECT_EQ(fake.count("smash", "play"), 1u);
    };
    game.blnArmor = true;
    freeCrash("armor");
    game.blnArmor = false;
    game.blnBonusRound = true;
    freeCrash("bonus round");
    game.blnBonusRound = false;
    game.arrCheats[frmMain::cheatFreeCrash].blnActive = true;
    freeCrash("free-crash cheat");
}

struct CrashLimitCase {
    int32_t difficulty;
    int32_t tolerated;
};

struct CrashLimitTest : MovementTest, testing::WithParamInterface<CrashLimitCase> {
    void SetUp() override {
        startGameDirect(GetParam().difficulty);
        freezeMovers();
        clearCoins();
    }
};

// Each crash costs 100 points. At difficulty 2, 15 crashes cost 1500 and no health; the 16th costs
// health and resets the count. Fifteen more leave 1000000 - 100 × 31 = 996900.
TEST_P(CrashLimitTest, TheCrashAfterTheToleratedOnesCostsHealthThenTheCountStartsAgain) {
    const int32_t tolerated = GetParam().tolerated;
    EXPECT_EQ(game.lngCrashLimit, tolerated);
    game.lngScore = 1000000;
    const int32_t health = game.lngHealth;
    for (int i = 0; i < tolerated; ++i) crashOnce();
    EXPECT_EQ(game.lngHealth, health);
    EXPECT_EQ(game.lngScore, 1000000 - 100 * tolerated);
    crashOnce();
    EXPECT_LT(game.lngHealth, health);
    EXPECT_EQ(game.lngCrashCount, 0);
    const int32_t afterHit = game.lngHealth;
    for (int i = 0; i < tolerated; ++i) crashOnce();
    EXPECT_EQ(game.lngHealth, afterHit);
    EXPECT_EQ(game.lngScore, 1000000 - 100 * (2 * tolerated + 1));
}

INSTANTIATE_TEST_SUITE_P(ByDifficulty, CrashLimitTest,
                         testing::Values(CrashLimitCase{1, 30}, CrashLimitCase{2, 15},
                                         CrashLimitCase{3, 5}));

// With wall fusion, stepping off an edge at ±10 lands on the opposite edge and plays "wallWarp"
// instead of "smash". It costs no score, adds no move, and still records the direction in
// strLastStep.
TEST_F(MovementTest, TheWallFusionCarriesThePlayerToTheOppositeWall) {
    struct Case {
        int16_t x, y;
        const char* direction;
        int16_t toX, toY;
    };
    for (const Case c : {Case{3, -10, "up", 3, 10}, Case{3, 10, "down", 3, -10},
                         Case{-10, 4, "left", 10, 4}, Case{10, 4, "right", -10, 4}}) {
        SCOPED_TRACE(c.direction);
        game.blnWallFusion = true;
        game.lngScore = 500;
        placePlayer(c.x, c.y);
        fake.clearLog();
        game.sngPlayerLastStep = -1000;
        const int32_t moves = game.lngMoves;
        game.movePlayer(c.direction);
        EXPECT_EQ(game.intPlayerX, c.toX);
        EXPECT_EQ(game.intPlayerY, c.toY);
        EXPECT_EQ(fake.count("wallWarp", "play"), 1u);
        EXPECT_EQ(fake.count("smash", "play"), 0u);
        EXPECT_EQ(game.lngScore, 500);
        EXPECT_EQ(game.lngMoves, moves);  // a warp is not a step
        EXPECT_EQ(game.strLastStep, c.direction);
    }
}

TEST_F(MovementTest, ApproachCuesTellHowFarTheWallAheadIs) {
    struct Case {
        int16_t fromX;
        const char* cue;  // nullptr: no cue
    };
    // Landing n cells from the left wall (x = -10 + n) plays "approach" n+1 for n from 0 to 3.
    // Landing farther away plays no cue.
    for (const Case c : {Case{-9, "approach1"}, Case{-8, "approach2"}, Case{-7, "approach3"},
                         Case{-6, "approach4"}, Case{-5, nullptr}, Case{3, nullptr}}) {
        SCOPED_TRACE(c.fromX);
        placePlayer(c.fromX, 0);
        fake.clearLog();
        game.sngPlayerLastStep = -1000;
        game.movePlayer("left");
        ASSERT_EQ(game.intPlayerX, c.fromX - 1);
        size_t cues = 0;
        for (const char* name : {"approach1", "approach2", "approach3", "approach4"}) {
            const size_t plays = fake.count(name, "play");
            cues += plays;
            if (c.cue && std::string_view(name) == c.cue) EXPECT_EQ(plays, 1u);
        }
        EXPECT_EQ(cues, c.cue ? 1u : 0u);
    }
}

TEST_F(MovementTest, ACoinBelowThePlayersRowSoundsLowerAndRestarts) {
    placeCoin(7, 4, 0);
    placePlayer(0, 0);
    game.updateCoinPitches();
    const uint32_t level = game.arrCoins[7].objBuffer->frequency();
    // 44100 + 700 is the pitch for this coin while it is level with the player. Once the coin lies
    // below the player's row, the pitch drops by 14000 and the coin sound rewinds.
    EXPECT_EQ(level, 44100u + 700u);
    fake.clearLog();
    game.sngPlayerLastStep = -1000;
    game.movePlayer("up");  // the coin is now below the player's row
    EXPECT_EQ(game.arrCoins[7].objBuffer->frequency(), level - 14000);
    const auto rewinds = fake.events("coin", "rewind");
    ASSERT_FALSE(rewinds.empty());
    game.sngPlayerLastStep = -1000;
    game.movePlayer("down");  // level with it again
    EXPECT_EQ(game.arrCoins[7].objBuffer->frequency(), level);
}

TEST_F(MovementTest, StepsTakeCoinsAndTheLastNeededCoinEndsTheLevel) {
    // From 1 of 3 collected, the first step takes coin 1 for 1000 points and stays on level 1. The
    // second reaches 3, plays "enoughCoins" and "beatLevel", and moves to level 2.
    twoCoinsAhead(1, 3);
    stepRight();
    EXPECT_EQ(game.intCoinsCollected, 2);
    EXPECT_FALSE(game.arrCoins[1].blnActive);
    EXPECT_EQ(game.lngScore, 1000);
    EXPECT_EQ(fake.count("getCoin", "play"), 1u);
    EXPECT_EQ(game.lngLevel, 1);

    stepRight();
    EXPECT_EQ(fake.count("enoughCoins", "play"), 1u);
    EXPECT_EQ(fake.count("beatLevel", "play"), 1u);
    EXPECT_EQ(game.lngLevel, 2);
    // "getCoin" is heard before the level ends.
    EXPECT_LE(fake.lastEvent("getCoin", "play")->timeMs, fake.lastEvent("beatLevel", "play")->timeMs);
}

// From 3 of 5 collected in a bonus round, the fourth coin scores nothing and the fifth scores
// 25000. The level stays 1 and "enoughCoins" never plays.
TEST_F(MovementTest, InABonusRoundEveryFifthCoinIsWorth25000AndTheLevelGoesOn) {
    game.blnBonusRound = true;
    twoCoinsAhead(3, 5);
    stepRight();
    EXPECT_EQ(game.lngScore, 0);
    stepRight();
    EXPECT_EQ(game.lngScore, 25000);
    EXPECT_EQ(game.intCoinsCollected, 5);
    EXPECT_EQ(game.lngLevel, 1);
    EXPECT_EQ(fake.count("enoughCoins", "play"), 0u);
}

}  // namespace
