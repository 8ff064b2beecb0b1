// The robot: its target on each difficulty, its steps, its pace, and its death by oil.
#include "support/game_fixture.h"

#include <cmath>
#include <set>

namespace {

struct RobotTest : cbtest::GameFixture {
    Mover& robot() { return game.arrMovers[1]; }

    // Writes the robot's fields directly instead of going through createMover; kind 1 is the kind
    // createRobot gives the robot. It leaves sngLastStep and the target untouched, so tests that
    // step the robot reset sngLastStep themselves.
    void placeRobot(int16_t x, int16_t y, int16_t stepDelay = 500) {
        Mover& m = robot();
        m.blnActive = true;
        m.intKind = 1;
        m.intX = x;
        m.intY = y;
        m.intStepDelay = stepDelay;
    }

    // An item (kind 0, or 10 for an experiment piece) lying in a board slot.
    void placeItem(int16_t slot, int16_t x, int16_t y, int16_t kind = 0) {
        // Nothing checks whether the slot is already active, so placing twice into one slot counts
        // the item twice; the table test clears the board and both counters before each case for
        // that reason.
        BoardItem& item = game.arrBoardItems[slot];
        item.blnActive = true;
        item.intX = x;
        item.intY = y;
        item.intKind = kind;
        game.lngItemsOnBoard += 1;
        if (kind == 10) game.lngPiecesOnBoard += 1;
    }

    // Moves the fake clock one millisecond at a time, so anything scheduled on the fake fires at
    // its own millisecond; a time already reached leaves the clock as it is.
    void runUntil(int64_t ms) {
        while (fake.nowMs() < ms) fake.advance(1);
    }
};

// ------------------------------------------------------------ target choice

struct TargetCase {
    const char* what;
    int32_t difficulty;
    int16_t playerX, playerY;
    int16_t itemX, itemY, itemKind;
    int16_t robotDelay, playerDelay;
    bool chasesItem;
};

// Worked numbers with the robot at (10, 10): on Normal the item at (10, 7) is 3 away against 40
// for the player at (-10, -10), so the item is chased; a player 3 away ties and wins, and one 2
// away wins outright. On Crazy both stand 4 squares from the item at (10, 6): 4 × 100 against 4 ×
// 100 is a tie and not chased, 400 against 4 × 101 = 404 is chased, and a slow robot's 4 × 500 =
// 2000 loses to the player's 4 × 130 = 520.
TEST_F(RobotTest, TargetChoiceFollowsTheDifficulty) {
    // The robot stands at (10, 10) in every case.
    const TargetCase cases[] = {
        {"Easy hunts the player even with an item beside it", 1, -10, -10, 10, 9, 0, 500, 130, false},
        {"Normal goes for a nearer item", 2, -10, -10, 10, 7, 0, 500, 130, true},
        {"Normal: a player exactly as far as the item wins", 2, 10, 7, 7, 10, 0, 500, 130, false},
        {"Normal: a nearer player wins", 2, 10, 8, 7, 10, 0, 500, 130, false},
        {"only experiment pieces: Normal hunts the player", 2, -10, -10, 10, 9, 10, 500, 130, false},
        {"only experiment pieces: Crazy hunts the player", 3, -10, -10, 10, 9, 10, 10, 130, false},
        {"Crazy: equal products are not chased", 3, 10, 2, 10, 6, 0, 100, 100, false},
        {"Crazy: arriving first is chased", 3, 10, 2, 10, 6, 0, 100, 101, true},
        {"Crazy: a slow robot leaves a near item", 3, 10, 2, 10, 6, 0, 500, 130, false},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.what);
        // placeItem adds to the counters, so the board and both counts are emptied before every
        // case.
        game.arrBoardItems = {};
        game.lngItemsOnBoard = game.lngPiecesOnBoard = 0;
        game.lngDifficulty = c.difficulty;
        // The robot's delay only matters in the Crazy cases, where the two arrival times are
        // compared.
        placeRobot(10, 10, c.robotDelay);
        placePlayer(c.playerX, c.playerY);
        game.intPlayerStepDelay = c.playerDelay;
        placeItem(3, c.itemX, c.itemY, c.itemKind);

        game.chooseRobotTarget();

        if (c.chasesItem) {
            EXPECT_EQ(robot().intTargetX, c.itemX);
            EXPECT_EQ(robot().intTargetY, c.itemY);
        } else {
            EXPECT_EQ(robot().intTargetX, c.playerX);
            EXPECT_EQ(robot().intTargetY, c.playerY);
        }
    }
}

// Three items all 3 squares from the robot sit in slots 5, 2 and 7; slot 2 at (3, 0) must win. The
// piece in slot 1 is both in a lower slot and, at (5, 5), never chosen.
TEST_F(RobotTest, AmongEquallyNearItemsTheLowestSlotWins) {
    game.lngDifficulty = 2;
    placeRobot(0, 0);
    placePlayer(-10, -10);
    placeItem(5, 0, 3);
    placeItem(2, 3, 0);
    placeItem(7, 0, -3);
    placeItem(1, 5, 5, 10);   // a piece is never a target, however near
    game.chooseRobotTarget();
    EXPECT_EQ(robot().intTargetX, 3);
    EXPECT_EQ(robot().intTargetY, 0);
}

// ------------------------------------------------------------ stepping

TEST_F(RobotTest, AStepMovesAlongTheAxisThatIsNotAligned) {
    game.lngDifficulty = 1;
    // Aligned on x, the step goes one square along y toward the player, and the reverse; with the
    // player on the robot's own square it stays at (0, 0).
    struct Case { int16_t playerX, playerY, expectX, expectY; } cases[] = {
        {0, 5, 0, 1}, {0, -5, 0, -1}, {5, 0, 1, 0}, {-5, 0, -1, 0}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A step delay of 0 and a last step at 0 make the step due as soon as the clock has moved
        // past 0.
        placeRobot(0, 0, 0);
        robot().sngLastStep = 0;
        placePlayer(c.playerX, c.playerY);
        runUntil(fake.nowMs() + 1);
        game.stepMovers();
        EXPECT_EQ(robot().intX, c.expectX) << c.playerX << "," << c.playerY;
        EXPECT_EQ(robot().intY, c.expectY) << c.playerX << "," << c.playerY;
    }
}

// The player at (5, 5) is off both axes. intX ends as 1 only after a step along x, so alongX
// counts those steps, and of 400 trials it must fall strictly between 160 and 240.
TEST_F(RobotTest, WithBothAxesOffTheStepPicksEitherAxisAtEvenChance) {
    game.lngDifficulty = 1;
    placePlayer(5, 5);
    int alongX = 0;
    const int trials = 400;
    for (int i = 0; i < trials; ++i) {
        placeRobot(0, 0, 0);
        robot().sngLastStep = 0;
        runUntil(fake.nowMs() + 1);
        game.stepMovers();
        // One square along one axis only, never diagonal.
        ASSERT_EQ(std::abs(robot().intX) + std::abs(robot().intY), 1) << "exactly one square";
        alongX += robot().intX;
    }
    EXPECT_GT(alongX, trials * 4 / 10);
    EXPECT_LT(alongX, trials * 6 / 10);
}

TEST_F(RobotTest, StepsWaitForTheStepDelayAndAreHeardAtTheNewSquare) {
    game.lngDifficulty = 1;
    // Lands in slot 1, which robot() reads, because createMover never uses slot 0. With the player
    // at (10, 0) the robot is aligned on x and walks down y.
    game.createMover(10, 10, 300, 1, 0, 0);
    placePlayer(10, 0);
    runUntil(1000);
    int steps = 0;
    // Calls stepMovers every millisecond, so a step is counted at the first millisecond it is due.
    while (fake.nowMs() < 2000) {
        const int16_t before = robot().intY;
        game.stepMovers();
        if (robot().intY != before) ++steps;
        fake.advance(1);
    }
    // From the step at 1000: steps at 1000, 1300, 1600, 1900.
    EXPECT_EQ(steps, 4);
    // Four steps from y = 10 down to 6.
    EXPECT_EQ(robot().intY, 6);
    // Each step plays the enemy sound once and places it at the square just reached.
    const auto plays = fake.events("enemy", "play");
    ASSERT_EQ(plays.size(), 4u);
    EXPECT_EQ(plays.back().timeMs, 1900);
    const auto where = fake.lastEvent("enemy", "position");
    ASSERT_TRUE(where.has_value());
    EXPECT_EQ(where->x, 10);
    EXPECT_EQ(where->y, 6);
}

// The robot's delay of 30000 keeps it from stepping within the first 100 ms, so the only change to
// its target can come from the rocket's step.
TEST_F(RobotTest, ARocketStepMakesTheRobotsTargetFollowThePlayer) {
    game.lngDifficulty = 1;
    placeRobot(10, 10, 30000);
    robot().sngLastStep = 0;
    robot().intTargetX = 0;
    robot().intTargetY = 0;
    // The rocket starts at (-10, -10) with a step delay of 10, so it has stepped by 100 ms.
    game.createMover(-10, -10, 10, 2, 5, 5);
    placePlayer(-3, 4);
    runUntil(100);
    game.stepMovers();
    EXPECT_EQ(robot().intX, 10) << "the robot itself waits";
    EXPECT_EQ(robot().intTargetX, -3);
    EXPECT_EQ(robot().intTargetY, 4);
    EXPECT_NE(game.arrMovers[2].intX + game.arrMovers[2].intY, -20) << "the rocket stepped";
}

// 35 requests fill only slots 1 to 29; slot 0 and slot 30 stay empty and the extra requests are
// dropped.
TEST_F(RobotTest, MoverSlotsStopBelowThirty) {
    for (int i = 0; i < 35; ++i) game.createMover(0, 0, 100, 3, 10, 10);
    int active = 0;
    for (const Mover& m : game.arrMovers) active += m.blnActive;
    EXPECT_EQ(active, 29);
    EXPECT_FALSE(game.arrMovers[30].blnActive);
    EXPECT_FALSE(game.arrMovers[0].blnActive);

    // Freeing slot 4 makes it the lowest free slot, so the next createMover reuses it.
    game.removeMover(4);
    EXPECT_FALSE(game.arrMovers[4].blnActive);
    EXPECT_EQ(game.firstFreeMover(), 4);
    game.createMover(1, 2, 99.5, 3, 10, 10);
    EXPECT_TRUE(game.arrMovers[4].blnActive);
    // The fractional delay 99.5 is rounded half to even, giving 100.
    EXPECT_EQ(game.arrMovers[4].intStepDelay, 100) << "half to even";
    EXPECT_EQ(game.arrMovers[4].strTag, "");
}

// ------------------------------------------------------------ pace

TEST_F(RobotTest, PaceFollowsTheLevelAndTheLevelsDropped) {
    // The expected values follow base / sqrt(level + levels dropped), with base 920 on Easy, 770
    // on Normal and 620 on Crazy: level 9 on Normal is 770 / 3, level 100 on Crazy is 620 / 10 =
    // 62, and an unknown difficulty 4 gives 0.
    struct Case { int32_t difficulty, level; int16_t dropped; double expected; } cases[] = {
        {1, 1, 0, 920}, {2, 1, 0, 770}, {3, 1, 0, 620},
        {1, 4, 1, 920 / std::sqrt(5.0)}, {2, 9, 0, 770 / 3.0}, {3, 100, 0, 62}, {4, 1, 0, 0},
    };
    for (const Case& c : cases) {
        game.lngDifficulty = c.difficulty;
        game.intLevelsDropped = c.dropped;
        EXPECT_NEAR(game.robotStepDelayForLevel(c.level), c.expected, 1e-9)
            << c.difficulty << " level " << c.level;
    }
    game.lngDifficulty = 1;
    game.intLevelsDropped = 1;
    // 920 / sqrt(5) is about 411.4, which rounds to 411.
    EXPECT_EQ(std::lround(game.robotStepDelayForLevel(4)), 411);
}

// The robot's delay of 770 is the Normal pace at level 1 from the table above; the player's delay
// comes from intNormalStepDelay.
TEST_F(RobotTest, CreatingTheRobotSetsTheFieldAndTheCorners) {
    game.lngDifficulty = 2;
    game.intNormalStepDelay = 115;
    game.intPlayerX = 3;
    game.createRobot();
    EXPECT_EQ(game.intFieldWidth, 20);
    EXPECT_EQ(game.intPlayerX, -10);
    EXPECT_EQ(game.intPlayerY, -10);
    EXPECT_TRUE(robot().blnActive);
    EXPECT_EQ(robot().intKind, 1);
    EXPECT_EQ(robot().intX, 10);
    EXPECT_EQ(robot().intY, 10);
    EXPECT_EQ(robot().intStepDelay, 770);
    EXPECT_EQ(game.intPlayerStepDelay, 115);
}

TEST_F(RobotTest, ToughnessIsDrawnWithinTheDifficultysRange) {
    // Each range is inclusive: Easy 2 to 4, Normal 3 to 5, Crazy 6 to 12; the 13-entry tally
    // covers values up to 12.
    struct Case { int32_t difficulty; int low, high; } cases[] = {{1, 2, 4}, {2, 3, 5}, {3, 6, 12}};
    for (const Case& c : cases) {
        game.lngDifficulty = c.difficulty;
        std::array<int, 13> seen{};
        for (int i = 0; i < 500; ++i) {
            const int t = game.robotToughness();
            ASSERT_GE(t, c.low);
            ASSERT_LE(t, c.high);
            ++seen[t];
        }
        // Both ends of the range must come up within 500 draws.
        EXPECT_GT(seen[c.low], 0);
        EXPECT_GT(seen[c.high], 0);
    }
}

// ------------------------------------------------------------ oil

TEST_F(RobotTest, OilHitsMakeTheRobotScreamThenDieAndFreeze) {
    // With two hits left the first hit only screams: no points, no move. The second kills for
    // 300000 points, sends the robot to (10, 10) and freezes it for 5000 - 1000 × difficulty ms,
    // that is 4000, 3000 and 2000.
    for (int32_t difficulty : {1, 2, 3}) {
        SCOPED_TRACE(difficulty);
        game.lngDifficulty = difficulty;
        // The sounds are loaded so that their plays reach the fake's log.
        game.loadSound("enemyScream", game.objEnemyScreamSound);
        game.loadSound("enemyDie", game.objEnemyDieSound);
        game.createRobot();
        robot().intX = 2;
        robot().intY = 3;
        game.intRobotHitsLeft = 2;
        game.lngScore = 0;
        // Clearing the log makes the counts hold only this difficulty's plays.
        fake.clearLog();

        game.robotHitByOil();
        EXPECT_EQ(fake.count("enemyScream", "play"), 1u);
        EXPECT_EQ(game.lngScore, 0);
        EXPECT_EQ(robot().intX, 2);

        const int64_t killedAt = fake.nowMs();
        game.robotHitByOil();
        EXPECT_EQ(fake.count("enemyDie", "play"), 1u);
        EXPECT_EQ(game.lngScore, 300000);
        EXPECT_EQ(robot().intX, 10);
        EXPECT_EQ(robot().intY, 10);
        EXPECT_EQ(robot().lngFrozenUntil, killedAt + 5000 - 1000 * difficulty);
        // The smallest toughness on any difficulty is 2, so a fresh draw is at least 2.
        EXPECT_GE(game.intRobotHitsLeft, 2) << "a new toughness is drawn";
        EXPECT_NE(game.arrLevelLog[1].strText.find("You killed 1D1 bot and got major points!"),
                  std::string::npos);

        // Frozen: it does not step until the clock passes the freeze.
        placePlayer(-10, -10);
        // With no step delay only the freeze can hold the robot still.
        robot().intStepDelay = 0;
        game.stepMovers();
        EXPECT_EQ(robot().intX, 10);
        runUntil(robot().lngFrozenUntil + 1);
        game.stepMovers();
        // A sum of 20 would mean it still stands at (10, 10); any one-square step changes it.
        EXPECT_NE(robot().intX + robot().intY, 20);
        // Frees slot 1 before the next difficulty creates the robot again.
        game.removeMover(1);
    }
}

// ------------------------------------------------------------ in the game

TEST_F(RobotTest, InAGameTheRobotIsHeardClosingInAndCatchesThePlayer) {
    // An Easy game is run until the robot has caught the player, for at most 120000 ms.
    startGameDirect(1);
    ASSERT_EQ(game.intPlayerX, -10);
    ASSERT_TRUE(playUntilTrue([&] { return game.lngHealth < 100; }, 120000));

    // Every step is heard at the robot's new square, each one nearer the player.
    const auto where = fake.events("enemy", "position");
    ASSERT_GE(where.size(), 30u);
    // 1000 marks the first position, where any distance is accepted.
    int previous = 1000;
    // The last position is left out: the catch sends the robot home, which is not one step nearer.
    for (size_t i = 0; i + 1 < where.size(); ++i) {
        // Distance counted in squares along both axes from the player's corner at (-10, -10).
        const int away = static_cast<int>(std::lround(std::abs(where[i].x + 10) + std::abs(where[i].y + 10)));
        EXPECT_EQ(away, previous == 1000 ? away : previous - 1) << "step " << i;
        previous = away;
    }
    // The final placing at home plays no step sound, so there is one play fewer than positions.
    EXPECT_EQ(fake.count("enemy", "play"), where.size() - 1) << "the last placing sends it home";
    EXPECT_EQ(fake.count("kbEnemy", "play"), 1u);
    // Being caught costs 20 health, 100 to 80, and both return to their corners.
    EXPECT_EQ(game.lngHealth, 80);
    EXPECT_EQ(game.intPlayerX, -10);
    EXPECT_EQ(game.intPlayerY, -10);
    EXPECT_EQ(robot().intX, 10);
    EXPECT_EQ(robot().intY, 10);
    EXPECT_NE(game.arrLevelLog[1].strText.find("You lost 20 health, as a result of getting caught by the robot"),
              std::string::npos);
}

TEST_F(RobotTest, InAGameTheRocketRoamsAndShotsFlyTowardThePlayersSide) {
    startGameDirect(3);
    game.lngLevel = 10;
    // Starting from level 10, changing level makes it 11.
    game.changeLevel(true, true);   // level 11 on Crazy: a rocket, and the robot shoots
    ASSERT_EQ(game.lngLevel, 11);
    const int16_t rocket = game.findNthRocket(1);
    // Slot 0 is never a mover slot, so 0 stands for no rocket found.
    ASSERT_NE(rocket, 0);
    // The freeze never ends in this run, so the robot stays put.
    robot().lngFrozenUntil = INT32_MAX;   // the robot stands still at (10, 10)
    placePlayer(-10, -10);
    game.arrGoodEffects[GoodItem::Invisibility].blnActive = true;   // invisible: nothing ends this run early
    fake.clearLog();

    playFor(30000);

    const auto rocketSteps = fake.events("rocket", "position");
    // At least 50 steps over at least 30 different squares in 30 s.
    EXPECT_GE(rocketSteps.size(), 50u);
    std::set<std::pair<int, int>> visited;
    for (const auto& e : rocketSteps) visited.insert({static_cast<int>(e.x), static_cast<int>(e.y)});
    EXPECT_GE(visited.size(), 30u) << "it roams the field";

    // Shots leave the robot's square toward the upper-left corner, where the player is.
    const auto shots = fake.events("shoot", "create");
    // 30 s at one shot every 3.5 to 4 s gives at least 6.
    EXPECT_GE(shots.size(), 6u) << "every 3.5 to 4 s";
    // Every shot position lies at or left of and at or above the robot's square, and none is that
    // square itself.
    for (const auto& e : fake.events("shoot", "position")) {
        EXPECT_LE(e.x, 10);
        EXPECT_LE(e.y, 10);
        EXPECT_TRUE(e.x < 10 || e.y < 10);
    }
}

}  // namespace
