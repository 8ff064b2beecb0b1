// What hurts the player: contact with the movers, the hazard zone, and every cause of damage.
#include "support/game_fixture.h"

#include <cstdlib>
#include <set>
#include <type_traits>

namespace {

struct HazardsTest : cbtest::GameFixture {
    // Each test starts after startup, with full health and a level log for level 1.
    HazardsTest() {
        prepareLikeStartup();
        game.lngHealth = 100;
        game.arrLevelLog[0].lngLevel = 1;
    }

    Mover& mover(int16_t slot) { return game.arrMovers[slot]; }

    // Kinds as the contact test uses them: 1 plays kbEnemy, 2 plays kbRocket and 3 plays kbShot.
    void placeMover(int16_t slot, int16_t kind, int16_t x, int16_t y) {
        Mover& m = mover(slot);
        m.blnActive = true;
        m.intKind = kind;
        m.intX = x;
        m.intY = y;
    }

    // Only the fake clock moves; no game pass runs, so movers stay where they were placed.
    void runUntil(int64_t ms) {
        while (fake.nowMs() < ms) fake.advance(1);
    }

    // This is the damage log of the level in progress; each hit appends a sentence to it.
    const std::string& levelLog() { return game.arrLevelLog[1].strText; }
};

// ------------------------------------------------------------ the damage table

struct DamageCase {
    Cause cause;
    // The index is passed on to loseHealth as its second argument, and lost is the health the case
    // expects to go.
    int16_t index;
    int32_t difficulty;
    int32_t lost;
    const char* sentence;
};

TEST_F(HazardsTest, EveryCauseCostsItsAmountAndLogsItsSentence) {
    // The bomb amounts depend on both the index and the difficulty; for example, index 0 costs 15
    // on difficulty 1 and 25 on difficulty 3, and index 4 on difficulty 3 costs nothing but is
    // still counted as a hit and logged.
    const DamageCase cases[] = {
        {Cause::Enemy, 0, 2, 20, "You lost 20 health, as a result of getting caught by the robot"},
        {Cause::Hazard, 0, 2, 15, "You lost 15 health, as a result of walking into a hazard"},
        {Cause::Bomb, 0, 1, 15, "You lost 15 health, as a result of getting hit by a bomb exploding"},
        {Cause::Bomb, 0, 3, 25, "You lost 25 health, as a result of getting hit by a bomb exploding"},
        {Cause::Bomb, 1, 1, 10, "You lost 10 health, as a result of getting hit by a bomb exploding"},
        {Cause::Bomb, 1, 2, 20, "You lost 20 health, as a result of getting hit by a bomb exploding"},
        {Cause::Bomb, 2, 1, 15, "You lost 15 health, as a result of getting hit by a bomb exploding"},
        {Cause::Bomb, 3, 3, 12, "You lost 12 health, as a result of getting hit by a bomb exploding"},
        {Cause::Bomb, 4, 3, 0, "You lost 0 health, as a result of getting hit by a bomb exploding"},
        {Cause::Rocket, 2, 2, 10, "You lost 10 health, as a result of getting hit by a rocket"},
        {Cause::Edge, 0, 2, 2, "You lost 2 health, as a result of crashing into wall"},
        {Cause::Shot, 3, 2, 10, "You lost 10 health, as a result of getting shot by robot"},
        {Cause::Oil, 0, 2, 2, "You lost 2 health, as a result of getting wiped out by your own oil trap!"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.cause) << " " << c.index);
        game.lngDifficulty = c.difficulty;
        game.lngHealth = 100;
        // Starting from 4, reaching 5 shows each call counts exactly one hit.
        game.lngHitsTaken = 4;
        game.arrLevelLog[1].strText.clear();
        game.intPlayerX = 3;
        game.intPlayerY = 4;
        game.strLastStep = "right";
        // The robot is placed tagged in slot 1, the rocket in slot 2 and a shot in slot 3 on the
        // player's square, so every side effect of every cause can be seen.
        placeMover(1, 1, 0, 0);
        mover(1).strTag = "enemy";
        placeMover(2, 2, 3, 4);
        placeMover(3, 3, 3, 4);
        fake.clearLog();

        game.loseHealth(c.cause, c.index);

        EXPECT_EQ(game.lngHealth, 100 - c.lost);
        EXPECT_EQ(game.lngHitsTaken, 5);
        EXPECT_EQ(fake.count("loseHealth", "play"), 1u);
        EXPECT_EQ(levelLog(), c.sentence);
        EXPECT_EQ(game.intPlayerX, -10);
        EXPECT_EQ(game.intPlayerY, -10);
        EXPECT_EQ(game.strLastStep, "");
        EXPECT_EQ(mover(1).strTag, "");

        // Only a robot hit sends the robot to 10,10; only a rocket hit throws the rocket to x 10
        // and y plus or minus 10; and only a shot hit removes slot 3.
        EXPECT_EQ(mover(1).intX == 10 && mover(1).intY == 10, c.cause == Cause::Enemy) << "the robot goes home";
        EXPECT_EQ(mover(2).intX == 10, c.cause == Cause::Rocket) << "the rocket is thrown back";
        if (c.cause == Cause::Rocket) EXPECT_EQ(std::abs(mover(2).intY), 10);
        EXPECT_EQ(mover(3).blnActive, c.cause != Cause::Shot) << "the shot is removed";
    }
}

// A cause is one of the kinds the game knows: a text, misspelt or not, is no cause.
static_assert(!std::is_invocable_v<decltype(&frmMain::loseHealth), frmMain&, const char*, int16_t>);
// loseHealth accepts neither a string nor a plain int as its cause, so a cause can only be given
// as one of the game's Cause values.
static_assert(!std::is_invocable_v<decltype(&frmMain::loseHealth), frmMain&, int, int16_t>);

TEST_F(HazardsTest, SecondLogSentenceGoesOnItsOwnLine) {
    game.loseHealth(Cause::Edge, 0);
    game.loseHealth(Cause::Oil, 0);
    // The second sentence is appended after "\r\n", with no separator before the first.
    EXPECT_EQ(levelLog(),
              "You lost 2 health, as a result of crashing into wall\r\n"
              "You lost 2 health, as a result of getting wiped out by your own oil trap!");
}

// 21 - 20 = 1, so the player survives, is sent to -10,-10, and the robot is sent to 10,10.
TEST_F(HazardsTest, CaughtWithTwentyOneHealthLeavesOne) {
    game.lngDifficulty = 2;
    game.lngHealth = 21;
    placeMover(1, 1, 4, 4);
    game.intPlayerX = 4;
    game.intPlayerY = 4;
    runUntil(10);
    game.checkCollisions();
    EXPECT_EQ(game.lngHealth, 1);
    EXPECT_EQ(fake.count("kbEnemy", "play"), 1u);
    EXPECT_EQ(game.intPlayerX, -10);
    EXPECT_EQ(game.intPlayerY, -10);
    EXPECT_EQ(mover(1).intX, 10);
    EXPECT_EQ(mover(1).intY, 10);
}

// ------------------------------------------------------------ the contact check

TEST_F(HazardsTest, ContactByKindAndNothingFromAFrozenRobot) {
    game.lngDifficulty = 2;
    runUntil(1000);
    struct Case { int16_t kind; const char* sound; int32_t lost; } cases[] = {
        {1, "kbEnemy", 20}, {2, "kbRocket", 10}, {3, "kbShot", 10},
    };
    for (const Case& c : cases) {
        game.arrMovers = {};
        game.lngHealth = 100;
        game.intPlayerX = 1;
        game.intPlayerY = 1;
        // The robot goes in slot 1 and rockets and shots in slot 5.
        placeMover(c.kind == 1 ? 1 : 5, c.kind, 1, 1);
        fake.clearLog();
        game.checkCollisions();
        EXPECT_EQ(fake.count(c.sound, "play"), 1u) << c.sound;
        EXPECT_EQ(game.lngHealth, 100 - c.lost) << c.sound;
    }

    game.arrMovers = {};
    game.lngHealth = 100;
    game.intPlayerX = 1;
    game.intPlayerY = 1;
    placeMover(1, 1, 1, 1);
    // The freeze includes its end time, so a robot frozen until now does no harm; one millisecond
    // later it catches the player for 20.
    mover(1).lngFrozenUntil = fake.nowMs();
    game.checkCollisions();
    EXPECT_EQ(game.lngHealth, 100) << "frozen until and including now";
    runUntil(fake.nowMs() + 1);
    game.checkCollisions();
    EXPECT_EQ(game.lngHealth, 80);
}

// Slots are checked in order: slot 3 hits and sends the player to -10,-10, so slot 4 at 2,2 misses
// and slot 5 at -10,-10 hits. 100 - 10 - 10 = 80.
TEST_F(HazardsTest, AHitMovesThePlayerBeforeLaterSlotsAreCompared) {
    game.lngDifficulty = 2;
    runUntil(10);
    game.intPlayerX = 2;
    game.intPlayerY = 2;
    placeMover(3, 3, 2, 2);
    placeMover(4, 3, 2, 2);
    placeMover(5, 3, -10, -10);
    game.checkCollisions();
    EXPECT_FALSE(mover(3).blnActive);
    EXPECT_TRUE(mover(4).blnActive) << "the player had already left the square";
    EXPECT_FALSE(mover(5).blnActive) << "a shot waiting at the start corner hits too";
    EXPECT_EQ(game.lngHealth, 80);
}

// ------------------------------------------------------------ the hazard zone

TEST_F(HazardsTest, ZonesKeepClearOfTheEdgesAndThePlayersBands) {
    // Radius ranges are 1 to 3, 2 to 4 and 3 to 5 by difficulty; the zone's edge may touch 10 but
    // must stay above -10, and the player must lie outside its band in both x and y.
    struct Case { int32_t difficulty; int low, high; } cases[] = {{1, 1, 3}, {2, 2, 4}, {3, 3, 5}};
    for (const Case& c : cases) {
        game.lngDifficulty = c.difficulty;
        for (int i = 0; i < 300; ++i) {
            game.intPlayerX = static_cast<int16_t>(game.randomBetween(-10, 10));
            game.intPlayerY = static_cast<int16_t>(game.randomBetween(-10, 10));
            game.arrBadEffects[BadItem::Hazard].sngExpiry = 0;
            game.createHazard();
            const TimedEffect& zone = game.arrBadEffects[BadItem::Hazard];
            const int cx = zone.intCentreX, cy = zone.intCentreY, r = zone.intRadius;
            ASSERT_TRUE(zone.blnActive);
            ASSERT_GE(r, c.low);
            ASSERT_LE(r, c.high);
            ASSERT_GT(cx - r, -10);
            ASSERT_LE(cx + r, 10);
            ASSERT_GT(cy - r, -10);
            ASSERT_LE(cy + r, 10);
            ASSERT_TRUE(game.intPlayerX < cx - r || game.intPlayerX > cx + r);
            ASSERT_TRUE(game.intPlayerY < cy - r || game.intPlayerY > cy + r);
        }
    }
}

// With the player at 0, radius 5 cannot fit: on the positive side it needs cx - 5 > 0 and cx + 5
// <= 10, and on the negative side cx + 5 < 0 and cx - 5 > -10, and neither pair has a solution.
TEST_F(HazardsTest, WithThePlayerInTheMiddleCrazyZonesHaveRadiusThreeOrFour) {
    game.lngDifficulty = 3;
    game.intPlayerX = 0;
    game.intPlayerY = 0;
    std::set<int> radii;
    for (int i = 0; i < 300; ++i) {
        game.createHazard();
        radii.insert(game.arrBadEffects[BadItem::Hazard].intRadius);
    }
    EXPECT_EQ(radii, (std::set<int>{3, 4}));
}

// The loop's minimum distance equals the radius, so it plays at full loudness anywhere inside the
// zone.
TEST_F(HazardsTest, TheZoneIsHeardAtItsCentreWithItsRadiusAsFullLoudness) {
    game.lngDifficulty = 2;
    game.createHazard();
    const TimedEffect& zone = game.arrBadEffects[BadItem::Hazard];
    EXPECT_TRUE(fake.playingNow("hazardLoop"));
    const auto* loop = fake.liveBuffers("hazardLoop").front();
    EXPECT_TRUE(loop->isLooping());
    EXPECT_EQ(loop->x(), zone.intCentreX);
    EXPECT_EQ(loop->y(), zone.intCentreY);
    EXPECT_EQ(loop->minDistance(), zone.intRadius);
}

// Created at 1000, the zone ends at 16000; a second zone at 6000 extends the old end to 16000 +
// 15000 = 31000; a zone after the first has ended starts from now, 40000 + 15000 = 55000.
TEST_F(HazardsTest, ASecondZoneMovesItAndAddsFifteenSecondsToTheOldEnd) {
    game.lngDifficulty = 2;
    runUntil(1000);
    game.createHazard();
    EXPECT_EQ(game.arrBadEffects[BadItem::Hazard].sngExpiry, 16000);
    runUntil(6000);
    game.createHazard();
    EXPECT_EQ(game.arrBadEffects[BadItem::Hazard].sngExpiry, 31000);

    // A zone created after the last one ended starts afresh.
    game.arrBadEffects[BadItem::Hazard].blnActive = false;
    runUntil(40000);
    game.createHazard();
    EXPECT_EQ(game.arrBadEffects[BadItem::Hazard].sngExpiry, 55000);
}

TEST_F(HazardsTest, TheZoneWarnsTwoSecondsBeforeItsEndThenGoes) {
    game.lngDifficulty = 1;
    game.createHazard();
    const double end = game.arrBadEffects[BadItem::Hazard].sngExpiry;
    // Ticking every millisecond up to 100 ms past the end catches the warning and the ending at
    // their exact times.
    while (fake.nowMs() < end + 100) {
        game.tickHazard();
        fake.advance(1);
    }
    const auto warns = fake.events("badWarn", "play");
    const auto ends = fake.events("badGone", "play");
    ASSERT_EQ(warns.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(warns[0].timeMs, static_cast<int64_t>(end) - 2000);
    EXPECT_EQ(ends[0].timeMs, static_cast<int64_t>(end));
    EXPECT_FALSE(game.arrBadEffects[BadItem::Hazard].blnActive);
    EXPECT_FALSE(fake.playingNow("hazardLoop"));
}

TEST_F(HazardsTest, StandingInTheZoneHurtsAndSendsThePlayerHome) {
    game.lngDifficulty = 2;
    TimedEffect& zone = game.arrBadEffects[BadItem::Hazard];
    zone.blnActive = true;
    zone.intCentreX = 4;
    zone.intCentreY = 4;
    zone.intRadius = 2;
    // The zone is the square from 2 to 6 on both axes: 6,6 and 2,5 are inside, while 7,4 and 4,1
    // are one step outside. A hit costs 15 on Normal.
    struct Case { int16_t x, y; bool hurts; } cases[] = {
        {4, 4, true}, {6, 6, true}, {2, 5, true}, {7, 4, false}, {4, 1, false},
    };
    for (const Case& c : cases) {
        game.lngHealth = 100;
        game.intPlayerX = c.x;
        game.intPlayerY = c.y;
        fake.clearLog();
        game.checkCollisions();
        EXPECT_EQ(game.lngHealth, c.hurts ? 85 : 100) << c.x << "," << c.y;
        EXPECT_EQ(fake.count("kbHazard", "play"), c.hurts ? 1u : 0u);
    }
}

// ------------------------------------------------------------ the end of the health

TEST_F(HazardsTest, QuittingThroughTheConfirmationLogsItAndEndsTheGame) {
    game.lngDifficulty = 2;
    game.lngHealth = -1;   // set by the exit confirmation before it reports the loss
    // The Escape cause logs its own sentence and then ends the game by throwing.
    EXPECT_THROW(game.loseHealth(Cause::Escape, 0), GameEnded);
    EXPECT_EQ(levelLog(), "You lost all of your remaining health by pressing escape");
    EXPECT_EQ(fake.count("sayGameOver", "play"), 1u);
}

TEST_F(HazardsTest, CaughtWithTwentyHealthEndsTheGame) {
    game.lngDifficulty = 1;
    // Easy's robot also costs 20, leaving exactly 0, which ends the game.
    game.lngHealth = 20;
    placeMover(1, 1, 0, 0);
    placePlayer(0, 0);
    runUntil(10);
    EXPECT_THROW(game.checkCollisions(), GameEnded);
    EXPECT_EQ(game.lngHealth, 0);
}

// The zone at -9,-9 with radius 1 covers the start corner, where the robot also stands, so only
// invisibility keeps health and the hit count unchanged through 2 s of play.
TEST_F(HazardsTest, AnInvisiblePlayerCannotBeCaughtNorHurtByTheZone) {
    startGameDirect(2);
    game.arrGoodEffects[GoodItem::Invisibility].blnActive = true;
    game.arrGoodEffects[GoodItem::Invisibility].sngExpiry = 1e12;
    TimedEffect& zone = game.arrBadEffects[BadItem::Hazard];
    zone.blnActive = true;
    zone.sngExpiry = 1e12;
    zone.intCentreX = -9;
    zone.intCentreY = -9;
    zone.intRadius = 1;
    game.arrMovers[1].intX = -10;
    game.arrMovers[1].intY = -10;
    playFor(2000);
    EXPECT_EQ(game.lngHealth, 100);
    EXPECT_EQ(game.lngHitsTaken, 0);
}

}  // namespace
