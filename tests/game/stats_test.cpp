// The statistics report: its lines, "stats.txt" with the 50 newest reports, and the clipboard.
#include "support/game_fixture.h"

#include <filesystem>
#include <unistd.h>

namespace {

// The name is relative and is resolved inside the fixture's `folder`, as the resize call that
// joins them shows.
constexpr const char* statsPath = "stats.txt";

// An older report as the game writes it.
std::string oldReport(int n) {
    // Each report begins with "***", which the counting test uses to find report boundaries, and
    // ends with a CRLF pair after its one level heading.
    return "***Statistics for Game Started on old " + std::to_string(n) + "\r\n\r\nFinal Score: " +
           std::to_string(n) + "; not high enough to reach local top ten\r\nLevel 1:\r\n\r\n\r\n";
}

struct StatsTest : cbtest::GameFixture {
    StatsTest() {
        // The fake clock and dtmGameStart get the same moment, so a report's heading and its
        // duration are known in advance.
        const plat::DateTime start{2024, 3, 15, 14, 30, 0};
        fake.setDateTime(start);
        game.dtmGameStart = start;
        game.lngDifficulty = 2;
        game.lngScore = 1500;
        game.lngLevel = 2;
        game.arrLevelLog[0].lngLevel = 1;
        game.arrLevelLog[1] = {1, ""};
    }
};

TEST_F(StatsTest, TheReportHoldsEveryLineInOrder) {
    // 65 minutes on the fake clock is rendered as "1 hour 5 minutes".
    fake.advance(65 * 60 * 1000);
    game.lngDifficulty = 3;
    game.lngScore = 4500;
    game.lngLevel = 6;
    game.lngCheatsUsed = 2;
    game.lngMoves = 321;
    game.lngWallCrashes = 4;
    game.lngGoodItemsCreated = 3;
    game.lngGoodItemsCollected = 1;
    game.lngGoodItemsStolen = 2;
    game.arrHighScores[1][1][3] = 9000;
    // With 9000 already in the difficulty-3 column, 4500 is filed second, which the position line
    // reports.
    game.fileHighScore();
    // Entry 0's lngLevel of 6 limits the log to entries 1 to 6, so entry 7 is left out. A positive
    // level gives "Level n:", -1 gives the coin shower heading, -2 the mine field heading, and -3
    // gives no heading.
    game.arrLevelLog[0].lngLevel = 6;
    game.arrLevelLog[1] = {1, ""};
    game.arrLevelLog[2] = {5, "You lost 20 health, as a result of getting caught by the robot\r\nsecond line"};
    game.arrLevelLog[3] = {-1, "shower"};
    game.arrLevelLog[4] = {-2, ""};
    game.arrLevelLog[5] = {-3, "no heading"};
    game.arrLevelLog[6] = {6, "last"};
    game.arrLevelLog[7] = {7, "not in use"};

    game.writeStatsReport();

    const std::string expected =
        "***Statistics for Game Started on 2024-03-15 14:30:00\r\n"
        "\r\n"
        "Can't play like the rest of us, eh? You used 2 cheats throughout the game.\r\n"
        "Final Score: 4500; this earns position 2 in local top ten\r\n"
        "Final Level: 6\r\n"
        "Difficulty: Crazy\r\n"
        "Game Duration: 1 hour 5 minutes\r\n"
        "You moved 321 times during the game, and crashed into a wall 4 times\r\n"
        "You created a total of 3 good items, and picked up 1 of them (33.3%)\r\n"
        "A total of 0 nasty items were created, and 1D1 bot picked up 0 of them (0.0%)\r\n"
        "You stole 0 nasty items, and 1D1 bot stole 2 of your items\r\n"
        "Level 1:\r\n"
        "\r\n"
        "Level 5:\r\n"
        "You lost 20 health, as a result of getting caught by the robot\r\nsecond line\r\n"
        "Coin Shower Bonus:\r\n"
        "shower\r\n"
        "Mine Field Bonus:\r\n"
        "\r\n"
        "no heading\r\n"
        "Level 6:\r\n"
        "last\r\n"
        "\r\n";
    EXPECT_EQ(game.strStats, expected);
    EXPECT_EQ(fake.clipboardText(), expected);
    EXPECT_EQ(readFile(statsPath), expected) << "the first report replaces the placeholder";
}

TEST_F(StatsTest, PercentagesHaveOneDecimal) {
    // Values round to one decimal with halves going up: 1/16 = 6.25 gives 6.3, 5/16 = 31.25 gives
    // 31.3, and 1/80 = 1.25 gives 1.3. A whole of 0 acts as 1, so 3/0 gives 300.0%.
    struct Case { int32_t part, whole; const char* text; } cases[] = {
        {0, 0, "0.0%"}, {1, 3, "33.3%"}, {2, 3, "66.7%"}, {5, 5, "100.0%"}, {3, 0, "300.0%"}, {1, 8, "12.5%"},
        {1, 16, "6.3%"}, {5, 16, "31.3%"}, {1, 80, "1.3%"}, {1, 3000, "0.0%"},   // halves round up
    };
    for (const Case& c : cases) EXPECT_EQ(game.percentText(c.part, c.whole), c.text) << c.part << "/" << c.whole;
}

TEST_F(StatsTest, DurationsNameOnlyTheirNonZeroParts) {
    // Zero parts are dropped and a count of 1 is singular. 25 hours gives "1 hour", so whole days
    // do not appear.
    struct Case { int64_t seconds; const char* text; } cases[] = {
        {0, ""}, {1, "1 second"}, {59, "59 seconds"}, {720, "12 minutes"}, {3900, "1 hour 5 minutes"},
        {3902, "1 hour 5 minutes 2 seconds"}, {7201, "2 hours 1 second"}, {61, "1 minute 1 second"},
        {25 * 3600, "1 hour"},
    };
    for (const Case& c : cases) EXPECT_EQ(game.durationText(c.seconds), c.text) << c.seconds;
}

TEST_F(StatsTest, ThePositionLineNamesWhereTheScoreWasFiled) {
    // A tie files below equal scores: 1500 behind 5000, 1500, 1500 takes position 4. A score of 0
    // into an empty table is not filed, and a tie with a full table of 10s does not get in.
    struct Case { std::vector<int32_t> table; int32_t score; const char* line; } cases[] = {
        {{5000, 1500, 1500, 1000}, 1500, "Final Score: 1500; this earns position 4 in local top ten"},
        {{5000, 4000}, 1500, "Final Score: 1500; this earns position 3 in local top ten"},
        {{}, 0, "Final Score: 0; not high enough to reach local top ten"},
        {{10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 10, "Final Score: 10; not high enough to reach local top ten"},
        {{10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 5, "Final Score: 5; not high enough to reach local top ten"},
    };
    for (const Case& c : cases) {
        // The whole table is cleared each case so that longer tables from earlier cases leave no
        // rows behind.
        game.arrHighScores = {};
        for (size_t i = 0; i < c.table.size(); ++i) game.arrHighScores[i + 1][1][2] = c.table[i];
        game.lngScore = c.score;
        game.fileHighScore();
        game.writeStatsReport();
        EXPECT_NE(game.strStats.find(std::string(c.line) + "\r\n"), std::string::npos) << c.line;
    }
}

TEST_F(StatsTest, AMissingOrEmptyFileAndThePlaceholderGiveTheNewReportAlone) {
    // nullptr stands for a missing file.
    for (const char* before : std::initializer_list<const char*>{"", "No Statistics Available\r\n", nullptr}) {
        if (before) writeFile(statsPath, before);
        else removeFile(statsPath);
        game.writeStatsReport();
        EXPECT_EQ(readFile(statsPath), game.strStats);
    }
}

TEST_F(StatsTest, NewestFirstAndFiftyAtMost) {
    std::string older;
    // Reports old 1 to old 50, with old 1 first as the newest.
    for (int n = 1; n <= 50; ++n) older += oldReport(n);
    writeFile(statsPath, older);

    game.writeStatsReport();

    std::string expected = game.strStats;
    // The new report goes on top, then old 1 to 49, and old 50 is dropped.
    for (int n = 1; n <= 49; ++n) expected += oldReport(n);
    EXPECT_EQ(readFile(statsPath), expected);

    // Ten more games: still fifty, the newest on top.
    for (int i = 0; i < 10; ++i) {
        game.lngScore = 100 + i;
        game.writeStatsReport();
    }
    const std::string now = readFile(statsPath);
    size_t reports = 0;
    // Counts each "***", starting the next search 3 characters past the previous match.
    for (size_t at = now.find("***"); at != std::string::npos; at = now.find("***", at + 3)) ++reports;
    EXPECT_EQ(reports, 50u);
    // rfind at position 0 is a prefix test: the latest report comes first.
    EXPECT_EQ(now.rfind(game.strStats, 0), 0u);
    // There are 11 new reports in all, so 50 - 11 = 39 old ones remain: old 39 is the last kept
    // and old 40 is gone.
    EXPECT_NE(now.find("old 39\r\n"), std::string::npos);
    EXPECT_EQ(now.find("old 40\r\n"), std::string::npos);
}

TEST_F(StatsTest, AFileOfAnyLengthKeepsItsNewestReports) {
    // Fifty-five reports, one with a line longer than any piece read at once, then a hole
    // that makes the file 65 MB without using the disk; it lies behind the 50th report.
    std::string older;
    for (int n = 1; n <= 55; ++n) older += oldReport(n);
    // The 200000-character line goes before old 3's heading, so it becomes part of old 2's body.
    const std::string longLine = "Level 2:\r\n" + std::string(200'000, 'w') + "\r\n";
    older.insert(older.find("***Statistics for Game Started on old 3"), longLine);
    writeFile(statsPath, older);
    // The file is extended with zeros to 65 << 20 = 68157440 bytes.
    std::filesystem::resize_file(plat::joinPath(folder, statsPath), size_t{65} << 20);

    game.writeStatsReport();

    const std::string expected =
        game.strStats + older.substr(0, older.find("***Statistics for Game Started on old 50"));
    const std::string now = readFile(statsPath);
    EXPECT_EQ(now.size(), expected.size());
    EXPECT_TRUE(now == expected) << "the new report and the 49 newest older ones, as they were";
}

TEST_F(StatsTest, AFailedWriteLeavesTheOldFileWhole) {
    const std::string old = oldReport(1) + oldReport(2);
    writeFile(statsPath, old);
    // The file is written under a temporary name first; a folder in its way makes that fail.
    const std::string blocker = plat::joinPath(folder, statsPath) + ".tmp" + std::to_string(::getpid());
    // A directory at that exact path keeps a file from being created there.
    std::filesystem::create_directory(blocker);

    game.writeStatsReport();

    // The failed write leaves the old file unchanged, byte for byte.
    EXPECT_EQ(readFile(statsPath), old);
    std::filesystem::remove(blocker);
    game.writeStatsReport();
    // Only this report is added above the old ones, so nothing from the failed attempt reached the
    // file.
    EXPECT_EQ(readFile(statsPath), game.strStats + old);
}

}  // namespace
