// The small operations on the game state: the field, random numbers, the score, the level log.
#include "support/game_fixture.h"

#include <set>

namespace {

// Each test gets a fresh fixture, so `game` and `fake` start anew every time.
struct StateTest : cbtest::GameFixture {};

// Both bounds are inclusive on each axis: 10 and -10 pass, 11 and -11 fail, and one coordinate
// outside is enough to fail, as (-11, 10) shows.
TEST_F(StateTest, TheFieldRunsFromMinus10To10BothWays) {
    EXPECT_TRUE(game.isInsideField(10, 10));
    EXPECT_TRUE(game.isInsideField(-10, -10));
    EXPECT_TRUE(game.isInsideField(0, 0));
    EXPECT_FALSE(game.isInsideField(11, 0));
    EXPECT_FALSE(game.isInsideField(0, -11));
    EXPECT_FALSE(game.isInsideField(-11, 10));
}

TEST_F(StateTest, RandomBetweenCoversItsBoundsAndNothingElse) {
    std::set<int32_t> seen;
    // With 2000 draws over three values, the set equality checks that 2, 3 and 4 all appear and
    // that nothing else does.
    for (int i = 0; i < 2000; ++i) seen.insert(game.randomBetween(2, 4));
    EXPECT_EQ(seen, (std::set<int32_t>{2, 3, 4}));
    for (int i = 0; i < 200; ++i) EXPECT_EQ(game.randomBetween(7, 7), 7);
}

TEST_F(StateTest, TheScoreNeverDropsBelowZero) {
    game.lngScore = 40;
    // 40 - 100 would give -60; the score is held at 0.
    game.subtractScore(100);
    EXPECT_EQ(game.lngScore, 0);
    game.addScore(250);
    game.subtractScore(100);
    EXPECT_EQ(game.lngScore, 150);
}

TEST_F(StateTest, PassingTheBestLocalScorePlaysBeatHighOncePerGame) {
    startGameDirect(2);
    // The last index follows the difficulty given to startGameDirect, so 5000 is the best to pass.
    game.arrHighScores[1][1][2] = 5000;
    game.arrHighScores[1][1][1] = 100;  // another difficulty's best does not count
    fake.clearLog();
    game.addScore(4000);
    EXPECT_EQ(fake.count("beatHigh", "play"), 0u);
    // 4000 + 1000 = 5000 only equals the best; the next +1 passes it, and the +50000 after that
    // plays nothing more.
    game.addScore(1000);  // equal is not greater
    EXPECT_EQ(fake.count("beatHigh", "play"), 0u);
    game.addScore(1);
    game.addScore(50000);
    EXPECT_EQ(fake.count("beatHigh", "play"), 1u);
    EXPECT_TRUE(game.blnBeatHigh);

    // The best is still 5000, so 6000 passes it again only if newGame clears blnBeatHigh.
    game.newGame();  // a new game may beat it again
    game.addScore(6000);
    EXPECT_EQ(fake.count("beatHigh", "play"), 2u);
}

TEST_F(StateTest, TheLevelLogJoinsSentencesWithLineEnds) {
    // Entry 0's lngLevel chooses the entry written to. The first sentence stands alone, and later
    // ones follow a CRLF.
    game.arrLevelLog[0].lngLevel = 3;
    game.addToLevelLog("first");
    EXPECT_EQ(game.arrLevelLog[3].strText, "first");
    game.addToLevelLog("second");
    EXPECT_EQ(game.arrLevelLog[3].strText, "first\r\nsecond");
    // Writes to the entry one below the current level, 3 - 1 = 2.
    game.addToPreviousLevelLog("earlier");
    EXPECT_EQ(game.arrLevelLog[2].strText, "earlier");
}

TEST_F(StateTest, WaitSecondsYieldsUntilMoreThanTheTimeHasPassed) {
    const int64_t start = fake.nowMs();
    const int64_t yields = fake.yieldCount();
    game.waitSeconds(0.25);
    // On the fake clock the wait must pass 250 ms strictly, overshoot by at most 2 ms, and yield
    // more than 200 times, so it advances in small steps.
    EXPECT_GT(fake.nowMs() - start, 250);
    EXPECT_LE(fake.nowMs() - start, 252);
    EXPECT_GT(fake.yieldCount() - yields, 200);
}

}  // namespace
