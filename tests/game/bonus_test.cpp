// Bonus rounds: the coin shower and the mine field after a level ending in 5, their points,
// sentences and power surge, and the level that always follows them.
#include "support/game_fixture.h"

#include <regex>

namespace {

struct BonusTest : cbtest::GameFixture {
    static constexpr int32_t kCoinShower = 1, kMineField = 2;

    // Level 5 of a game at this difficulty, about to be beaten.
    void reachLevelFive(int32_t difficulty) {
        startGameDirect(difficulty);
        freezeMovers();
        clearCoins();
        game.lngLevel = 5;
        game.lngHitsTaken = 1;   // no health bonus, so the round is the next draw
        game.arrLevelLog[1].lngLevel = 5;
        fake.clearLog();
    }

    // Seeds the generator so that the level change picks this round.
    void seedForRound(int32_t round) {
        for (uint32_t seed = 1;; ++seed) {
            game.seedRandom(seed);
            if (game.randomBetween(1, 2) != round) continue;
            game.seedRandom(seed);
            return;
        }
    }

    // Beats level 5, which plays its bonus round to the end and starts level 6.
    void beatLevelFive(int32_t round) {
        seedForRound(round);
        game.sngLevelStart = static_cast<double>(fake.nowMs()) - 130000;   // no time bonus
        runGuarded([this] { game.changeLevel(true, false); });
    }

    // Once the round has started, the player walks onto the first `count` coins.
    void gatherCoinsAfterStart(int count) {
        fake.at(fake.nowMs() + 3000, [this, count] {
            int taken = 0;
            for (int16_t i = 1; i <= 50 && taken < count; ++i) {
                if (!game.arrCoins[i].blnActive) continue;
                placePlayer(game.arrCoins[i].intX, game.arrCoins[i].intY);
                game.checkCoinPickup();
                ++taken;
            }
        });
    }

    const LevelLogEntry& roundEntry() { return game.arrLevelLog[2]; }
};

TEST_F(BonusTest, CoinShowerOnCrazyWithEveryCoinGathered) {
    reachLevelFive(3);
    gatherCoinsAfterStart(30);
    const int64_t start = fake.nowMs();
    beatLevelFive(kCoinShower);

    EXPECT_EQ(fake.count("beatLevel", "play"), 2u);   // level 5, then the end of the round
    EXPECT_EQ(fake.count("collectInfo", "play"), 1u);
    EXPECT_EQ(fake.count("itemPowerSurge", "play"), 1u);
    EXPECT_LT(fake.nowMs() - start, 20000);           // over as soon as every coin is in
    EXPECT_EQ(game.lngPowerSurgeMs, 10000);
    EXPECT_EQ(roundEntry().lngLevel, -1);
    EXPECT_EQ(roundEntry().strText, "You collected 30 coins, obtained 150000 points, and got an item power surge!");
    // Level 5's own awards, once; the round adds none.
    EXPECT_NE(game.arrLevelLog[1].strText.find("You took 130 seconds"), std::string::npos);
    EXPECT_EQ(game.arrLevelLog[3].lngLevel, 6);
    EXPECT_EQ(game.arrLevelLog[3].strText, "");
    EXPECT_EQ(game.lngLevel, 6);
    EXPECT_FALSE(game.blnBonusRound);
    EXPECT_EQ(game.intCoinsNeeded, 20);

    // Every later speed-up lasts ten seconds longer.
    game.startPlayerSpeedup();
    EXPECT_EQ(game.arrGoodEffects[GoodItem::Speedup].sngExpiry - static_cast<double>(fake.nowMs()), 25000);
}

TEST_F(BonusTest, CoinShowerTimesOutWithTwelveOfFifteen) {
    reachLevelFive(2);
    gatherCoinsAfterStart(12);
    const int32_t scoreBefore = game.lngScore;
    beatLevelFive(kCoinShower);

    EXPECT_EQ(roundEntry().strText, "You collected 12 coins and obtained 50000 points");
    EXPECT_EQ(game.lngScore - scoreBefore, 50000);
    EXPECT_EQ(fake.count("itemPowerSurge", "play"), 0u);
    EXPECT_EQ(game.lngPowerSurgeMs, 0);
    EXPECT_EQ(game.lngLevel, 6);
}

TEST_F(BonusTest, MineFieldSurvivedOnEasy) {
    reachLevelFive(1);
    // Every blast out of range: the player survives the round.
    fake.at(fake.nowMs() + 10, [this] { game.intBlastRange = -1; });
    const int32_t scoreBefore = game.lngScore;
    beatLevelFive(kMineField);

    // Easy: waves of 7, 8, 9 and 10 bombs, one every five seconds from the first second
    // of play, which starts once the explanation is over.
    EXPECT_EQ(fake.count("tick", "loop"), 34u);
    const auto ticks = fake.events("tick", "loop");
    ASSERT_FALSE(ticks.empty());
    EXPECT_GT(ticks.front().timeMs - game.lngBonusStart, 1000);
    EXPECT_LE(ticks.front().timeMs - game.lngBonusStart, 1100);
    EXPECT_GT(game.lngBombsAvoided, 0);
    const int32_t points = 300000 + 150 * game.lngBombsAvoided;
    EXPECT_EQ(game.lngScore - scoreBefore, points);
    EXPECT_EQ(roundEntry().lngLevel, -2);
    EXPECT_EQ(roundEntry().strText, "You avoided " + std::to_string(game.lngBombsAvoided) +
                                        " bombs, and did not get blown up! You received a cool " +
                                        std::to_string(points) + " points");
    EXPECT_EQ(game.lngHealth, 100);
    EXPECT_EQ(game.lngLevel, 6);
    EXPECT_TRUE(game.arrMovers[1].blnActive);   // the robot is back
}

TEST_F(BonusTest, MineFieldPausedForAMinuteKeepsItsWaves) {
    reachLevelFive(1);
    fake.at(fake.nowMs() + 10, [this] { game.intBlastRange = -1; });
    const int64_t t = fake.nowMs();
    fake.tapKey(t + 5000, "P");
    fake.tapKey(t + 65000, "P");
    beatLevelFive(kMineField);
    // Still four waves of 7, 8, 9 and 10 bombs: the minute of pause counts for nothing.
    EXPECT_EQ(fake.count("tick", "rewind"), 34u);
    EXPECT_GT(fake.nowMs() - t, 80000);
    EXPECT_EQ(game.lngLevel, 6);
}

TEST_F(BonusTest, MineFieldEndsAtTheFirstBlastInRangeWithoutHarm) {
    reachLevelFive(2);
    fake.at(fake.nowMs() + 10, [this] { game.intBlastRange = 30; });
    const int32_t scoreBefore = game.lngScore;
    const int64_t start = fake.nowMs();
    beatLevelFive(kMineField);

    EXPECT_TRUE(game.blnBlasted);
    EXPECT_LT(fake.nowMs() - start, 20000);
    const int32_t points = game.lngScore - scoreBefore;
    EXPECT_EQ(points, 150 * game.lngBombsAvoided);
    EXPECT_EQ(roundEntry().strText, "You avoided " + std::to_string(game.lngBombsAvoided) +
                                        " bombs before getting blasted, and obtained " + std::to_string(points) +
                                        " points");
    EXPECT_EQ(game.lngHealth, 100);
    EXPECT_EQ(game.lngHitsTaken, 0);
    EXPECT_EQ(game.lngLevel, 6);
}

TEST_F(BonusTest, InPlayTheLastCoinOfLevelFiveLeadsToABonusRoundThenLevelSix) {
    reachLevelFive(1);
    placeCoin(1, -9, -10);
    game.intCoinsNeeded = 1;
    game.lngCoinQuota = 1;
    game.intCoinsCollected = 0;
    fake.tapKey(fake.nowMs() + 10, "Right");
    EXPECT_TRUE(playUntilTrue([this] { return game.lngLevel == 6; }, 60000));
    EXPECT_EQ(fake.count("collectInfo", "play") + fake.count("avoidInfo", "play"), 1u);
    EXPECT_EQ(fake.count("backgroundBonus", "loop"), 1u);
    EXPECT_FALSE(game.blnBonusRound);
    EXPECT_LT(game.arrLevelLog[2].lngLevel, 0);   // the round's own entry
    EXPECT_EQ(game.arrLevelLog[3].lngLevel, 6);
}

TEST_F(BonusTest, WavesGrowByDifficulty) {
    startGameDirect(1);
    struct Case {
        int32_t difficulty, wave, low, high;
    };
    const Case cases[] = {{1, 1, 7, 7}, {1, 4, 10, 10}, {2, 1, 9, 10}, {2, 3, 12, 13}, {3, 1, 10, 12}, {3, 5, 18, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << ", wave " << c.wave);
        game.lngDifficulty = c.difficulty;
        for (int i = 0; i < 20; ++i) {
            game.clearField();
            game.bombWave(c.wave);
            EXPECT_GE(game.lngBombsOnBoard, c.low);
            EXPECT_LE(game.lngBombsOnBoard, c.high);
        }
    }
}

TEST_F(BonusTest, TwoBonusRoundsNeverFollowEachOther) {
    reachLevelFive(1);
    // The bonus-round code typed during the round marks the level after it.
    fake.at(fake.nowMs() + 3000, [this] {
        for (char c : std::string("HI37HI")) game.typeCheatKey(c);
    });
    beatLevelFive(kCoinShower);
    EXPECT_EQ(fake.count("collectInfo", "play") + fake.count("avoidInfo", "play"), 1u);
    EXPECT_EQ(game.lngLevel, 6);
    EXPECT_FALSE(game.blnBonusRound);
    EXPECT_FALSE(game.arrBonusAfter[5]);
    EXPECT_TRUE(game.arrBonusAfter[6]);
    EXPECT_EQ(game.lngCheatsUsed, 1);
}

}  // namespace
