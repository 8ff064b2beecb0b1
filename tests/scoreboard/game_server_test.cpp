// The game against the real score server on 127.0.0.1, its requests made by the real
// curl backend: a finished game is posted from the main menu's "sendScore", placed, its
// statistics stored whole, and "viewRemoteTop10" speaks the server's list; a stopped or
// silent server is a spoken sending error that keeps the score.
#include "platform/real.h"
#include "support/post_builder.h"
#include "support/server_process.h"
#include "support/submission_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using scoretest::kConfig;
using scoretest::Post;
using scoretest::ServerProcess;
using scoretest::SilentServer;

namespace {

class GameWithServer : public scoretest::SubmissionFixture {
protected:
    void SetUp() override {
        if (!std::getenv("CLATTERBOX_BIN")) GTEST_SKIP() << "CLATTERBOX_BIN is not set";
        ASSERT_FALSE(scoretest::scoreServerProgram().empty()) << "scoreserver is not built";
        server = std::make_unique<ServerProcess>(plat::fake::makeFakeTempFolder() + "/scores.db");
        ASSERT_TRUE(server->start()) << server->error();
        answerOverCurl();
    }

    plat::HttpResponse get(const std::string& pathAndQuery) {
        return plat::fetchUrl(server->baseUrl() + pathAndQuery, plat::HttpTimeouts{2000, 5000});
    }

    // Whether `expected` occurs in `names` in order, other names allowed in between.
    static bool inOrder(const std::vector<std::string>& names, const std::vector<std::string>& expected) {
        size_t next = 0;
        for (const std::string& name : names)
            if (next < expected.size() && name == expected[next]) ++next;
        return next == expected.size();
    }

    std::unique_ptr<ServerProcess> server;
};

}  // namespace

TEST_F(GameWithServer, AFinishedGameIsSentFromTheMainMenuAndTheRemoteTopTenSpeaksIt) {
    startUpWith(server->baseUrl());
    // Someone else already holds the best Normal score.
    ASSERT_EQ(plat::fetchUrl(Post::valid(20000, '8', "42").url(server->baseUrl()), {}).status, 200);

    // A game of 12345 points on Normal ends.
    game.lngScore = 12345;
    game.lngDifficulty = 2;
    game.lngLevel = 7;
    EXPECT_THROW(game.gameOver(), GameEnded);
    ASSERT_TRUE(scorePending());
    ASSERT_FALSE(game.strStats.empty());
    const std::string statsFile = game.statsUploadPath();
    ASSERT_TRUE(std::filesystem::exists(statsFile));

    // The player: "sendScore" (fifth item), Y to send, Y for the statistics; back in the menu,
    // "viewRemoteTop10" (fourth item) on Normal, one entry down, then Escape; then the run ends.
    pressWhenPlayed("startGame", {"Down", "Down", "Down", "Down", "Enter"}, 1, 100);
    pressWhenPlayed("checkConnected", "Y");
    pressWhenPlayed("sendStatsToo", "Y");
    pressWhenPlayed("startGame", {"Down", "Down", "Down", "Enter"}, 2, 100);
    pressWhenPlayed("dif1", {"Down", "Enter"}, 1, 100);
    pressWhenPlayed("scoreArrows", {"Down"}, 1, 4000);
    pressWhenPlayed("scoreArrows", {"Escape"}, 1, 8000);
    int64_t topTenStarted = 0;
    fake.endRunWhen([&] {
        if (topTenStarted == 0 && played("scoreArrows") > 0) topTenStarted = fake.nowMs();
        return played("startGame") >= 3;
    });
    EXPECT_FALSE(run([&] { game.mainMenu(); })) << "the main menu returns only by ending the program";

    // The dialogue placed the score second and cleared it.
    EXPECT_EQ(played("sendingScore"), 1u);
    EXPECT_TRUE(inOrder(playedSince(0), {"checkConnected", "sendStatsToo", "sendingScore", "youMadeIt", "2"}));
    EXPECT_EQ(played("errorSending"), 0u);
    EXPECT_FALSE(scorePending());
    EXPECT_FALSE(std::filesystem::exists(statsFile));

    // The server holds the score with the profile, and the whole report.
    const std::string list = get("view_positional.php?InTop=10&GameName=clatterbox&GameID=" + kConfig.gameID +
                                 "&GameDifficulty=8").body;
    const size_t entry = list.find(";12345~Tester^7[]");
    ASSERT_NE(entry, std::string::npos) << list;
    const size_t marker = list.rfind(':', entry);
    const std::string transID = list.substr(marker + 1, list.find('@', marker) - marker - 1);
    std::string report = game.strStats;
    for (size_t at = report.find("\r\n"); at != std::string::npos; at = report.find("\r\n", at))
        report.replace(at, 2, "<br>");
    EXPECT_EQ(get("view_stats.php?GameName=clatterbox&GameID=" + kConfig.gameID + "&TransID=" + transID).body, report);

    // The remote top ten spoke the server's first entry, then the second after Down.
    ASSERT_GT(topTenStarted, 0);
    std::vector<std::string> expected = spokenEntry(20000, 3);
    const std::vector<std::string> second = spokenEntry(12345, 7);
    expected.insert(expected.end(), second.begin(), second.end());
    ASSERT_GE(expected.size(), 6u);
    EXPECT_TRUE(inOrder(playedSince(topTenStarted), expected));
    EXPECT_EQ(played("sayNotConnected"), 0u);
}

TEST_F(GameWithServer, AStoppedOrSilentServerIsSpokenAsASendingErrorAndTheScoreStays) {
    const std::string stoppedAddress = server->baseUrl();
    EXPECT_TRUE(server->stop());
    SilentServer silent;
    ASSERT_FALSE(silent.baseUrl().empty());

    startUpWith(stoppedAddress, 300);
    game.blnAutoStats = true;
    for (const std::string& base : {stoppedAddress, silent.baseUrl()}) {
        fake.saveSetting("clatterbox", "scoreboard", "server", base);
        ASSERT_TRUE(game.objScore->init());
        finishGame(5000);
        const size_t before = played("errorSending");
        ASSERT_TRUE(run([&] { game.sendScoreMenu(true); })) << base;
        EXPECT_EQ(played("errorSending"), before + 1) << base;
        EXPECT_TRUE(scorePending()) << base;
        EXPECT_TRUE(std::filesystem::exists(game.statsUploadPath())) << base;
        EXPECT_EQ(game.strMode, Mode::Menu);

        EXPECT_FALSE(game.fetchRemoteTop10()) << base;
    }
    EXPECT_EQ(played("sayNotConnected"), 2u);
}

// The server keeps a name and a country of 64 bytes and an e-mail address of 128: a longer
// profile goes as long as that, cut before the character that would not fit whole, and is
// stored rather than refused for ever.
TEST_F(GameWithServer, ALongProfileIsSentAsMuchAsTheServerKeeps) {
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
    const std::string name = std::string(63, 'n') + e + "ric";           // é takes bytes 64 and 65
    const std::string email = std::string(126, 'm') + euro + "@e.org";   // € takes bytes 127 to 129
    const std::string country = std::string(61, 'c') + clef + clef;      // 𝄞 takes bytes 62 to 65
    writeFile("config.dat", "\"" + name + "\",\"" + email + "\",\"" + country + "\"\r\n");
    startUpWith(server->baseUrl());
    finishGame(5000, 1);

    ASSERT_TRUE(run([&] { game.sendScoreMenu(true); }));
    EXPECT_EQ(played("errorSending"), 0u);
    EXPECT_EQ(played("youMadeIt"), 1u);
    EXPECT_FALSE(scorePending());

    const auto post = std::find_if(sent.begin(), sent.end(), [](const scoretest::ParsedUrl& request) {
        return request.path == "update_blah.php";
    });
    ASSERT_NE(post, sent.end());
    EXPECT_EQ(post->get("UserName"), std::string(63, 'n'));
    EXPECT_EQ(post->get("UserEmail"), std::string(126, 'm'));
    EXPECT_EQ(post->get("UserCountry"), std::string(61, 'c'));
    const std::string list =
        get("view_positional.php?InTop=10&GameName=clatterbox&GameID=" + kConfig.gameID + "&GameDifficulty=9").body;
    EXPECT_NE(list.find(";5000~" + std::string(63, 'n') + "^5[]"), std::string::npos) << list;
}
