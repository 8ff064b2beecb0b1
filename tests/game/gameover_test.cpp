// The end of a game, the local top ten and its file, and the top-ten menu.
#include "support/game_fixture.h"

#include <algorithm>

namespace {

constexpr const char* highScores = "highscor.dat";

struct GameOverTest : cbtest::GameFixture {

    // The table is indexed [position][field][difficulty], where field 1 is the score and field 2
    // is the level; difficulty 2 is the table that fillNormal fills.
    int32_t score(int position, int difficulty = 2) { return game.arrHighScores[position][1][difficulty]; }
    int32_t level(int position, int difficulty = 2) { return game.arrHighScores[position][2][difficulty]; }

    // Fills Normal's table with 10000, 9000, ... 1000 at levels 10 .. 1.
    void fillNormal() {
        for (int p = 1; p <= 10; ++p) {
            // Position 1 gets (11 - 1) * 1000 = 10000 at level 10, and position 10 gets 1000 at
            // level 1.
            game.arrHighScores[p][1][2] = (11 - p) * 1000;
            game.arrHighScores[p][2][2] = 11 - p;
        }
    }

    void file(int32_t points, int32_t lvl) {
        game.lngDifficulty = 2;
        game.lngScore = points;
        game.lngLevel = lvl;
        game.fileHighScore();
    }

    // The names played on the prompt and speech channels, in order.
    std::vector<std::string> heard() {
        std::vector<std::string> names;
        for (const auto& e : fake.log())
            if (e.op == "play") names.push_back(e.name);
        return names;
    }
};

// ------------------------------------------------------------ filing

TEST_F(GameOverTest, AnyPositiveScoreTopsAnEmptyTable) {
    // Against an all-zero table, a score of 1 beats position 1.
    file(1, 1);
    EXPECT_EQ(score(1), 1);
    EXPECT_EQ(level(1), 1);
    EXPECT_EQ(game.intFiledPosition, 1);
    // The table has an eleventh row, and filing must not leave a score in it.
    EXPECT_EQ(game.arrHighScores[11][1][2], 0) << "position 11 is dropped";
}

TEST_F(GameOverTest, AScoreOfZeroIsNotFiled) {
    // A score of zero ties with every empty place, so under the strict rule it files nowhere and
    // the position stays 0.
    file(0, 3);
    EXPECT_EQ(game.intFiledPosition, 0);
    for (int p = 1; p <= 10; ++p) EXPECT_EQ(level(p), 0);
}

TEST_F(GameOverTest, FilingIsStrictSoEqualScoresGoBelow) {
    // A score must beat an entry to take its place: 10000 ties position 1 and lands at 2, 5500
    // falls between 6000 and 5000 and lands at 6, and 1000 ties position 10 and is dropped.
    struct Case { int32_t points; int filedAt; } cases[] = {
        {10001, 1}, {10000, 2}, {5500, 6}, {5000, 7}, {1001, 10}, {1000, 0}, {999, 0},
    };
    for (const Case& c : cases) {
        fillNormal();
        file(c.points, 42);
        EXPECT_EQ(game.intFiledPosition, c.filedAt) << c.points;
        if (c.filedAt != 0) {
            EXPECT_EQ(score(c.filedAt), c.points);
            EXPECT_EQ(level(c.filedAt), 42);
        }
        for (int p = 1; p < 10; ++p) ASSERT_GE(score(p), score(p + 1)) << "still in order";
        // A filing pushes the old 2000 from position 9 down to 10, unless the new score itself
        // lands at 10, as 1001 does; when nothing is filed, 1000 stays last.
        EXPECT_EQ(score(10), c.filedAt == 0 ? 1000 : (c.points < 2000 ? c.points : 2000));
    }
}

TEST_F(GameOverTest, EachDifficultyKeepsItsOwnList) {
    game.lngDifficulty = 3;
    game.lngScore = 777;
    game.lngLevel = 4;
    game.fileHighScore();
    EXPECT_EQ(score(1, 3), 777);
    EXPECT_EQ(score(1, 2), 0);
    EXPECT_EQ(score(1, 1), 0);
}

// ------------------------------------------------------------ the file

TEST_F(GameOverTest, TheFileIsMadeOnceWithThirtyEmptyPlaces) {
    // The 30 lines give ten places for each of three difficulties.
    game.createHighScoreFile();
    std::string expected;
    for (int i = 0; i < 30; ++i) expected += "0,0\r\n";
    EXPECT_EQ(readFile(highScores), expected);

    writeFile(highScores, "kept as it is");
    // A second call leaves an existing file untouched.
    game.createHighScoreFile();
    EXPECT_EQ(readFile(highScores), "kept as it is");
}

TEST_F(GameOverTest, BothLayoutsReadAlike) {
    std::string pairs, singles;
    for (int d = 1; d <= 3; ++d)
        for (int p = 1; p <= 10; ++p) {
            // For example, d = 1 and p = 1 give score 100100 at level 11, and d = 3 and p = 10
            // give score 300010 at level 40.
            const int s = d * 100000 + (11 - p) * 10, l = d * 10 + p;
            pairs += std::to_string(s) + "," + std::to_string(l) + "\r\n";
            // The second layout puts each score and each level on its own line, 60 lines in all.
            singles += std::to_string(s) + "\r\n" + std::to_string(l) + "\r\n";
        }
    writeFile(highScores, pairs);
    game.readHighScores();
    const auto fromPairs = game.arrHighScores;
    EXPECT_EQ(score(1, 1), 100100);
    EXPECT_EQ(level(10, 3), 40);

    writeFile(highScores, singles);
    // The table is cleared first, so equality proves the second read filled it.
    game.arrHighScores = {};
    game.readHighScores();
    EXPECT_EQ(game.arrHighScores, fromPairs);

    // Written back: 60 lines of one value each, the layout read above.
    game.writeHighScores();
    EXPECT_EQ(readFile(highScores), singles);
}

// Each case must leave the table all zero: a file that is empty, one of blank lines, one that is a
// line short, one with text, one with an empty field, one with a number too large for 32 bits, one
// of binary bytes, and one with a single enormous number.
TEST_F(GameOverTest, ADamagedOrShortFileGivesAnEmptyTable) {
    std::string fiftyNine;
    for (int i = 0; i < 59; ++i) fiftyNine += "5\r\n";
    std::string withText;
    for (int i = 0; i < 30; ++i) withText += i == 17 ? "12,abc\r\n" : "12,3\r\n";
    std::string withGap;
    for (int i = 0; i < 30; ++i) withGap += i == 4 ? "12,,3\r\n" : "12,3\r\n";
    std::string tooLarge;
    for (int i = 0; i < 30; ++i) tooLarge += i == 0 ? "99999999999,1\r\n" : "12,3\r\n";
    const std::string cases[] = {"", "\r\n\r\n", fiftyNine, withText, withGap, tooLarge,
                                 std::string("\0\xff\x01garbage", 10), std::string(100000, '7')};
    for (const std::string& contents : cases) {
        writeFile(highScores, contents);
        // The table is refilled before each read, so the zeros show that the read reset it.
        fillNormal();
        game.readHighScores();
        for (int p = 1; p <= 10; ++p) ASSERT_EQ(score(p), 0) << "case: " << contents.substr(0, 20);
    }
    removeFile(highScores);
    fillNormal();
    game.readHighScores();
    EXPECT_EQ(score(1), 0) << "a missing file too";
}

// ------------------------------------------------------------ game over

TEST_F(GameOverTest, CaughtWithTheLastHealthEndsTheGameAndFilesItAll) {
    game.lngDifficulty = 2;
    game.createHighScoreFile();
    prepareLikeStartup();
    // The start time feeds the statistics header that is checked below.
    game.dtmGameStart = fake.currentDateTime();
    game.arrLevelLog[0].lngLevel = 1;
    game.arrLevelLog[1].lngLevel = 7;
    game.lngScore = 12345;
    game.lngLevel = 7;
    // The robot costs 20 on Normal, so 20 health reaches exactly 0 and the game ends.
    game.lngHealth = 20;
    game.createRobot();
    game.arrMovers[1].intX = -10;
    game.arrMovers[1].intY = -10;
    fake.advance(5);
    // The sounds from startup are dropped, so heard() begins with the hit.
    fake.clearLog();

    EXPECT_THROW(game.checkCollisions(), GameEnded);

    EXPECT_EQ(game.lngHealth, 0);
    // 12345 is spoken as 12 thousand, 3 hundred, 40, 5. Names not in this list are filtered out,
    // so other sounds may come between them, but the order must match.
    const std::vector<std::string> expected = {
        "kbEnemy", "loseHealth", "sayGameOver", "sayFinalScore", "12", "thousand", "3",
        "hundred", "40", "5", "sayPoints", "gameOver",
    };
    std::vector<std::string> played;
    for (const std::string& name : heard())
        if (std::find(expected.begin(), expected.end(), name) != expected.end()) played.push_back(name);
    EXPECT_EQ(played, expected);
    EXPECT_FALSE(game.arrMovers[1].blnActive) << "the field is cleared";

    EXPECT_EQ(score(1), 12345);
    // The file opens with Easy's ten places, each written as a single 0 on its own line; Normal's
    // entry, score 12345 then level 7, comes later.
    EXPECT_EQ(readFile(highScores).substr(0, 30), "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    EXPECT_NE(readFile(highScores).find("\r\n12345\r\n7\r\n"), std::string::npos);
    const std::string stats = readFile("stats.txt");
    EXPECT_EQ(stats.rfind("***Statistics for Game Started on ", 0), 0u);
    EXPECT_NE(stats.find("Final Score: 12345; this earns position 1 in local top ten"), std::string::npos);
    EXPECT_NE(stats.find("You lost 20 health, as a result of getting caught by the robot"), std::string::npos);
    // The statistics text is also put on the clipboard.
    EXPECT_EQ(fake.clipboardText(), game.strStats);
}

// ------------------------------------------------------------ the top-ten menu

TEST_F(GameOverTest, TheLocalTopTenIsSpokenEntryByEntry) {
    game.lngDifficulty = 2;
    fillNormal();
    fake.tapKey(1000, "Enter");   // on an entry: nothing happens
    fake.tapKey(2500, "Down");
    // End jumps past the remaining entries to the return item, so only the first two entries are
    // ever spoken.
    fake.tapKey(5000, "End");
    fake.tapKey(6000, "Enter");
    fake.endRunAt(20000);
    game.scoresMenu(false);

    // The menu returns soon after the Enter at 6000 on the return item, long before the run would
    // have ended at 20000.
    EXPECT_GE(fake.nowMs(), 6000);
    EXPECT_LT(fake.nowMs(), 6200);
    const std::vector<std::string> expected = {
        "scoreArrows", "10", "thousand", "sayPoints", "sayLevel", "10",
        "9", "thousand", "sayPoints", "sayLevel", "9", "returnToMenu",
    };
    EXPECT_EQ(heard(), expected);
}

TEST_F(GameOverTest, EscapeLeavesTheTopTenAtOnce) {
    game.lngDifficulty = 1;
    fake.tapKey(1000, "Escape");   // while the first entry is being spoken
    fake.endRunAt(20000);
    game.scoresMenu(false);
    // Leaving at once means both the return prompt and the queued speech are dropped.
    EXPECT_LT(fake.nowMs(), 1100);
    EXPECT_EQ(game.intSpeechCount, 0);
    EXPECT_EQ(fake.count("returnToMenu", "play"), 0u);
}

// ------------------------------------------------------------ from the main menu and back

TEST_F(GameOverTest, AGameLostFromTheMainMenuEndsInTheMainMenuAgain) {
    // Main menu: "startGame"; difficulty menu: "dif1"; then the robot is put on the player
    // with the last of the health.
    fake.tapKey(8000, "Enter");
    // The second Enter picks the first difficulty, so the score below is filed in Easy's table.
    fake.tapKey(10000, "Enter");
    // At 15 s the robot is put on the player while health is 20, which ends the game.
    fake.at(15000, [&] {
        game.lngScore = 4321;
        game.lngHealth = 20;
        game.arrMovers[1].intX = game.intPlayerX;
        game.arrMovers[1].intY = game.intPlayerY;
    });
    // The main menu's arrows prompt plays once at startup and once more after the game, so a count
    // of 2 means the menu came back.
    fake.endRunWhen([&] { return fake.count("gameOver", "play") == 1 && fake.count("arrows", "play") == 2; });
    fake.endRunAt(200000);
    EXPECT_EQ(runProgram(), cbtest::Ended::Script);

    EXPECT_EQ(fake.count("arrows", "play"), 2u) << "the main menu speaks again";
    EXPECT_EQ(game.strMode, Mode::PlayBreakableSound);
    const auto over = fake.lastEvent("gameOver", "play");
    const auto menu = fake.lastEvent("arrows", "play");
    ASSERT_TRUE(over && menu);
    EXPECT_GT(menu->timeMs, over->timeMs);
    EXPECT_EQ(game.arrHighScores[1][1][1], 4321);
    // Easy comes first in the file: score 4321, then level 1, then the next place's zero score.
    EXPECT_EQ(readFile(highScores).substr(0, 12), "4321\r\n1\r\n0\r\n");
    EXPECT_EQ(readFile("stats.txt"), game.strStats);
    EXPECT_NE(game.strStats.find("Difficulty: Easy\r\n"), std::string::npos);
}

}  // namespace
