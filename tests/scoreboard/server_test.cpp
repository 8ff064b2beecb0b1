// The real score server on 127.0.0.1 with the real curl backend: the client's whole
// round trip, what the server refuses, scores kept across restarts, and a server that is
// stopped or never answers.
#include "support/fake_folder.h"
#include "platform/real.h"
#include "scoreboard/brindleScore.h"
#include "scoreboard/scorecodec.h"
#include "post_builder.h"
#include "server_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

using scoretest::kConfig;
using scoretest::Post;
using scoretest::ServerProcess;
using scoretest::SilentServer;

namespace {

class RealServer : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("CLATTERBOX_BIN")) GTEST_SKIP() << "CLATTERBOX_BIN is not set";
        ASSERT_FALSE(scoretest::scoreServerProgram().empty()) << "scoreserver is not built";
        folder = plat::fake::makeFakeTempFolder();
        // The settings store and the system folder of the real platform live in this test's folder.
        ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        ::unsetenv("CLATTERBOX_OFFLINE");
        database = folder + "/scores.db";
        server = std::make_unique<ServerProcess>(database);
        ASSERT_TRUE(server->start()) << server->error();
        platform = plat::makeRealPlatform();
        statsFile = plat::joinPath(platform->systemFolder(), "brindleclatterboxstats");
    }

    // A client unlocked against `base`, with the time-out given.
    std::unique_ptr<brindleScore> clientFor(const std::string& base, int timeoutMs = 5000) {
        platform->saveSetting("clatterbox", "scoreboard", "server", base);
        platform->saveSetting("clatterbox", "scoreboard", "timeoutMs", std::to_string(timeoutMs));
        auto client = std::make_unique<brindleScore>(*platform);
        EXPECT_TRUE(client->init());
        client->userName("Ann Example");
        client->useremail("ann@example.org");
        client->usercountry("Norway");
        return client;
    }

    plat::HttpResponse get(const std::string& pathAndQuery) {
        return plat::curlGet(server->baseUrl() + pathAndQuery, plat::HttpTimeouts{2000, 5000});
    }

    // The top list of a difficulty code from the server at `base`.
    static std::string topList(const std::string& base, int inTop = 10, char difficultyCode = '8') {
        return plat::curlGet(base + "view_positional.php?InTop=" + std::to_string(inTop) +
                                 "&GameName=clatterbox&GameID=" + kConfig.gameID + "&GameDifficulty=" + difficultyCode,
                             plat::HttpTimeouts{2000, 5000}).body;
    }

    // Players posting scores at difficulty code 8 at the same time, so that their posts
    // are committed together; the transactions of the posts the server acknowledged.
    static std::vector<std::string> postAtOnce(const std::string& base, int players, int postsEach) {
        std::vector<std::vector<std::string>> acknowledged(players);
        std::vector<std::thread> threads;
        for (int p = 0; p < players; ++p)
            threads.emplace_back([&, p] {
                for (int i = 0; i < postsEach; ++i) {
                    const std::string transID = std::to_string(1000 * (p + 1) + i);
                    const Post post = Post::valid(10000 + players * i + p, '8', transID);
                    if (plat::curlGet(post.url(base), {}).status == 200) acknowledged[p].push_back(transID);
                }
            });
        for (std::thread& thread : threads) thread.join();
        std::vector<std::string> all;
        for (const auto& some : acknowledged) all.insert(all.end(), some.begin(), some.end());
        return all;
    }

    std::string storedStats(const std::string& transID) {
        const plat::HttpResponse reply =
            get("view_stats.php?GameName=clatterbox&GameID=" + kConfig.gameID + "&TransID=" + transID);
        return reply.status == 200 ? reply.body : "<status " + std::to_string(reply.status) + ">";
    }

    std::string folder, database, statsFile;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<plat::Platform> platform;
};

}  // namespace

TEST_F(RealServer, ScorePostedPlacedListedAndItsStatisticsStoredWhole) {
    auto client = clientFor(server->baseUrl());
    ASSERT_TRUE(client->Online());

    // Another player is already on the board.
    ASSERT_EQ(plat::curlGet(Post::valid(20000, '8', "42").url(server->baseUrl()), {}).status, 200);

    std::string report;
    for (int line = 1; report.size() < 2300; ++line) report += "Line " + std::to_string(line) + " of the report\r\n";
    client->storeScore(statsFile, 12345, 2, 7, report, false);
    ASSERT_EQ(client->sendScore(0), brindleScore::kDone);
    ASSERT_EQ(client->checkScore(10), 2);
    ASSERT_EQ(client->sendStats(statsFile), brindleScore::kDone);

    ASSERT_EQ(client->obtainRemoteData(10, 2), 0);
    ASSERT_EQ(client->numReturned(), 2);
    EXPECT_EQ(client->obtainScore(1), 20000);
    EXPECT_EQ(client->obtainName(1), "Hand Made");
    EXPECT_EQ(client->obtainScore(2), 12345);
    EXPECT_EQ(client->obtainLevel(2), 7);
    EXPECT_EQ(client->obtainName(2), "Ann Example");
    EXPECT_EQ(client->obtainScore(3), 0);

    // The pieces were appended in order into one text.
    const std::string list = topList(server->baseUrl());
    const size_t marker = list.find(":", list.find("[]"));
    const std::string transID = list.substr(marker + 1, list.find('@', marker) - marker - 1);
    std::string expected = report;
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    for (size_t at = expected.find("\r\n"); at != std::string::npos; at = expected.find("\r\n", at))
        expected.replace(at, 2, "<br>");
    EXPECT_GT(expected.size(), 2000u) << "the report needs three pieces";
    EXPECT_EQ(storedStats(transID), expected);

    // Other difficulties are separate lists.
    ASSERT_EQ(client->obtainRemoteData(10, 1), 0);
    EXPECT_EQ(client->numReturned(), 0);
}

TEST_F(RealServer, PercentEncodedValuesArriveUnchanged) {
    auto client = clientFor(server->baseUrl());
    const std::string name = "Zo\xC3\xAB & Co=1+2%3?#/x";
    client->userName(name);
    client->useremail("a+b&UserName=evil@example.org");
    client->usercountry("C\xC3\xB4te d'Ivoire&GameLevel=200");
    client->storeScore("", 3000, 3, 4, "", false);
    ASSERT_EQ(client->sendScore(0), brindleScore::kDone);
    ASSERT_EQ(client->obtainRemoteData(10, 3), 0);
    ASSERT_EQ(client->numReturned(), 1);
    EXPECT_EQ(client->obtainName(1), name);
    EXPECT_EQ(client->obtainLevel(1), 4);
}

TEST_F(RealServer, RefusesForgedUnknownAndOversizedRequestsWithoutStoringThem) {
    const std::string base = server->baseUrl();
    const struct {
        const char* what;
        Post post;
    } refused[] = {
        {"a forged score", Post::valid(5000, '8', "77").set("UserScore", score::encodeText("900008", "77", kConfig.addend))},
        {"a forged verification",
         Post::valid(5000, '8', "77").set("UserNameVerify", score::encodeText("999999", "77", kConfig.addend))},
        {"a score encoded with another key",
         Post::valid(5000, '8', "77").set("UserScore", score::encodeText("50008", "78", kConfig.addend))},
        {"a difficulty that disagrees", Post::valid(5000, '8', "77").set("GameDifficulty", "9")},
        {"a difficulty out of range", Post::valid(5000, '4', "77")},
        {"an unknown game name", Post::valid(5000, '8', "77").set("GameName", "othergame")},
        {"an unknown game identifier", Post::valid(5000, '8', "77").set("GameID", "AAAAAAA")},
        {"a name too long", Post::valid(5000, '8', "77").set("UserName", std::string(65, 'n'))},
        {"an e-mail too long", Post::valid(5000, '8', "77").set("UserEmail", std::string(129, 'e'))},
        {"a country too long", Post::valid(5000, '8', "77").set("UserCountry", std::string(65, 'c'))},
        {"an encoded score too long", Post::valid(5000, '8', "77").set("UserScore", std::string(300, '.'))},
        {"a level that is not a number", Post::valid(5000, '8', "77").set("GameLevel", "3; DROP TABLE scores")},
        {"a transaction that is not a number", Post::valid(5000, '8', "77").set("TransID", "7x")},
        {"a repeated key", Post::valid(5000, '8', "77").add("UserScore", score::encodeText("900008", "77", kConfig.addend))},
    };
    for (const auto& c : refused) {
        const plat::HttpResponse reply = plat::curlGet(c.post.url(base), {});
        ASSERT_TRUE(reply.ok) << c.what << ": " << reply.error;
        EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.body;
    }
    EXPECT_EQ(topList(server->baseUrl()), "count=0");
    EXPECT_EQ(topList(server->baseUrl(), 10, '9'), "count=0");

    // Statistics for a score that was never stored, and a piece too long for a stored one.
    EXPECT_EQ(plat::curlGet(Post::valid(5000, '8', "77").add("stats", "y").add("StatText", "x").url(base), {}).status, 404);
    ASSERT_EQ(plat::curlGet(Post::valid(5000, '8', "77").url(base), {}).status, 200) << "the unspoilt post is taken";
    EXPECT_EQ(plat::curlGet(Post::valid(5000, '8', "77").add("stats", "y").add("StatText", std::string(1001, 's')).url(base), {}).status, 400);
    EXPECT_EQ(plat::curlGet(Post::valid(5000, '8', "77").add("stats", "y").add("StatText", std::string(1000, 's')).url(base), {}).status, 200);
    EXPECT_EQ(storedStats("77"), std::string(1000, 's'));
    EXPECT_NE(topList(server->baseUrl()).find(";5000~Hand Made^3[]"), std::string::npos) << topList(server->baseUrl());

    // Top lists with bad questions; a list longer than a client holds is only cut.
    const std::string view = "view_positional.php?GameName=clatterbox&GameID=" + kConfig.gameID + "&";
    for (const std::string query : {"InTop=0&GameDifficulty=8", "InTop=x&GameDifficulty=8", "InTop=10&GameDifficulty=10",
                                    "InTop=10&GameDifficulty=8&GameDifficulty=7"})
        EXPECT_EQ(get(view + query).status, 400) << query;
    EXPECT_EQ(get(view + "InTop=32767&GameDifficulty=8").status, 200);
}

TEST_F(RealServer, ScoresAreKeptAcrossRestarts) {
    auto client = clientFor(server->baseUrl());
    client->storeScore("", 4321, 1, 9, "", false);
    ASSERT_EQ(client->sendScore(0), brindleScore::kDone);
    EXPECT_TRUE(server->stop()) << "the server ends cleanly on SIGTERM";
    EXPECT_FALSE(std::filesystem::exists(database + "-wal")) << "everything was moved into the database file";

    ServerProcess again(database);
    ASSERT_TRUE(again.start()) << again.error();
    client = clientFor(again.baseUrl());
    ASSERT_EQ(client->obtainRemoteData(10, 1), 0);
    ASSERT_EQ(client->numReturned(), 1);
    EXPECT_EQ(client->obtainScore(1), 4321);
    EXPECT_EQ(client->obtainLevel(1), 9);
}

TEST_F(RealServer, EveryScoreAcknowledgedBeforeTheServerIsKilledIsKept) {
    const auto acknowledged = postAtOnce(server->baseUrl(), 4, 50);
    server->kill();

    ServerProcess again(database);
    ASSERT_TRUE(again.start()) << again.error();
    const std::string list = topList(again.baseUrl(), 500);
    EXPECT_TRUE(list.starts_with("count=200:")) << list.substr(0, 40);
    EXPECT_EQ(acknowledged.size(), 200u);
    for (const std::string& transID : acknowledged) EXPECT_GT(score::findPosition(list, transID), 0) << transID;
}

TEST_F(RealServer, TheWriteAheadLogStaysWithinItsLimitWhilePlayersPostAndRead) {
    constexpr int kLimit = 64;
    const std::string small = folder + "/small.db";
    ServerProcess limited(small, {"--wal-pages", std::to_string(kLimit)});
    ASSERT_TRUE(limited.start()) << limited.error();
    std::atomic<bool> posting{true};
    std::thread reader([&] {
        while (posting) topList(limited.baseUrl(), 10);
    });
    const auto acknowledged = postAtOnce(limited.baseUrl(), 4, 100);
    posting = false;
    reader.join();

    // Each post adds a few pages: without starting again the log would hold over a thousand.
    const uintmax_t pageBytes = 4096 + 24, headerBytes = 32;
    EXPECT_LE(std::filesystem::file_size(small + "-wal"), (2 * kLimit + 32) * pageBytes + headerBytes);
    EXPECT_EQ(acknowledged.size(), 400u);
    EXPECT_TRUE(topList(limited.baseUrl(), 500).starts_with("count=400:"));
    EXPECT_TRUE(limited.stop()) << "the server ends cleanly on SIGTERM";
}

TEST_F(RealServer, AStoppedOrSilentServerIsASendingErrorAndTheScoreStaysPending) {
    const std::string stoppedAddress = server->baseUrl();
    EXPECT_TRUE(server->stop()) << "the server ends cleanly on SIGTERM, even straight after starting";
    SilentServer silent;
    ASSERT_FALSE(silent.baseUrl().empty());

    for (const std::string& base : {stoppedAddress, silent.baseUrl()}) {
        auto client = clientFor(base, 400);
        client->storeScore(statsFile, 5000, 2, 3, "stats", false);
        EXPECT_EQ(client->sendScore(0), brindleScore::kSendError) << base;
        EXPECT_EQ(client->validateScore(1000), brindleScore::kDone) << base;
        EXPECT_EQ(client->checkScore(10), -1) << base;
        EXPECT_EQ(client->obtainRemoteData(10, 2), -1) << base;
        EXPECT_EQ(client->sendStats(statsFile), brindleScore::kSendError) << base;
    }
}
