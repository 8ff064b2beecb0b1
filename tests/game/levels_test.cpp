// Levels: coins by level, the experiment timer, beating, dropping and ending a level early,
// level 200, bonus rounds and the level log.
#include "support/game_fixture.h"

#include <algorithm>
#include <functional>

namespace {

// Every test here starts from a game begun at difficulty 2, with freezeMovers called after it.
// Tests that need another difficulty set lngDifficulty themselves before calling startLevel.
struct LevelsTest : cbtest::GameFixture {
    void SetUp() override {
        startGameDirect(2);
        freezeMovers();
    }

    // Counting starts at index 1, so slot 0 of arrCoins is never counted and coin slots are
    // numbered from 1.
    int activeCoins() const {
        return static_cast<int>(std::count_if(game.arrCoins.begin() + 1, game.arrCoins.end(),
                                              [](const CoinSlot& c) { return c.blnActive; }));
    }

    // arrLevelLog[0].lngLevel holds the index of the newest entry, and back counts entries before
    // it. For example, with index 7, logEntry(1) reads entry 6. back must not exceed that index.
    const LevelLogEntry& logEntry(int back = 0) const {
        return game.arrLevelLog[game.arrLevelLog[0].lngLevel - back];
    }

    // The newest log entry's level is kept equal to lngLevel because tests compare
    // logEntry().lngLevel with the level the game moves to next.
    void setLevel(int32_t level) {
        game.lngLevel = level;
        game.arrLevelLog[game.arrLevelLog[0].lngLevel].lngLevel = level;
    }

    // Leaves `left` of the level's own coins on the field, far from the player.
    void leaveCoins(int left) {
        clearCoins();
        for (int i = 1; i <= left; ++i) placeCoin(static_cast<int16_t>(i), static_cast<int16_t>(i), 5);
        // Collected is set so that exactly `left` coins of the quota remain. For example, a quota
        // of 20 and left = 3 gives 17 collected.
        game.intCoinsCollected = static_cast<int16_t>(game.lngCoinQuota - left);
    }

    // Level `level` with one coin to go, lying just right of the player.
    void oneCoinToGo(int32_t level) {
        setLevel(level);
        // leaveCoins(0) marks the whole quota as collected. The coin placed next is one past it,
        // and intCoinsNeeded is raised by one to match.
        leaveCoins(0);
        placeCoin(1, -9, -10);
        placePlayer(-10, -10);
        game.intCoinsNeeded = static_cast<int16_t>(game.intCoinsCollected + 1);
        // A last step far in the past means the step delay has already elapsed, so the next
        // movePlayer moves at once.
        game.sngPlayerLastStep = -1000;
    }

    // A log text counts as carrying awards if it holds either phrase. Tests use this both to
    // require awards and to require their absence.
    static bool hasAwardLines(const std::string& text) {
        return text.find("to beat the level") != std::string::npos ||
               text.find("You beat the level in") != std::string::npos;
    }
};

// Coins per level are 20 for levels 1–8, 30 for 9–18 and 35 from 19 up to 200. They are the same
// on every difficulty, while intBlastRange equals the difficulty number.
TEST_F(LevelsTest, CoinsOnALevelDependOnTheLevelOnly) {
    struct Case {
        int32_t level;
        int expected;
    };
    for (int32_t difficulty = 1; difficulty <= 3; ++difficulty) {
        for (const Case c : {Case{1, 20}, Case{8, 20}, Case{9, 30}, Case{18, 30}, Case{19, 35},
                             Case{200, 35}}) {
            SCOPED_TRACE(testing::Message() << "difficulty " << difficulty << " level " << c.level);
            clearCoins();
            game.lngDifficulty = difficulty;
            game.lngLevel = c.level;
            placePlayer(-10, -10);  // no coin is ever drawn on the column x = -10
            game.startLevel();
            EXPECT_EQ(activeCoins(), c.expected);
            EXPECT_EQ(game.intCoinsNeeded, c.expected);
            EXPECT_EQ(game.lngCoinQuota, c.expected);
            EXPECT_EQ(game.intBlastRange, difficulty);
        }
    }
}

// Level 45 is announced as "sayLevel", "40", "5": the tens and units are spoken as separate
// recordings. The speech queue is read from index 1.
TEST_F(LevelsTest, TheLevelStartAnnouncesTheLevel) {
    game.stopSpeech();
    game.lngLevel = 45;
    clearCoins();
    game.startLevel();
    ASSERT_GE(game.intSpeechCount, 3);
    EXPECT_EQ(game.arrSpeechQueue[1], "sayLevel");
    EXPECT_EQ(game.arrSpeechQueue[2], "40");
    EXPECT_EQ(game.arrSpeechQueue[3], "5");
    EXPECT_EQ(game.strMode, Mode::Game);
}

// At difficulty 2, levels 3 and 6 arm the timer; at difficulty 3, level 9 does; at difficulty 1,
// levels 4 and 8 do. An armed timer's delay lies between 40000 and 120000 ms.
TEST_F(LevelsTest, TheExperimentTimerIsArmedOnlyOnExperimentLevels) {
    struct Case {
        int32_t difficulty;
        int32_t level;
        bool armed;
    };
    for (const Case c : {Case{2, 1, false}, Case{2, 2, false}, Case{2, 3, true}, Case{2, 4, false},
                         Case{2, 6, true}, Case{3, 9, true}, Case{3, 10, false}, Case{1, 3, false},
                         Case{1, 4, true}, Case{1, 5, false}, Case{1, 8, true}}) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " level " << c.level);
        clearCoins();
        game.lngDifficulty = c.difficulty;
        game.lngLevel = c.level;
        game.startLevel();
        EXPECT_EQ(game.blnExperimentArmed, c.armed);
        if (c.armed) {
            EXPECT_GE(game.lngExperimentDelay, 40000);
            EXPECT_LE(game.lngExperimentDelay, 120000);
        }
    }
    // Never while a piece of an earlier experiment still lies on the field.
    game.arrBoardItems[3].blnActive = true;
    game.arrBoardItems[3].intKind = 10;
    clearCoins();
    game.lngDifficulty = 2;
    game.lngLevel = 6;
    game.startLevel();
    EXPECT_FALSE(game.blnExperimentArmed);
    EXPECT_TRUE(game.blnNoExperiment);
}

TEST_F(LevelsTest, TheExperimentFiresWhenItsDelayHasPassed) {
    clearCoins();
    game.lngLevel = 3;
    game.startLevel();
    freezeMovers();
    // The timer is armed by hand with a 500 ms delay starting now. At 400 ms no pieces exist yet;
    // by 600 ms pieces are on the board and the timer is disarmed.
    game.blnExperimentArmed = true;
    game.lngExperimentDelay = 500;
    game.lngExperimentStart = fake.nowMs();
    playFor(400);
    EXPECT_EQ(game.lngPiecesOnBoard, 0);
    playFor(200);
    EXPECT_GT(game.lngPiecesOnBoard, 0);
    EXPECT_FALSE(game.blnExperimentArmed);
}

TEST_F(LevelsTest, ACoinLandingUnderThePlayerIsTakenAtOnce) {
    placePlayer(0, 0);
    bool found = false;
    // Seeds 1–499 are tried until startLevel drops a coin on the player's cell (0, 0). That coin
    // is taken immediately, which leaves 19 of the 20 active and plays "getCoin".
    for (uint32_t seed = 1; seed < 500 && !found; ++seed) {
        clearCoins();
        game.seedRandom(seed);
        game.startLevel();
        found = game.intCoinsCollected == 1;
    }
    ASSERT_TRUE(found);
    EXPECT_FALSE(game.coinAt(0, 0));
    EXPECT_EQ(activeCoins(), 19);
    EXPECT_GE(fake.count("getCoin", "play"), 1u);
}

TEST_F(LevelsTest, EndingALevelEarly) {
    game.lngLevel = 4;
    game.stopSpeech();

    // endLevelEarly is refused with 3 coins left and in a bonus round. With 2 left it advances
    // from level 4 to 5, logs the "copped out" line, keeps the score unchanged and plays
    // "beatLevel" once.
    leaveCoins(3);  // too many left: nothing happens
    game.endLevelEarly();
    EXPECT_EQ(game.lngLevel, 4);
    EXPECT_EQ(activeCoins(), 3);

    game.blnBonusRound = true;  // nothing in a bonus round either
    leaveCoins(1);
    game.endLevelEarly();
    EXPECT_EQ(game.lngLevel, 4);
    game.blnBonusRound = false;

    leaveCoins(2);  // two left: the level ends, without awards
    const int32_t score = game.lngScore;
    game.endLevelEarly();
    EXPECT_EQ(game.lngLevel, 5);
    // After the level change a new entry for level 5 is appended, so the ended level is one entry
    // back.
    const LevelLogEntry& ended = logEntry(1);
    EXPECT_EQ(ended.strText, "You copped out and beat the level with 2 coins remaining.");
    EXPECT_EQ(logEntry().lngLevel, 5);
    EXPECT_EQ(game.lngScore, score);
    EXPECT_EQ(fake.count("beatLevel", "play"), 1u);
}

TEST_F(LevelsTest, EndingEarlyWithTheQuotaReachedGivesTheAwards) {
    // A coin-spawn item added two coins; the level's own 20 are collected.
    leaveCoins(2);
    game.intCoinsCollected = static_cast<int16_t>(game.lngCoinQuota);
    game.intCoinsNeeded = static_cast<int16_t>(game.lngCoinQuota + 2);
    game.endLevelEarly();
    EXPECT_EQ(game.lngLevel, 2);
    EXPECT_TRUE(hasAwardLines(logEntry(1).strText)) << logEntry(1).strText;
    EXPECT_EQ(logEntry(1).strText.find("copped out"), std::string::npos);
}

TEST_F(LevelsTest, BeatingLevel200PlaysItAgain) {
    // Beating level 200 replays it: 35 fresh coins, collected reset to 0, and a new log entry for
    // 200 after the old one.
    oneCoinToGo(200);
    game.movePlayer("right");
    EXPECT_EQ(game.lngLevel, 200);
    EXPECT_EQ(game.intCoinsCollected, 0);
    EXPECT_EQ(activeCoins(), 35);
    EXPECT_EQ(logEntry().lngLevel, 200);
    EXPECT_EQ(logEntry(1).lngLevel, 200);
}

TEST_F(LevelsTest, DroppingALevel) {
    game.lngLevel = 4;
    clearCoins();
    // changeLevel(false, false) drops one level. Level 3 falls in the 20-coin range, and only
    // "dropLevel" plays.
    game.changeLevel(false, false);
    EXPECT_EQ(game.lngLevel, 3);
    EXPECT_EQ(fake.count("dropLevel", "play"), 1u);
    EXPECT_EQ(fake.count("beatLevel", "play"), 0u);
    EXPECT_EQ(activeCoins(), 20);
    EXPECT_EQ(logEntry().lngLevel, 3);
}

TEST_F(LevelsTest, BeatingLevel5RunsABonusRoundThenLevel6WithoutSecondAwards) {
    oneCoinToGo(5);
    const int32_t firstEntry = game.arrLevelLog[0].lngLevel;
    // The bonus round runs its own loop inside this step and returns when it is over.
    runGuarded([&] { game.movePlayer("right"); });
    EXPECT_EQ(game.lngLevel, 6);
    EXPECT_FALSE(game.blnBonusRound);
    EXPECT_FALSE(game.arrBonusAfter[5]);
    EXPECT_EQ(fake.count("beatLevel", "play"), 2u);  // the level, then the round

    // Beating level 5 adds two log entries: level 5 with awards, then the round under a negative
    // id (-1 or -2) without awards. The entry for level 6 follows. arrBonusAfter[5] is cleared
    // afterwards.
    ASSERT_EQ(game.arrLevelLog[0].lngLevel, firstEntry + 2);
    EXPECT_EQ(game.arrLevelLog[firstEntry].lngLevel, 5);
    EXPECT_TRUE(hasAwardLines(game.arrLevelLog[firstEntry].strText));
    const int32_t round = game.arrLevelLog[firstEntry + 1].lngLevel;
    EXPECT_TRUE(round == -1 || round == -2) << round;
    EXPECT_FALSE(hasAwardLines(game.arrLevelLog[firstEntry + 1].strText));
    EXPECT_EQ(game.arrLevelLog[firstEntry + 2].lngLevel, 6);
}

TEST_F(LevelsTest, AFullLevelLogKeepsTheLatestEntries) {
    // The log is full at index 200. Adding an entry shifts every entry down by one: entry 200
    // moves to 199 and entry 2 moves to 1. The new level-8 entry lands at 200 and the index stays
    // 200.
    game.arrLevelLog[0].lngLevel = 200;
    game.arrLevelLog[200] = {7, "the last entry"};
    game.arrLevelLog[2] = {2, "the second"};
    game.lngLevel = 7;
    clearCoins();
    game.changeLevel(true, true);
    EXPECT_EQ(game.arrLevelLog[0].lngLevel, 200);
    EXPECT_EQ(game.arrLevelLog[199].lngLevel, 7);
    EXPECT_EQ(game.arrLevelLog[199].strText, "the last entry");
    EXPECT_EQ(game.arrLevelLog[200].lngLevel, 8);
    EXPECT_EQ(game.arrLevelLog[1].strText, "the second");
}

// ------------------------------------------------------------ the difficulty tables

// Read without a game: each table of a value that makes the game harder rises (or falls)
// from Easy to Crazy, never the other way, and any other difficulty reads entry 0.
TEST(DifficultyTables, AHarderDifficultyIsNeverKinder) {
    using namespace difficulty;
    struct Row {
        const char* name;
        std::function<int64_t(int32_t)> value;
        int direction;   // +1: harder is more, -1: harder is less
    };
    // These adapters turn a Range table or a plain table into one int64 reader, so every row is
    // checked the same way.
    const auto low = [](const Table<Range>& table) { return [&table](int32_t d) -> int64_t { return table(d).low; }; };
    const auto high = [](const Table<Range>& table) { return [&table](int32_t d) -> int64_t { return table(d).high; }; };
    const auto plain = [](const Table<int32_t>& table) { return [&table](int32_t d) -> int64_t { return table(d); }; };
    const Row rows[] = {
        {"crash limit", plain(kCrashLimit), -1},
        {"blast range", plain(kBlastRange), +1},
        {"experiment pieces", plain(kExperimentPieces), +1},
        {"mine field wave interval", plain(kWaveEveryMs), -1},
        {"mine field wave, fixed part", [](int32_t d) -> int64_t { return kWaveBombs(d).extra.low; }, +1},
        {"mine field wave, growth", [](int32_t d) -> int64_t { return int64_t(kWaveBombs(d).perWave * 2); }, +1},
        {"nasty bombs, fewest", low(kNastyBombs), +1},
        {"nasty bombs, most", high(kNastyBombs), +1},
        {"streak window", plain(kStreakWindowMs), -1},
        {"first rocket level", plain(kRocketFromLevel), -1},
        {"rocket pace", plain(kRocketStepMs), -1},
        {"first shooting level", plain(kShotsFromLevel), -1},
        {"shot pace, fastest", low(kShotStepMs), -1},
        {"shot pace, slowest", high(kShotStepMs), -1},
        {"mine fuse, shortest", low(kMineFuseMs), -1},
        {"mine fuse, longest", high(kMineFuseMs), -1},
        {"first bombs' fuse, longest", high(kFirstBombsFuseMs), -1},
        {"later bombs' fuse, longest", high(kLaterBombsFuseMs), -1},
        {"robot pace", plain(kRobotStepMs), -1},
        {"robot toughness, least", low(kRobotToughness), +1},
        {"robot toughness, most", high(kRobotToughness), +1},
        {"hazard radius, smallest", low(kHazardRadius), +1},
        {"hazard radius, largest", high(kHazardRadius), +1},
        {"bomb right on the player", [](int32_t d) -> int64_t { return kBombDamage(d)[0]; }, +1},
        {"bomb one square off", [](int32_t d) -> int64_t { return kBombDamage(d)[1]; }, +1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Multiplying by direction lets one ≤ check cover both cases. For example, a crash limit
        // of 30, 15, 5 with direction -1 becomes -30 ≤ -15 ≤ -5.
        for (int32_t d = 1; d < 3; ++d) EXPECT_LE(row.direction * row.value(d), row.direction * row.value(d + 1));
        // The first and last difficulties must differ strictly, so a flat table fails.
        EXPECT_LT(row.direction * row.value(1), row.direction * row.value(3)) << "the difficulties differ";
        // Difficulties 0, 4 and -1 must read the same value as -7, the shared out-of-range entry.
        for (int32_t other : {0, 4, -1}) EXPECT_EQ(row.value(other), row.value(-7));
    }
    // The nasty items come sooner as a level makes more of them, and sooner on a harder difficulty.
    for (int32_t d = 1; d <= 3; ++d) {
        for (size_t made = 1; made < 10; ++made) {
            // The upper wait bound may not rise as more nasty items are made, and it may not rise
            // from one difficulty to the next harder one.
            EXPECT_LE(kNastyItemWaitMs(d)[made].high, kNastyItemWaitMs(d)[made - 1].high) << d << " " << made;
            if (d < 3) EXPECT_GE(kNastyItemWaitMs(d)[made].high, kNastyItemWaitMs(d + 1)[made].high) << d << " " << made;
        }
    }
    EXPECT_FALSE(shotInterval(0, 30).has_value());
}

}  // namespace
