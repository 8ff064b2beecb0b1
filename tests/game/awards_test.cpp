// The awards for a beaten level: every time-bonus tier boundary, the good-item reward, the
// health bonus, and a long game that keeps replaying level 200.
#include "support/game_fixture.h"

#include <vector>

namespace {

struct AwardsTest : cbtest::GameFixture {
    AwardsTest() {
        startGameDirect(1);
        freezeMovers();
        // Moves the clock on by 200000 ms, the longest time any case below says its level took, so
        // a level start set that far back is still a time the clock has reached.
        fake.advance(200000);   // room for levels that began long ago
        fake.clearLog();
    }

    // The level began elapsedMs ago and has just been beaten: the log has moved on.
    void beatLevelAfter(double elapsedMs) {
        // The award reads the elapsed time as now minus this start. For example, 3500 puts the
        // start 3500 ms behind the fake clock.
        game.sngLevelStart = static_cast<double>(fake.nowMs()) - elapsedMs;
        // Element 0 holds the log's position. At 2, entry 1 is the level just beaten and entry 2
        // the one that follows, which is why both are cleared and why entry 2 is checked to stay
        // empty.
        game.arrLevelLog[0].lngLevel = 2;
        game.arrLevelLog[1].strText.clear();
        game.arrLevelLog[2].strText.clear();
        // Score and speech count start from zero, so each case sees only what this one award
        // added.
        game.lngScore = 0;
        game.intSpeechCount = 0;
    }

    // Splits the beaten level's text at each CRLF. Because the loop runs while from is at most the
    // size, "" gives one empty line, and a trailing CRLF gives a final empty line.
    std::vector<std::string> beatenLevelLog() {
        std::vector<std::string> lines;
        const std::string& text = game.arrLevelLog[1].strText;
        size_t from = 0;
        while (from <= text.size()) {
            size_t end = text.find("\r\n", from);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(from, end - from));
            from = end + 2;
        }
        return lines;
    }

    std::vector<std::string> queuedSpeech() {
        // The speech queue starts at index 1. This returns entries 1 to intSpeechCount, or nothing
        // when the count is 0.
        return {game.arrSpeechQueue.begin() + 1, game.arrSpeechQueue.begin() + 1 + game.intSpeechCount};
    }

    // Seeds the generator so that the health-bonus draw gives r.
    void seedForHealthDraw(int32_t r) {
        // Tries seeds 1, 2, 3 and so on until a draw of 1 to 3 gives r. It then seeds again with
        // the same value, so the award's draw repeats that result. This never returns if no seed
        // yields r.
        for (uint32_t seed = 1;; ++seed) {
            game.seedRandom(seed);
            if (game.randomBetween(1, 3) != r) continue;
            game.seedRandom(seed);
            return;
        }
    }
};

// The sentence rounds to whole seconds (2500 ms reads 2, 3500 ms reads 4), but the tier is chosen
// on milliseconds. So 20001 ms reads as 20 seconds yet falls to the super tier, and 119997 ms
// still earns 2 points while 119999 ms earns none. In the doubled cases the tier is the one half
// their time would reach: 130000 ms lands in crazy, as 65000 ms would.
TEST_F(AwardsTest, TimeBonusTierBoundaries) {
    struct Case {
        double elapsedMs;
        bool doubled;
        int32_t points;
        const char* sentence;
        const char* announcement;   // null: none
    };
    const Case cases[] = {
        {3500, false, 300000, "You beat the level in 4 seconds, and received an ultimate time bonus!", "timeBonus1"},
        {2500, false, 300000, "You beat the level in 2 seconds, and received an ultimate time bonus!", "timeBonus1"},
        {20000, false, 300000, "You beat the level in 20 seconds, and received an ultimate time bonus!", "timeBonus1"},
        {20001, false, 100000, "You beat the level in 20 seconds, and received a super time bonus!", "timeBonus2"},
        {40000, false, 100000, "You beat the level in 40 seconds, and received a super time bonus!", "timeBonus2"},
        {40001, false, 60000, "You beat the level in 40 seconds, and received a crazy time bonus!", "timeBonus3"},
        {70000, false, 60000, "You beat the level in 70 seconds, and received a crazy time bonus!", "timeBonus3"},
        {70001, false, 25000, "You beat the level in 70 seconds, and received a normal time bonus!", "timeBonus4"},
        {100000, false, 10000, "You beat the level in 100 seconds, and received a normal time bonus!", "timeBonus4"},
        {119997, false, 2, "You beat the level in 120 seconds, and received a normal time bonus!", "timeBonus4"},
        {119999, false, 0, "You beat the level in 120 seconds, and received a normal time bonus!", "timeBonus4"},
        {120001, false, 0, "You took 120 seconds to beat the level, so received no time bonus", nullptr},
        {130000, false, 0, "You took 130 seconds to beat the level, so received no time bonus", nullptr},
        {130000, true, 60000, "You beat the level in 130 seconds, and received a crazy time bonus!", "timeBonus3"},
        {40000, true, 300000, "You beat the level in 40 seconds, and received an ultimate time bonus!", "timeBonus1"},
        {200000, true, 20000, "You beat the level in 200 seconds, and received a normal time bonus!", "timeBonus4"},
    };
    game.lngHitsTaken = 1;   // no health bonus: nothing drawn
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsedMs << " ms" << (c.doubled ? ", doubled" : ""));
        game.arrCheats[frmMain::cheatDoubleTime].blnActive = c.doubled;
        // Set again on every case because the award resets the hit count to 0.
        game.lngHitsTaken = 1;
        beatLevelAfter(c.elapsedMs);
        game.awardLevel();
        EXPECT_EQ(game.lngScore, c.points);
        EXPECT_EQ(beatenLevelLog().front(), c.sentence);
        EXPECT_EQ(queuedSpeech(), c.announcement ? std::vector<std::string>{c.announcement}
                                                 : std::vector<std::string>{});
        // The new level's entry gets no text from the award.
        EXPECT_EQ(game.arrLevelLog[2].strText, "");
    }
}

TEST_F(AwardsTest, StolenTimePushesTheLevelOutOfItsTier) {
    game.lngHitsTaken = 1;
    beatLevelAfter(15000);
    // Stolen time counts as elapsed: 15000 ms is reported as 45 seconds, which moves the level
    // from ultimate to the crazy tier.
    game.stealTime();
    game.awardLevel();
    EXPECT_EQ(game.lngScore, 60000);
    EXPECT_EQ(beatenLevelLog().front(), "You beat the level in 45 seconds, and received a crazy time bonus!");
}

TEST_F(AwardsTest, GoodItemRewardTable) {
    struct Case {
        int32_t items, points;
        const char* sentence;
    };
    // Three and four items pay the same, five and six the same, and from seven items up the reward
    // stays at 150000.
    const Case cases[] = {
        {0, 0, "You collected absolutely no good powerups"},
        {1, 3000, "You collected 1 good items, and were rewarded 3000 points!"},
        {2, 10000, "You collected 2 good items, and were rewarded 10000 points!"},
        {3, 50000, "You collected 3 good items, and were rewarded 50000 points!"},
        {4, 50000, "You collected 4 good items, and were rewarded 50000 points!"},
        {5, 100000, "You collected 5 good items, and were rewarded 100000 points!"},
        {6, 100000, "You collected 6 good items, and were rewarded 100000 points!"},
        {7, 150000, "You collected 7 good items, and were rewarded 150000 points!"},
        {25, 150000, "You collected 25 good items, and were rewarded 150000 points!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        game.lngHitsTaken = 1;
        beatLevelAfter(130000);   // no time bonus
        game.lngGoodItemsThisLevel = c.items;
        game.awardLevel();
        EXPECT_EQ(game.lngScore, c.points);
        // Checked first so that indexing the second line below is in range.
        ASSERT_GE(beatenLevelLog().size(), 2u);
        EXPECT_EQ(beatenLevelLog()[1], c.sentence);
        // The award clears the item counter once it has paid.
        EXPECT_EQ(game.lngGoodItemsThisLevel, 0);
    }
}

TEST_F(AwardsTest, HealthBonusDrawOnlyWithoutLostHealth) {
    // Health lost on the level: no draw, but the counter is reset.
    game.lngHitsTaken = 2;
    beatLevelAfter(130000);
    // A copy of the generator, compared after the award. Any draw would change its state, so
    // equality shows that nothing was drawn.
    const std::mt19937 before = game.rng;
    game.awardLevel();
    EXPECT_EQ(game.rng, before);
    EXPECT_EQ(game.lngHitsTaken, 0);
    // Only the time and item lines are written; there is no health line.
    EXPECT_EQ(beatenLevelLog().size(), 2u);

    struct Case {
        int32_t r;
        bool codeOn;
        int32_t hitsTaken;
        int32_t health;
        int16_t normalDelay;
        std::vector<std::string> speech;
        const char* sentence;   // null: none
    };
    // r = 1 adds 30 health, r = 2 cuts the step delay from 130 to 125, and r = 3 gives nothing.
    // The last case shows that with the code on, the draw still happens after four hits.
    const Case cases[] = {
        {1, false, 0, 130, 130, {"userHealth"}, "You were awarded a health increase of 30 as a health bonus"},
        {2, false, 0, 100, 125, {"permaspeed"}, "You were awarded a permanent speed increase as a health bonus"},
        {3, false, 0, 100, 130, {}, nullptr},
        {1, true, 4, 130, 130, {"userHealth"}, "You were awarded a health increase of 30 as a health bonus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "r = " << c.r << (c.codeOn ? " with the code" : ""));
        game.arrCheats[frmMain::cheatHealthBonus].blnActive = c.codeOn;
        game.lngHealth = 100;
        game.intNormalStepDelay = 130;
        game.intPlayerStepDelay = 130;
        game.lngHitsTaken = c.hitsTaken;
        beatLevelAfter(130000);
        // Seeded after the level is set up, right before the award, so the award's draw is the one
        // that gives r.
        seedForHealthDraw(c.r);
        game.awardLevel();
        EXPECT_EQ(game.lngHealth, c.health);
        EXPECT_EQ(game.intNormalStepDelay, c.normalDelay);
        EXPECT_EQ(game.intPlayerStepDelay, c.normalDelay);   // the new pace applies at once
        EXPECT_EQ(queuedSpeech(), c.speech);
        EXPECT_EQ(beatenLevelLog().size(), c.sentence ? 3u : 2u);
        if (c.sentence) EXPECT_EQ(beatenLevelLog()[2], c.sentence);
        EXPECT_EQ(game.lngHitsTaken, 0);
    }
}

TEST_F(AwardsTest, PermanentSpeedIncreasesStopAtSixty) {
    // From 62 the cut stops at 60, and from 60 nothing changes.
    for (int16_t from : {62, 60}) {
        game.intNormalStepDelay = from;
        game.lngHitsTaken = 0;
        beatLevelAfter(130000);
        seedForHealthDraw(2);
        game.awardLevel();
        EXPECT_EQ(game.intNormalStepDelay, 60);
    }
    // With a speed-up running, the player's pace stays until the speed-up ends at the new pace.
    game.intNormalStepDelay = 100;
    game.intPlayerStepDelay = 100;
    // While the speed-up runs, the award lowers only the normal pace, from 100 to 95. The player
    // stays at the speed-up's 70 until tickGoodEffects, 15000 ms later, ends it at 95.
    game.startPlayerSpeedup();
    beatLevelAfter(130000);
    seedForHealthDraw(2);
    game.awardLevel();
    EXPECT_EQ(game.intPlayerStepDelay, 70);
    fake.advance(15000);
    game.tickGoodEffects();
    EXPECT_EQ(game.intPlayerStepDelay, 95);
}

// A long game replays level 200 far more often than the level log has entries.
TEST_F(AwardsTest, ReplayingLevelTwoHundredKeepsTheLevelLogInBounds) {
    clearCoins();
    game.lngLevel = 199;
    // Moves from 199 to 200, the level this test then beats over and over.
    game.changeLevel(true, false);
    ASSERT_EQ(game.lngLevel, 200);
    for (int replay = 0; replay < 450; ++replay) {
        // The player walks onto every coin of the level (and onto any a coin spawn adds);
        // the last one beats it and the level starts again.
        ASSERT_EQ(game.intCoinsNeeded, 35);
        const double started = game.sngLevelStart;
        // Each replay is beaten 30 seconds after it starts; this sentence is checked at the end.
        fake.advance(30000);
        // The level start changes only when the last coin is taken and the level begins again. The
        // coin list is read again on each pass to pick up coins that appeared meanwhile.
        while (game.sngLevelStart == started) {
            std::vector<std::pair<int16_t, int16_t>> coins;
            for (int16_t i = 1; i <= 50; ++i)
                if (game.arrCoins[i].blnActive) coins.emplace_back(game.arrCoins[i].intX, game.arrCoins[i].intY);
            ASSERT_FALSE(coins.empty());
            for (auto [x, y] : coins) {
                // Once the level has restarted, the coins gathered earlier belong to the old
                // round, so walking stops.
                if (game.sngLevelStart != started) break;
                placePlayer(x, y);
                game.checkCoinPickup();
            }
        }
        ASSERT_EQ(game.lngLevel, 200);
        // The log position has to stay within 1 to 200 on all 450 replays.
        ASSERT_GE(game.arrLevelLog[0].lngLevel, 1);
        ASSERT_LE(game.arrLevelLog[0].lngLevel, 200);
    }
    // The current entry and the one before it are both level 200, and the earlier one holds the
    // 30-second sentence.
    const int32_t index = game.arrLevelLog[0].lngLevel;
    EXPECT_EQ(game.arrLevelLog[index].lngLevel, 200);
    EXPECT_EQ(game.arrLevelLog[index - 1].lngLevel, 200);
    EXPECT_NE(game.arrLevelLog[index - 1].strText.find("You beat the level in 30 seconds"), std::string::npos);
    EXPECT_EQ(game.intCoinsCollected, 0);
}

}  // namespace
