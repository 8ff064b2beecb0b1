// Oil slicks: where a slick may be laid, when one is spent, and what it does to the player
// and to the robot.
#include "support/game_fixture.h"

namespace {

// Every test starts from a one-level game with movers frozen, no coins and the player at the
// origin; clearing the log last keeps start-up sounds out of the counts.
struct OilTest : cbtest::GameFixture {
    OilTest() {
        startGameDirect(1);
        freezeMovers();
        clearCoins();
        placePlayer(0, 0);
        fake.clearLog();
    }

    // A slick lying in a slot, ticking.
    void laySlick(int16_t slot, int16_t x, int16_t y, int64_t dryInMs = 10000) {
        // Sets up the same state useOilSlick leaves behind, including the looping sound and the
        // running total, so a tick that removes the slick has a loop to stop and a count to lower.
        OilSlick& slick = game.arrOilSlicks[slot];
        slick.blnActive = true;
        slick.intX = x;
        slick.intY = y;
        // Expiry is kept in milliseconds on the fake clock as a double; the default of 10 s keeps
        // the slick in place for any test that does not advance the clock.
        slick.sngExpiry = static_cast<double>(fake.nowMs() + dryInMs);
        slick.objSound->play(true);
        ++game.lngOilSlicksDown;
    }

    const OilSlick* slickAt(int16_t x, int16_t y) {
        // Slots are searched from 1 to 30; slot 0 is never looked at.
        for (int slot = 1; slot <= 30; ++slot) {
            const OilSlick& slick = game.arrOilSlicks[slot];
            if (slick.blnActive && slick.intX == x && slick.intY == y) return &slick;
        }
        return nullptr;
    }
};

TEST_F(OilTest, SlickLandsOnAFreeSquareUpToThreeAhead) {
    struct Case {
        const char* what;
        const char* direction;
        int16_t x, y;
        bool laid;
    };
    // The field edges these cases rely on are x = 10 on the right and y = -10 at the top; an empty
    // direction means no move was asked yet, so nothing is laid and nothing is spent.
    const Case cases[] = {
        {"x = 9 facing right: only x = 10 is inside", "right", 9, 4, true},
        {"x = 10 facing right: no room", "right", 10, 4, false},
        {"y = -10 facing up: no room", "up", 3, -10, false},
        {"y = 8 facing down", "down", 3, 8, true},
        {"x = -8 facing left", "left", -8, 0, true},
        {"no move asked yet", "", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.clearField();
        fake.clearLog();
        // Tool slot 4 holds the slicks carried; giving five makes a laid slick show as four and a
        // refusal leave five, and noItems never sounds because some are carried.
        game.arrTools[4] = 5;
        game.strDirection = c.direction;
        placePlayer(c.x, c.y);
        game.useOilSlick();
        EXPECT_EQ(game.arrTools[4], c.laid ? 4 : 5);
        EXPECT_EQ(game.lngOilSlicksDown, c.laid ? 1 : 0);
        EXPECT_EQ(fake.count("noItems", "play"), 0u);
        if (!c.laid) {
            EXPECT_EQ(fake.count("oiltick", "loop"), 0u);
            continue;
        }
        // After clearField the first slick laid lands in slot 1.
        const OilSlick& slick = game.arrOilSlicks[1];
        const int dx = slick.intX - c.x, dy = slick.intY - c.y;
        const std::string direction = c.direction;
        // A slick goes one to three squares ahead on the player's line; facing right from x = 9
        // only x = 10 is inside, which the check below pins exactly.
        if (direction == "right") EXPECT_TRUE(dy == 0 && dx >= 1 && dx <= 3);
        if (direction == "left") EXPECT_TRUE(dy == 0 && dx <= -1 && dx >= -3);
        if (direction == "down") EXPECT_TRUE(dx == 0 && dy >= 1 && dy <= 3);
        EXPECT_TRUE(game.isInsideField(slick.intX, slick.intY));
        if (c.x == 9) EXPECT_EQ(slick.intX, 10);
        EXPECT_EQ(fake.count("oiltick", "loop"), 1u);
        // The drying time drawn for a laid slick lies between 4 and 10 s from the moment it is
        // laid.
        const double dries = slick.sngExpiry - static_cast<double>(fake.nowMs());
        EXPECT_GE(dries, 4000);
        EXPECT_LE(dries, 10000);
    }
}

// Slicks at x = 1 and 2 are passed over and the new one lands at x = 3; a second use finds all
// three squares ahead taken, so it spends nothing and the total stays at three.
TEST_F(OilTest, SlicksAheadAreSkippedAndAFullRowSpendsNothing) {
    game.arrTools[4] = 5;
    game.strDirection = "right";
    placePlayer(0, 0);
    laySlick(1, 1, 0);
    laySlick(2, 2, 0);
    game.useOilSlick();
    ASSERT_NE(slickAt(3, 0), nullptr);
    EXPECT_EQ(game.arrTools[4], 4);
    game.useOilSlick();
    EXPECT_EQ(game.arrTools[4], 4);
    EXPECT_EQ(game.lngOilSlicksDown, 3);
}

TEST_F(OilTest, NoSlickCarriedSaysNoItems) {
    game.arrTools[4] = 0;
    game.strDirection = "right";
    game.useOilSlick();
    EXPECT_EQ(fake.count("noItems", "play"), 1u);
    EXPECT_EQ(game.lngOilSlicksDown, 0);
}

// Twenty-nine slicks on distinct squares in rows 5 to 7, e.g. slot 13 at (3, 6), leave one slot of
// thirty. The player faces right from (-5, -5), where the squares ahead are free, yet the last
// slick carried is spent while slot 30 stays empty and the total stays 29.
TEST_F(OilTest, TwentyNineSlicksAtOnceThenOneIsSpentButNotLaid) {
    for (int16_t slot = 1; slot <= 29; ++slot) laySlick(slot, static_cast<int16_t>(slot % 10), slot / 10 + 5);
    game.arrTools[4] = 1;
    game.strDirection = "right";
    placePlayer(-5, -5);
    game.useOilSlick();
    EXPECT_EQ(game.arrTools[4], 0);
    EXPECT_EQ(game.lngOilSlicksDown, 29);
    EXPECT_FALSE(game.arrOilSlicks[30].blnActive);
}

// Two ticks with the player on slick 1 cost 2 health only once, because the first tick removes
// that slick; the slick elsewhere is untouched, and the level log's first entry tells of the trap.
TEST_F(OilTest, PlayerSteppingOnASlickLosesTwoHealthOnce) {
    laySlick(1, 1, 0);
    laySlick(2, 5, 5);
    placePlayer(1, 0);
    game.tickOilSlicks();
    game.tickOilSlicks();
    EXPECT_EQ(game.lngHealth, 98);
    EXPECT_EQ(fake.count("KBOil", "play"), 1u);
    EXPECT_FALSE(game.arrOilSlicks[1].blnActive);
    EXPECT_TRUE(game.arrOilSlicks[2].blnActive);
    EXPECT_EQ(game.lngOilSlicksDown, 1);
    EXPECT_NE(game.arrLevelLog[1].strText.find("getting wiped out by your own oil trap!"), std::string::npos);
}

// At 9999 ms the slick still lies; at exactly 10000 ms it dries, so expiry takes effect when the
// clock reaches it. Its loop stops and the total drops, with no harm to the player on the next
// square.
TEST_F(OilTest, SlickDriesUpAfterItsTime) {
    laySlick(1, 1, 0, 10000);
    fake.advance(9999);
    game.tickOilSlicks();
    EXPECT_TRUE(game.arrOilSlicks[1].blnActive);
    fake.advance(1);
    game.tickOilSlicks();
    EXPECT_FALSE(game.arrOilSlicks[1].blnActive);
    EXPECT_FALSE(game.arrOilSlicks[1].objSound->isPlaying());
    EXPECT_EQ(game.lngOilSlicksDown, 0);
    EXPECT_EQ(game.lngHealth, 100);
}

// The robot takes two slicks. The first, with two hits left, only makes it scream and leaves it in
// place. The second kills it, adds 300000 to the score, sends it to (10, 10) and freezes it for 4,
// 3 or 2 s by difficulty.
TEST_F(OilTest, RobotScreamsThenDiesAndFreezesByDifficulty) {
    struct Case {
        int32_t difficulty;
        int64_t frozenMs;
    };
    for (const Case& c : {Case{1, 4000}, Case{2, 3000}, Case{3, 2000}}) {
        SCOPED_TRACE(c.difficulty);
        game.lngDifficulty = c.difficulty;
        fake.clearLog();
        // Score, hits and the robot's state are reset per case because every pass of the loop
        // shares one game.
        game.lngScore = 0;
        game.intRobotHitsLeft = 2;
        Mover& robot = game.arrMovers[1];
        robot.blnActive = true;
        robot.intX = 4;
        robot.intY = 4;

        laySlick(1, 4, 4);
        game.tickOilSlicks();
        EXPECT_EQ(game.intRobotHitsLeft, 1);
        EXPECT_EQ(fake.count("enemyScream", "play"), 1u);
        EXPECT_EQ(robot.intX, 4);

        // Slot 1 can be reused because the first tick consumed the first slick.
        laySlick(1, 4, 4);
        game.tickOilSlicks();
        EXPECT_EQ(fake.count("enemyDie", "play"), 1u);
        EXPECT_EQ(game.lngScore, 300000);
        EXPECT_EQ(robot.intX, 10);
        EXPECT_EQ(robot.intY, 10);
        EXPECT_EQ(robot.lngFrozenUntil, fake.nowMs() + c.frozenMs);
        EXPECT_EQ(game.lngOilSlicksDown, 0);
    }
}

// When the player and the robot share the slick's square only the player is hit: health drops by 2
// and the robot keeps all three hits.
TEST_F(OilTest, PlayerOnTheSlickSparesTheRobotStandingThereToo) {
    Mover& robot = game.arrMovers[1];
    robot.intX = 2;
    robot.intY = 2;
    game.intRobotHitsLeft = 3;
    laySlick(1, 2, 2);
    placePlayer(2, 2);
    game.tickOilSlicks();
    EXPECT_EQ(game.intRobotHitsLeft, 3);
    EXPECT_EQ(game.lngHealth, 98);
}

}  // namespace
