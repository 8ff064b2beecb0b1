// The robot's rocket, its shots and its bombs.
#include "support/game_fixture.h"

#include <cstdlib>

namespace {

// Each test starts from the state prepared as at start-up, with 100 health and level 1 in the
// first level-log entry; tests that check health loss set it again for every case.
struct WeaponsTest : cbtest::GameFixture {
    WeaponsTest() {
        prepareLikeStartup();
        game.lngHealth = 100;
        game.arrLevelLog[0].lngLevel = 1;
    }

    // Returns a reference into game.arrMovers, so a test's changes go straight into the game's own
    // state.
    Mover& mover(int16_t slot) { return game.arrMovers[slot]; }

    // Tests put the robot in mover slot 1 as kind 1, which leaves slot 2 as the first slot for a
    // rocket or shot. The 30000 ms step delay, counted from a last step at 0, is far longer than
    // the short tests that call stepMovers.
    void placeRobot(int16_t x, int16_t y) {
        Mover& m = mover(1);
        m.blnActive = true;
        m.intKind = 1;
        m.intX = x;
        m.intY = y;
        m.intStepDelay = 30000;
        m.sngLastStep = 0;
    }

    // Steps the fake clock 1 ms at a time; if the clock is already at or past ms, nothing happens.
    void runUntil(int64_t ms) {
        while (fake.nowMs() < ms) fake.advance(1);
    }

    // The bomb count is a separate field from the slots' active flags, so it is raised here by
    // hand; tests that then expect tickBombs to bring it back to 0 reset it before laying.
    void layBomb(int16_t slot, int16_t x, int16_t y, double fuse) {
        Bomb& bomb = game.arrBombs[slot];
        bomb.blnActive = true;
        bomb.intX = x;
        bomb.intY = y;
        bomb.sngFuseTime = fuse;
        game.lngBombsOnBoard += 1;
    }
};

// ------------------------------------------------------------ rocket

TEST_F(WeaponsTest, TheRocketArrivesAtItsFirstLevelAndStays) {
    // At difficulty 1 rockets begin at level 10, so level 9 gives none, and findNthRocket reports
    // that as 0.
    game.lngDifficulty = 1;
    placeRobot(10, 10);
    game.lngLevel = 9;
    game.setUpRocket();
    EXPECT_EQ(game.findNthRocket(1), 0);

    game.lngLevel = 10;
    game.setUpRocket();
    // Slot 2 is the first slot after the robot's. The rocket starts on a corner, |x| = |y| = 10,
    // with a target more than 5 squares off on each axis.
    const int16_t slot = game.findNthRocket(1);
    ASSERT_EQ(slot, 2);
    EXPECT_EQ(std::abs(mover(slot).intX), 10);
    EXPECT_EQ(std::abs(mover(slot).intY), 10);
    EXPECT_EQ(mover(slot).intStepDelay, 600) << "the base pace during its first level";
    EXPECT_GT(std::abs(mover(slot).intTargetX - mover(slot).intX), 5);
    EXPECT_GT(std::abs(mover(slot).intTargetY - mover(slot).intY), 5);

    // A second call at a later level must keep the same rocket and only change its pace: 600 /
    // sqrt(11) is about 180.9, expected as 181.
    game.lngLevel = 11;
    game.setUpRocket();
    EXPECT_EQ(game.findNthRocket(1), slot);
    EXPECT_EQ(game.findNthRocket(2), 0) << "at most one rocket";
    EXPECT_EQ(mover(slot).intStepDelay, 181) << "600 / sqrt(11)";
}

// Each difficulty is checked one level below and at its first rocket and first shot level; for
// example, at difficulty 2 rockets start at 8 and shots at 14. Difficulty 0 gets neither, even at
// level 200.
TEST_F(WeaponsTest, RocketAndShotLevelsByDifficulty) {
    struct Case { int32_t difficulty, firstRocket, firstShot; } cases[] = {{1, 10, 17}, {2, 8, 14}, {3, 5, 11}};
    for (const Case& c : cases) {
        game.lngDifficulty = c.difficulty;
        game.lngLevel = c.firstRocket - 1;
        EXPECT_FALSE(game.levelHasRocket());
        game.lngLevel = c.firstRocket;
        EXPECT_TRUE(game.levelHasRocket());
        game.lngLevel = c.firstShot - 1;
        EXPECT_FALSE(game.robotCanShoot());
        game.lngLevel = c.firstShot;
        EXPECT_TRUE(game.robotCanShoot());
    }
    game.lngDifficulty = 0;
    game.lngLevel = 200;
    EXPECT_FALSE(game.levelHasRocket());
    EXPECT_FALSE(game.robotCanShoot());
}

TEST_F(WeaponsTest, RocketTargetsLieMoreThanFiveSquaresAwayOnBothAxes) {
    mover(2).blnActive = true;
    mover(2).intKind = 2;
    // Positions from -10 to 10 in steps of 5 cover the corners, edges and centre, with 200 draws
    // each; every target must lie inside -9..10 on both axes.
    for (int16_t x = -10; x <= 10; x += 5) {
        for (int16_t y = -10; y <= 10; y += 5) {
            mover(2).intX = x;
            mover(2).intY = y;
            for (int i = 0; i < 200; ++i) {
                game.newRocketTarget(2);
                const int tx = mover(2).intTargetX, ty = mover(2).intTargetY;
                ASSERT_GT(std::abs(tx - x), 5) << x << "," << y;
                ASSERT_GT(std::abs(ty - y), 5) << x << "," << y;
                ASSERT_TRUE(tx >= -9 && tx <= 10 && ty >= -9 && ty <= 10);
            }
        }
    }
}

TEST_F(WeaponsTest, ARocketOnItsTargetDrawsANewOneAndStepsOnInTheSamePass) {
    placeRobot(10, 10);
    // Read together with the shot test below, the arguments are position, step delay, kind and
    // target, so this rocket at the centre already sits on its target.
    game.createMover(0, 0, 10, 2, 0, 0);
    runUntil(50);
    game.stepMovers();
    const Mover& rocket = mover(2);
    EXPECT_TRUE(rocket.blnActive);
    // |x| + |y| = 1 means it moved exactly one square toward its new target in that same pass, and
    // the step played the rocket sound once.
    EXPECT_EQ(std::abs(rocket.intX) + std::abs(rocket.intY), 1);
    EXPECT_GT(std::abs(rocket.intTargetX), 5);
    EXPECT_GT(std::abs(rocket.intTargetY), 5);
    EXPECT_EQ(fake.count("rocket", "play"), 1u);
}

// ------------------------------------------------------------ shots

TEST_F(WeaponsTest, ShotsFlyTowardThePlayersSideCorner) {
    // With the robot at (0,0), the shot heads for the corner on the player's side. When the player
    // is level with the robot on an axis, that axis takes the + side: (0,-5) gives (10,-10) and
    // (-5,0) gives (-10,10).
    struct Case { int16_t playerX, playerY, targetX, targetY; } cases[] = {
        {-5, -5, -10, -10}, {5, -5, 10, -10}, {-5, 5, -10, 10}, {5, 5, 10, 10},
        {0, -5, 10, -10},   // level with the robot on x: the + side
        {-5, 0, -10, 10},   // level on y
        {0, 0, 10, 10},
    };
    game.lngDifficulty = 3;
    game.lngLevel = 11;
    placeRobot(0, 0);
    for (const Case& c : cases) {
        game.intPlayerX = c.playerX;
        game.intPlayerY = c.playerY;
        // A last shot far in the past makes every call due to fire, whatever interval is in force.
        game.sngLastShotTime = -100000;
        game.robotShoots();
        // This assumes the new shot took the highest used slot, just below the first free one.
        const int16_t shot = game.firstFreeMover() - 1;
        ASSERT_EQ(mover(shot).intKind, 3);
        EXPECT_EQ(mover(shot).intX, 0);
        EXPECT_EQ(mover(shot).intTargetX, c.targetX) << c.playerX << "," << c.playerY;
        EXPECT_EQ(mover(shot).intTargetY, c.targetY) << c.playerX << "," << c.playerY;
    }
}

TEST_F(WeaponsTest, TheFirstShotComesAtOnceThenEveryInterval) {
    game.lngDifficulty = 3;
    game.lngLevel = 11;
    placeRobot(10, 10);
    runUntil(10000);
    // The last shot at 2000 lies 8000 ms before the clock's 10000, which is more than the 4000
    // interval, so the first call fires at once.
    game.sngLastShotTime = 2000;
    game.sngShotInterval = 4000;
    std::vector<int64_t> shots;
    while (fake.nowMs() < 30000) {
        const int before = game.firstFreeMover();
        const int64_t now = fake.nowMs();
        game.robotShoots();
        if (game.firstFreeMover() != before) shots.push_back(now);
        // Clearing every slot after the robot's each millisecond keeps the mover table from
        // filling, so a change in firstFreeMover can come only from a new shot.
        for (int16_t i = 2; i < 30; ++i) game.arrMovers[i].blnActive = false;
        fake.advance(1);
    }
    ASSERT_GE(shots.size(), 5u);
    EXPECT_EQ(shots[0], 10000) << "the previous shot lies longer ago than the interval";
    for (size_t i = 1; i < shots.size(); ++i) {
        const int64_t gap = shots[i] - shots[i - 1];
        EXPECT_GE(gap, 3500);
        EXPECT_LE(gap, 4000);
    }
}

TEST_F(WeaponsTest, ShotIntervalsByDifficultyAndLevel) {
    // The expected bounds include difficulty 1 below its first shot level (level 5 gives 4000) and
    // difficulty 3 narrowing from 3500–4000 at level 16 to 1500–2500 at level 31.
    struct Case { int32_t difficulty, level, low, high; } cases[] = {
        {1, 17, 5000, 5000}, {1, 22, 5000, 5000}, {1, 23, 4000, 4000}, {1, 5, 4000, 4000},
        {2, 14, 4000, 5000}, {2, 19, 3500, 4500}, {2, 30, 3000, 4500}, {2, 31, 3000, 4000},
        {3, 16, 3500, 4000}, {3, 17, 3000, 3500}, {3, 23, 2000, 2500}, {3, 31, 1500, 2500},
    };
    for (const Case& c : cases) {
        game.lngDifficulty = c.difficulty;
        game.lngLevel = c.level;
        for (int i = 0; i < 100; ++i) {
            game.drawShotInterval();
            ASSERT_GE(game.sngShotInterval, c.low) << c.difficulty << " level " << c.level;
            ASSERT_LE(game.sngShotInterval, c.high) << c.difficulty << " level " << c.level;
        }
    }
    // An unknown difficulty must leave whatever interval was already set.
    game.lngDifficulty = 7;
    game.sngShotInterval = 1234;
    game.drawShotInterval();
    EXPECT_EQ(game.sngShotInterval, 1234) << "an unknown difficulty leaves it";
}

TEST_F(WeaponsTest, ShotStepDelayNeverFallsBelowTenMilliseconds) {
    // The bounds follow the table's own arithmetic; for difficulty 1 at level 17 that is 350 − 51
    // = 299 up to 450 − 34 = 416. At difficulty 3, level 60 gives a range from 150 − 180 = −30 to
    // 250 − 120 = 130, so some of the 300 draws must be lifted to the floor of 10.
    struct Case { int32_t difficulty, level; double low, high; } cases[] = {
        {1, 17, 350 - 17 * 3, 450 - 17 * 2},
        {2, 14, 250 - 14 * 3, 350 - 14 * 2},
        {3, 11, 150 - 11 * 3, 250 - 11 * 2},
        {3, 125, 10, 10},   // 250 - 125 x 2 = 0: always the floor
        {3, 60, 10, 130},
    };
    for (const Case& c : cases) {
        game.lngDifficulty = c.difficulty;
        game.lngLevel = c.level;
        bool sawFloor = false;
        for (int i = 0; i < 300; ++i) {
            const double delay = game.drawShotStepDelay();
            ASSERT_GE(delay, c.low);
            ASSERT_LE(delay, c.high);
            sawFloor |= delay == 10;
        }
        if (c.level == 60) EXPECT_TRUE(sawFloor) << "150 - 180 < 10 gives 10";
    }
}

TEST_F(WeaponsTest, AShotOnItsCornerIsRemovedAtItsNextStep) {
    placeRobot(0, 0);
    // A shot at (9,10) with a 100 ms step delay and its target at the corner (10,10).
    game.createMover(9, 10, 100, 3, 10, 10);
    runUntil(200);
    game.stepMovers();
    EXPECT_EQ(mover(2).intX, 10);
    EXPECT_TRUE(mover(2).blnActive);
    // Its last step was at 200, so at 250 it is not yet due; at 300 it is, and a shot already on
    // its corner is removed instead of moving.
    runUntil(250);
    game.stepMovers();
    EXPECT_TRUE(mover(2).blnActive) << "not before its step time";
    runUntil(300);
    game.stepMovers();
    EXPECT_FALSE(mover(2).blnActive);
}

// ------------------------------------------------------------ bombs

TEST_F(WeaponsTest, BombFusesByNumberAndDifficulty) {
    // The first ten bombs of a robot scatter get their own fuse range. For example, at difficulty
    // 1 those fuses run 4–40 s and the rest 20–45 s, while a mine field uses one range for all
    // bombs.
    struct Case { int32_t difficulty; bool mineField; int firstLow, firstHigh, laterLow, laterHigh; } cases[] = {
        {1, false, 4000, 40000, 20000, 45000},
        {2, false, 4000, 20000, 15000, 30000},
        {3, false, 4000, 20000, 15000, 30000},
        {1, true, 6000, 15000, 6000, 15000},
        {2, true, 4000, 10000, 4000, 10000},
        {3, true, 3000, 8000, 3000, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difficulty << (c.mineField ? " mine field" : " robot"));
        // Clearing every slot and the count makes each case scatter into slots 1–30 again.
        for (Bomb& bomb : game.arrBombs) bomb.blnActive = false;
        game.lngBombsOnBoard = 0;
        game.lngDifficulty = c.difficulty;
        // Fuse times are absolute clock times, so the fuse length is the fuse time minus the clock
        // at scattering.
        const double now = static_cast<double>(fake.nowMs());
        game.scatterBombs(30, c.mineField);
        ASSERT_EQ(game.lngBombsOnBoard, 30);
        for (int16_t n = 1; n <= 30; ++n) {
            const double fuse = game.arrBombs[n].sngFuseTime - now;
            EXPECT_GE(fuse, n <= 10 ? c.firstLow : c.laterLow) << "bomb " << n;
            EXPECT_LE(fuse, n <= 10 ? c.firstHigh : c.laterHigh) << "bomb " << n;
        }
    }
}

TEST_F(WeaponsTest, AtMostFortyNineBombsLieAndEachTicksHigher) {
    game.lngDifficulty = 2;
    // Two scatters of 30 stop at 49 bombs in slots 1..49, leaving slot 50 as the first free one.
    game.scatterBombs(30, false);
    game.scatterBombs(30, false);
    EXPECT_EQ(game.lngBombsOnBoard, 49);
    EXPECT_TRUE(game.arrBombs[49].blnActive);
    EXPECT_FALSE(game.arrBombs[50].blnActive);
    EXPECT_EQ(game.firstFreeBomb(), 50);
    // Each bomb's tick is 200 Hz above 22050 times its slot number, so bomb 49 ticks at 31850 Hz.
    EXPECT_EQ(game.arrBombs[1].objTickSound->frequency(), 22050u + 200u);
    EXPECT_EQ(game.arrBombs[49].objTickSound->frequency(), 22050u + 200u * 49u);
    EXPECT_EQ(fake.count("tick", "loop"), 49u);
    for (int16_t i = 1; i <= 49; ++i) {
        const Bomb& bomb = game.arrBombs[i];
        EXPECT_TRUE(bomb.intX >= -9 && bomb.intX <= 10 && bomb.intY >= -9 && bomb.intY <= 10);
    }
}

TEST_F(WeaponsTest, MineFieldBombsFallNearThePlayerMoreOftenThanByChance) {
    game.lngDifficulty = 2;
    game.intPlayerX = -8;
    game.intPlayerY = 8;
    // Uniform draws would put about 5 of 49 bombs near the player, so at least 9 shows that the
    // draws are weighted toward the player.
    game.scatterBombs(49, true);
    int near = 0;
    for (int16_t i = 1; i <= 49; ++i)
        near += std::abs(game.arrBombs[i].intX + 8) <= 4 && std::abs(game.arrBombs[i].intY - 8) <= 4;
    // 42 of the 400 squares lie near; a draw far away is kept only one time in three,
    // so about a quarter of the bombs land near instead of a tenth.
    EXPECT_GE(near, 9);
}

// dx and dy are the bomb's offset from the player, with dy counted upward, because the bomb is
// laid at y − dy.
struct BlastCase {
    int32_t difficulty;
    int16_t dx, dy;
    bool inRange;
    int32_t healthLost;
};

TEST_F(WeaponsTest, BlastsHurtByDistanceWithinTheRange) {
    // Range is checked on each axis: (2,2) is hit at range 2 though it lies 2.83 away. Damage uses
    // the whole-number distance, so (1,1), at Int(1.41) = 1, loses the same 20 as (0,1).
    const BlastCase cases[] = {
        {1, 0, 0, true, 15}, {2, 0, 0, true, 25}, {3, 0, 0, true, 25},
        {1, 1, 0, true, 10}, {2, 0, 1, true, 20}, {2, 1, 1, true, 20},
        {2, 2, 0, true, 15}, {2, 2, 2, true, 15}, {3, 3, 0, true, 12},
        {3, 3, 3, true, 0},   // Int(sqrt 18) = 4: heard and counted, nothing lost
        {1, 2, 0, false, 0}, {2, 3, 0, false, 0}, {3, 0, 4, false, 0},
    };
    for (const BlastCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " at " << c.dx << "," << c.dy);
        game.lngDifficulty = c.difficulty;
        // In every case the blast range equals the difficulty.
        game.intBlastRange = static_cast<int16_t>(c.difficulty);
        game.lngHealth = 100;
        game.lngHitsTaken = 0;
        game.lngBombsAvoided = 0;
        game.arrLevelLog[1].strText.clear();
        game.intPlayerX = 2;
        game.intPlayerY = 3;
        game.lngBombsOnBoard = 0;
        // The fuse lies 10 ms ahead, so the first tickBombs must leave the bomb, and the one after
        // runUntil must set it off.
        layBomb(7, static_cast<int16_t>(2 + c.dx), static_cast<int16_t>(3 - c.dy), fake.nowMs() + 10.0);
        // Clearing the log makes the explode and kbBomb counts cover only this bomb.
        fake.clearLog();

        game.tickBombs();
        EXPECT_TRUE(game.arrBombs[7].blnActive) << "not before its fuse time";
        runUntil(fake.nowMs() + 10);
        game.tickBombs();

        EXPECT_FALSE(game.arrBombs[7].blnActive);
        EXPECT_EQ(game.lngBombsOnBoard, 0);
        EXPECT_EQ(fake.count("explode", "play"), 1u);
        EXPECT_EQ(fake.count("kbBomb", "play"), c.inRange ? 1u : 0u);
        EXPECT_EQ(game.lngHealth, 100 - c.healthLost);
        EXPECT_EQ(game.lngHitsTaken, c.inRange ? 1 : 0);
        EXPECT_EQ(game.lngBombsAvoided, c.inRange ? 0 : 1);
        if (c.inRange) {
            EXPECT_EQ(game.arrLevelLog[1].strText, "You lost " + std::to_string(c.healthLost) +
                                                       " health, as a result of getting hit by a bomb exploding");
            EXPECT_EQ(game.intPlayerX, -10) << "put back in the corner even for 0";
        }
    }
}

// Both bombs have fuse 0 and the clock is moved to 1, so one pass sets off both. The one on the
// player's square only sets blnBlasted, and the one at (5,5), outside range 2, still counts as
// avoided.
TEST_F(WeaponsTest, ABlastInABonusRoundOnlyMarksTheRound) {
    game.lngDifficulty = 2;
    game.intBlastRange = 2;
    game.blnBonusRound = true;
    game.intPlayerX = 0;
    game.intPlayerY = 0;
    layBomb(1, 0, 0, 0);
    layBomb(2, 5, 5, 0);
    runUntil(1);
    game.tickBombs();
    EXPECT_TRUE(game.blnBlasted);
    EXPECT_EQ(game.lngHealth, 100);
    EXPECT_EQ(game.lngHitsTaken, 0);
    EXPECT_EQ(game.lngBombsAvoided, 1);
}

}  // namespace
