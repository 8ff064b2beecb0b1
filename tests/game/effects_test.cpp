// Timed effects: the speed-up ladder, extension by a second dose, the power surge, the
// rising pitch with its warning and end, the robot's speed-up, and invisibility in play.
#include "support/game_fixture.h"

#include <functional>

namespace {

// Each test starts from startGameDirect(1) with the movers frozen and the platform log cleared, so
// every count of a recording below starts at zero.
struct EffectsTest : cbtest::GameFixture {
    EffectsTest() {
        startGameDirect(1);
        freezeMovers();
        fake.clearLog();
    }

    // Expiries are stored as doubles on the fake millisecond clock, so the time left is the expiry
    // minus now, and it stays positive while the effect runs.
    double timeLeft(double expiry) { return expiry - static_cast<double>(fake.nowMs()); }
};

TEST_F(EffectsTest, SpeedUpLadderStopsAtForty) {
    // Each dose lowers the step delay by 20 from 100 until it reaches the floor of 40, so the
    // fifth call leaves it at 40.
    const int16_t ladder[] = {100, 80, 60, 40, 40};
    for (int16_t delay : ladder) {
        game.startPlayerSpeedup();
        EXPECT_EQ(game.intPlayerStepDelay, delay);
    }
    EXPECT_EQ(game.intNormalStepDelay, 130);
    // No virtual time passes between the five doses, and each one adds a full 15000 ms, so the
    // time left is 75000.
    EXPECT_EQ(timeLeft(game.arrGoodEffects[GoodItem::Speedup].sngExpiry), 5 * 15000);
}

TEST_F(EffectsTest, SecondDoseAddsAFullDoseToTheTimeLeft) {
    game.startPlayerSpeedup();
    fake.advance(5000);
    // The first dose gave 15000 ms and 5000 have passed, so 10000 are left; the second dose adds
    // 15000, which makes 25000, and it lowers the delay from 100 to 80.
    game.startPlayerSpeedup();
    EXPECT_EQ(game.intPlayerStepDelay, 80);
    EXPECT_EQ(timeLeft(game.arrGoodEffects[GoodItem::Speedup].sngExpiry), 25000);

    // After the effect has ended, a new dose counts from now.
    game.arrGoodEffects[GoodItem::Invisibility].sngExpiry = static_cast<double>(fake.nowMs()) - 50000;
    // The old expiry lies 50 s in the past, so the dose must count from now, giving 15000 ms left
    // rather than -35000.
    game.startInvisibility();
    EXPECT_EQ(timeLeft(game.arrGoodEffects[GoodItem::Invisibility].sngExpiry), 15000);
}

// A surge of 20000 ms is added to each good effect's dose (15000 + 20000 = 35000), while the
// robot's bad effect keeps its plain 15000.
TEST_F(EffectsTest, PowerSurgeLengthensSpeedUpsAndInvisibility) {
    game.lngPowerSurgeMs = 20000;   // two perfect coin showers
    game.startPlayerSpeedup();
    game.startInvisibility();
    game.startRobotSpeedup();
    EXPECT_EQ(timeLeft(game.arrGoodEffects[GoodItem::Speedup].sngExpiry), 35000);
    EXPECT_EQ(timeLeft(game.arrGoodEffects[GoodItem::Invisibility].sngExpiry), 35000);
    EXPECT_EQ(timeLeft(game.arrBadEffects[BadItem::RobotSpeedup].sngExpiry), 15000);   // the robot's is not surged
}

// Every timed effect with a loop: how it starts, its loop, and the sounds of its end.
struct RampCase {
    const char* what;
    std::function<void(frmMain&)> start;
    // Returns the effect's looping sound buffer, whose frequency and playing state are read at
    // each moment.
    std::function<plat::SoundBuffer*(frmMain&)> loop;
    std::function<bool(frmMain&)> active;
    // The full length of one dose in ms, used to place each moment at start + dose - left on the
    // clock.
    double dose;
    // The recording that is counted as the warning and must be played exactly once; gone is the
    // one for the effect's end.
    const char* warn;
    const char* gone;
};

TEST_F(EffectsTest, LoopRisesInTheLastEightSecondsThenWarnsAndEnds) {
    const RampCase cases[] = {
        {"speed-up", [](frmMain& g) { g.startPlayerSpeedup(); },
         [](frmMain& g) { return g.arrGoodEffects[GoodItem::Speedup].objLoop.get(); },
         [](frmMain& g) { return g.arrGoodEffects[GoodItem::Speedup].blnActive; }, 15000, "goodWarn", "goodGone"},
        {"invisibility", [](frmMain& g) { g.startInvisibility(); },
         [](frmMain& g) { return g.arrGoodEffects[GoodItem::Invisibility].objLoop.get(); },
         [](frmMain& g) { return g.arrGoodEffects[GoodItem::Invisibility].blnActive; }, 15000, "goodWarn", "goodGone"},
        {"robot speed-up", [](frmMain& g) { g.startRobotSpeedup(); },
         [](frmMain& g) { return g.arrBadEffects[BadItem::RobotSpeedup].objLoop.get(); },
         [](frmMain& g) { return g.arrBadEffects[BadItem::RobotSpeedup].blnActive; }, 15000, "badWarn", "badGone"},
        {"wall fusion",
         [](frmMain& g) {
             // Unlike the other three cases, wall fusion sets arrTools[2] before it starts, and
             // its dose is 20000 ms rather than 15000.
             g.arrTools[2] = 1;
             g.useWallFusion();
         },
         [](frmMain& g) { return g.objFusionLoop.get(); }, [](frmMain& g) { return g.blnWallFusion; }, 20000,
         "goodWarn", "goodGone"},
    };
    struct Moment {
        double left;
        uint32_t hz;
        size_t warnings;
    };
    // Within the last eight seconds the pitch rises 1 Hz per ms from 22050: with 4000 ms left,
    // 22050 + (8000 - 4000) = 26050, and with 500 left it is 29550. The warning has sounded by
    // 1000 ms left but not yet at 4000.
    const Moment moments[] = {{10000, 22050, 0}, {4000, 26050, 0}, {1000, 29050, 1}, {500, 29550, 1}};
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clearLog();
        const int64_t start = fake.nowMs();
        c.start(game);
        for (const Moment& m : moments) {
            // Moves the clock to exactly start + dose - left; for a 15000 ms dose with 10000 left
            // that is 5000 ms after the start, and for wall fusion's 20000 it is 10000.
            fake.advance(static_cast<int64_t>(start + c.dose - m.left) - fake.nowMs());
            // Both tick functions run at every moment, so one loop serves the good and the bad
            // effects alike.
            game.tickGoodEffects();
            game.tickBadEffects();
            EXPECT_EQ(c.loop(game)->frequency(), m.hz) << m.left << " ms left";
            EXPECT_EQ(fake.count(c.warn, "play"), m.warnings) << m.left << " ms left";
            EXPECT_TRUE(c.active(game));
        }
        // Only 500 ms were left, so this reaches the expiry exactly. The ticks must then end the
        // effect, stop its loop and play the end sound once, with no second warning.
        fake.advance(500);
        game.tickGoodEffects();
        game.tickBadEffects();
        EXPECT_FALSE(c.active(game));
        EXPECT_FALSE(c.loop(game)->isPlaying());
        EXPECT_EQ(fake.count(c.gone, "play"), 1u);
        EXPECT_EQ(fake.count(c.warn, "play"), 1u);
    }
    // Once the speed-up case has ended, the player's step delay has gone back to the normal delay.
    EXPECT_EQ(game.intPlayerStepDelay, game.intNormalStepDelay);
}

TEST_F(EffectsTest, PitchFollowsTheClockAtMostEveryTwoHundredMs) {
    game.startInvisibility();
    // 8000 ms into a 15000 ms dose leaves 7000, which is 1000 ms into the last eight seconds, so
    // the pitch is 23050.
    fake.advance(8000);   // 7 s left
    game.tickGoodEffects();
    EXPECT_EQ(game.arrGoodEffects[GoodItem::Invisibility].objLoop->frequency(), 23050u);
    // 150 ms is under the 200 ms step, so the pitch must stay where it was.
    fake.advance(150);
    game.tickGoodEffects();
    EXPECT_EQ(game.arrGoodEffects[GoodItem::Invisibility].objLoop->frequency(), 23050u);
    // 210 ms after the last change, the pitch follows the clock to 6790 ms left: 22050 + 1210 =
    // 23260.
    fake.advance(60);
    game.tickGoodEffects();
    EXPECT_EQ(game.arrGoodEffects[GoodItem::Invisibility].objLoop->frequency(), 23260u);
}

TEST_F(EffectsTest, RobotSpeedUpOnAFractionalPace) {
    game.lngDifficulty = 2;
    game.lngLevel = 3;
    game.arrMovers[1].intStepDelay = 445;   // 770 / sqrt(3) = 444.56, as the level start stores it
    game.arrMovers[1].intX = 4;
    game.arrMovers[1].intY = -2;
    game.startRobotSpeedup();
    // The first dose takes 30 off the stored 445, and each later dose takes 20: 445, 415, 395,
    // 375.
    EXPECT_EQ(game.arrMovers[1].intStepDelay, 415);
    // The cast reaches the fake buffer so that its looping flag and its position can be read; the
    // assertion stops the test if the loop is of another type.
    auto* loop = dynamic_cast<plat::fake::FakeSoundBuffer*>(game.arrBadEffects[BadItem::RobotSpeedup].objLoop.get());
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->isLooping());
    // The loop sounds from the robot's square at (4, -2).
    EXPECT_FLOAT_EQ(loop->x(), 4);
    EXPECT_FLOAT_EQ(loop->y(), -2);
    game.startRobotSpeedup();
    EXPECT_EQ(game.arrMovers[1].intStepDelay, 395);
    game.startRobotSpeedup();
    EXPECT_EQ(game.arrMovers[1].intStepDelay, 375);

    // Three doses of 15000 ms put the expiry 45000 ms out, so this advance reaches it, and the
    // robot's delay must return to the 445 it had before the first dose.
    fake.advance(45000);
    game.tickBadEffects();
    EXPECT_FALSE(game.arrBadEffects[BadItem::RobotSpeedup].blnActive);
    EXPECT_EQ(game.arrMovers[1].intStepDelay, 445);
}

// The robot shares the player's square, yet health stays at 100 and the player stays in place; a
// bomb whose fuse is due now, one square away, must still take health within 5 ms.
TEST_F(EffectsTest, InvisiblePlayerCannotBeCaughtButBombsStillHurt) {
    placePlayer(3, 3);
    Mover& robot = game.arrMovers[1];
    robot.intX = 3;
    robot.intY = 3;
    robot.lngFrozenUntil = 0;   // awake, but its step delay keeps it where it stands
    game.startInvisibility();
    playFor(50);
    EXPECT_EQ(game.lngHealth, 100);
    EXPECT_EQ(game.intPlayerX, 3);

    Bomb& bomb = game.arrBombs[1];
    bomb.blnActive = true;
    bomb.intX = 3;
    bomb.intY = 4;
    bomb.sngFuseTime = static_cast<double>(fake.nowMs());
    // The board count of bombs is set to match the single bomb made active by hand.
    game.lngBombsOnBoard = 1;
    playFor(5);
    EXPECT_LT(game.lngHealth, 100);
}

}  // namespace
