// A program folder on a full disk, or mounted read-only: every write of the game and the
// joystick tool fails there. The old files stay whole and byte for byte as they were,
// nothing is left beside them, and the game (or the tool) goes on.
#include "fault_support.h"
#include "support/game_fixture.h"
#include "support/fake_folder.h"
#include "platform/fake/fake_platform.h"
#include "scoreboard/brindleScore.h"
#include "support/tool_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using faulttest::Refusal;

// The files a game over rewrites, as an earlier run left them.
constexpr const char* kOldTopTen =
    "7000\r\n3\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
    "0,0\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n"
    "0,0\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\n";
constexpr const char* kOldOptions = "#FALSE#\r\n#FALSE#\r\n#FALSE#\r\n#FALSE#\r\n#TRUE#\r\n-250\r\n";
constexpr const char* kOldStats =
    "***Statistics for Game Started on 2024-03-01 10:00:00\r\n\r\nFinal Score: 7000; this earns position 1 in "
    "local top ten\r\n\r\n";

std::string refusalLabel(const testing::TestParamInfo<Refusal>& info) {
    return info.param == Refusal::FullDisk ? "FullDisk" : "ReadOnlyFolder";
}

class GameOnRefusingDisk : public cbtest::GameFixture, public testing::WithParamInterface<Refusal> {
protected:
    // Makes the program folder refuse writes; skips the test when this machine cannot.
    void refuse() {
        std::string skip;
        m_guard = faulttest::refuseWrites(folder, GetParam(), skip);
        if (!m_guard) GTEST_SKIP() << skip;
    }

    std::shared_ptr<void> m_guard;
};

TEST_P(GameOnRefusingDisk, GameOverKeepsTheOldFilesWholeAndReturnsToTheMenu) {
    writeFile("highscor.dat", kOldTopTen);
    writeFile("options.dat", kOldOptions);
    writeFile("stats.txt", kOldStats);
    startGameDirect(1);
    game.lngScore = 9000;
    game.lngLevel = 4;
    game.lngMusicVolume = -500;
    const auto before = faulttest::folderFiles(folder);
    refuse();
    if (IsSkipped()) return;

    EXPECT_EQ(runGuarded([&] { game.gameOver(); }), cbtest::Ended::GameEnded);

    // Not a byte of an old file changed, and no half-written file lies beside them.
    EXPECT_EQ(faulttest::folderFiles(folder), before);
    EXPECT_TRUE(faulttest::strayNames(folder, before).empty());
    // The player heard the whole ending; this run keeps the new place and the report.
    for (const char* sound : {"sayGameOver", "sayFinalScore", "sayPoints", "gameOver"})
        EXPECT_EQ(playedOnce(sound), 1u) << sound;
    EXPECT_TRUE(fake.messages().empty()) << fake.messages().front().text;
    EXPECT_EQ(game.arrHighScores[1][1][1], 9000);
    EXPECT_EQ(game.arrHighScores[2][1][1], 7000);
    EXPECT_EQ(game.lngSavedVolume, -500);
    EXPECT_NE(fake.clipboardText().find("Final Score: 9000; this earns position 1"), std::string::npos);
}

TEST_P(GameOnRefusingDisk, FirstStartWithNothingWritableReachesTheMainMenu) {
    refuse();
    if (IsSkipped()) return;
    fake.endRunWhen([&] { return playedOnce("startGame") > 0; });

    EXPECT_EQ(runProgram(), cbtest::Ended::Script);

    EXPECT_FALSE(fileExists("highscor.dat")) << "the empty top ten could not be made";
    EXPECT_TRUE(faulttest::strayNames(folder, faulttest::folderFiles(folder)).empty());
    EXPECT_EQ(game.arrHighScores[1][1][1], 0);
    EXPECT_TRUE(game.blnBackgroundMusic) << "the default options";
    EXPECT_TRUE(fake.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Refusals, GameOnRefusingDisk, testing::Values(Refusal::FullDisk, Refusal::ReadOnly),
                         refusalLabel);

// The statistics upload file of the last game cannot be replaced: the score stays pending,
// and the older game's report is never uploaded with it.
class ReportOnRefusingDisk : public testing::TestWithParam<Refusal> {};

TEST_P(ReportOnRefusingDisk, AReportThatCannotBeWrittenLeavesNoOlderOneToSend) {
    plat::fake::FakePlatform fake(plat::fake::makeFakeTempFolder());
    std::vector<std::string> sent;
    fake.setHttpHandler([&](const std::string& url) {
        sent.push_back(url);
        return plat::HttpResponse{true, 200, "OK", ""};
    });
    brindleScore client(fake);
    ASSERT_TRUE(client.init());
    const std::string statsFile = plat::joinPath(fake.systemFolder(), "brindleclatterboxstats");
    client.storeScore(statsFile, 7000, 2, 6, "OLDREPORT of the last game", false);
    ASSERT_TRUE(std::filesystem::exists(statsFile));
    std::string skip;
    const std::shared_ptr<void> guard = faulttest::refuseWrites(fake.systemFolder(), GetParam(), skip);
    if (!guard) GTEST_SKIP() << skip;

    client.storeScore(statsFile, 9000, 2, 8, "NEWREPORT of this game", false);

    // Where the folder allows it, the old file is gone.
    if (GetParam() == Refusal::FullDisk) EXPECT_FALSE(std::filesystem::exists(statsFile));
    EXPECT_EQ(client.sendScore(0), brindleScore::kDone) << "the new score goes up";
    const size_t scorePosts = sent.size();
    EXPECT_EQ(client.sendStats(statsFile), brindleScore::kSendError);
    EXPECT_EQ(sent.size(), scorePosts) << "no report goes up with it";
    for (const std::string& url : sent) EXPECT_EQ(url.find("OLDREPORT"), std::string::npos) << url;
}

INSTANTIATE_TEST_SUITE_P(Refusals, ReportOnRefusingDisk, testing::Values(Refusal::FullDisk, Refusal::ReadOnly),
                         refusalLabel);

class ToolOnRefusingDisk : public tooltest::ToolTest, public testing::WithParamInterface<Refusal> {};

TEST_P(ToolOnRefusingDisk, SaveSaysItCouldNotAndKeepsTheOldFileAndTheWindow) {
    const std::string oldFile = "15\r\n16\r\n17\r\n18\r\n0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n13\r\n";
    writeMapFile(oldFile);
    ASSERT_TRUE(start());
    const auto before = faulttest::folderFiles(machine.folder);
    std::string skip;
    const std::shared_ptr<void> guard = faulttest::refuseWrites(machine.folder, GetParam(), skip);
    if (!guard) GTEST_SKIP() << skip;

    press(12);
    ASSERT_EQ(line(0), "Button 12");
    logic().cmdSaveClick();

    ASSERT_FALSE(machine.shown.empty());
    EXPECT_TRUE(machine.shown.back().text.starts_with("The joystick settings could not be saved"))
        << machine.shown.back().text;
    EXPECT_EQ(machine.shown.back().icon, plat::MessageIcon::Critical);
    EXPECT_FALSE(logic().hasEnded()) << "the window stays, so the player can exit or try again";
    EXPECT_EQ(line(0), "Button 12") << "the assignment is kept";
    EXPECT_EQ(readMapFile(), oldFile);
    EXPECT_EQ(faulttest::folderFiles(machine.folder), before);
    EXPECT_TRUE(faulttest::strayNames(machine.folder, before).empty());

    logic().cmdExitClick();
    EXPECT_EQ(machine.shown.back().text, "Your joystick settings were not saved");
    EXPECT_TRUE(logic().hasEnded());
}

INSTANTIATE_TEST_SUITE_P(Refusals, ToolOnRefusingDisk, testing::Values(Refusal::FullDisk, Refusal::ReadOnly),
                         refusalLabel);

}  // namespace
