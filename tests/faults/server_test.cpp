// A score server that answers with garbage, over real HTTP on 127.0.0.1: random bytes, error
// pages, redirects, lists cut short, replies far too large, a reply that stops half-way, and
// none at all. No client operation crashes or reads more than a list can hold, the pending
// score stays, and the game says "errorSending" or "sayNotConnected" and goes on. And the
// real server behind a connection that loses its answers.
#include "bad_server.h"
#include "platform/real.h"
#include "scoreboard/brindleScore.h"
#include "scoreboard/scorecodec.h"
#include "support/server_process.h"
#include "support/submission_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

using faulttest::BadServer;
using faulttest::RawReply;

constexpr int kAnyCount = -2;   // the list read from random bytes: whatever it holds, at most ten

struct Garbage {
    const char* what;
    RawReply reply;
    int listed;   // entries the top list reads from it; -1 when it is no reply at all
};

std::string randomBytes(size_t count) {
    std::mt19937 random(99);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

std::string topList(int entries) {
    std::vector<score::RemoteEntry> list;
    for (int i = 1; i <= entries; ++i) list.push_back({100000 - i, "Player" + std::to_string(i), i, "7" + std::to_string(i)});
    return score::formatTopList(list);
}

std::vector<Garbage> garbageReplies() {
    const std::string page =
        "<!DOCTYPE html><html><head><title>503 Service Unavailable</title></head><body>&nbsp;Sorry, "
        "the service is down for maintenance.&nbsp;</body></html>";
    const std::string list = topList(5);
    const size_t fourthEntry = list.find(":74@");
    const std::string cut = list.substr(0, fourthEntry + 12);   // entries 1-3, then part of the 4th
    return {
        {"random bytes instead of HTTP", {randomBytes(3000)}, -1},
        {"random bytes with status 200", {BadServer::http(200, randomBytes(3000))}, kAnyCount},
        {"an error page with status 200", {BadServer::http(200, page)}, 0},
        {"an error page with status 500", {BadServer::http(500, page)}, -1},
        {"a top list with status 500", {BadServer::http(500, list)}, -1},
        {"a redirect", {BadServer::http(302, "", "Location: http://127.0.0.1:9/elsewhere\r\n")}, -1},
        {"a list cut short in an entry", {BadServer::http(200, cut)}, 3},
        {"a reply that ends before its length",
         {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(list.size() + 500) + "\r\n\r\n" + list}, -1},
        {"a list of 200000 entries", {BadServer::http(200, topList(200000))}, 10},
        {"a reply larger than the client takes", {BadServer::http(200, std::string(20 << 20, ';'))}, -1},
        {"a reply that stalls after its headers", {"HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n;12~", true}, -1},
        {"an empty reply with status 200", {BadServer::http(200, "")}, -1},
        {"the connection closed without a word", {""}, -1},
    };
}

TEST(ClientAgainstABadServer, NoOperationCrashesReadsTooMuchOrLosesThePendingScore) {
    BadServer server(RawReply{BadServer::http(200, "OK")});
    ASSERT_FALSE(server.baseUrl().empty());
    plat::fake::FakePlatform fake(plat::fake::makeFakeTempFolder());
    fake.setHttpHandler([&](const std::string& url) { return scoretest::overCurl(fake, url); });
    fake.seedSetting("clatterbox", "scoreboard", "server", server.baseUrl());
    fake.seedSetting("clatterbox", "scoreboard", "timeoutMs", "400");
    brindleScore client(fake);
    ASSERT_TRUE(client.init());
    const std::string statsFile = plat::joinPath(fake.systemFolder(), "brindleclatterboxstats");
    client.storeScore(statsFile, 7000, 2, 6, "A report\r\nof two lines", false);
    // One post goes through, so the position asked for later is that of a real transaction.
    ASSERT_EQ(client.sendScore(0), brindleScore::kDone);

    for (const Garbage& garbage : garbageReplies()) {
        SCOPED_TRACE(garbage.what);
        server.setReply(garbage.reply);

        EXPECT_EQ(client.sendScore(0), brindleScore::kSendError);
        EXPECT_EQ(client.sendStats(statsFile), brindleScore::kSendError);
        // A reply that is no list is a failed request (-1); a list without the score, not placed (0).
        EXPECT_EQ(client.checkScore(10), garbage.listed == -1 ? -1 : 0);

        const int32_t fetched = client.obtainRemoteData(10, 2);
        if (garbage.listed == -1) {
            EXPECT_EQ(fetched, -1);
            EXPECT_EQ(client.numReturned(), 0);
        } else {
            EXPECT_EQ(fetched, 0);
            if (garbage.listed == kAnyCount) EXPECT_LE(client.numReturned(), 10);
            else EXPECT_EQ(client.numReturned(), garbage.listed);
        }
        // Beyond what was read there is nothing: no score, no name, no level.
        for (int32_t entry = client.numReturned() + 1; entry <= 11; ++entry) {
            EXPECT_EQ(client.obtainScore(entry), 0);
            EXPECT_EQ(client.obtainName(entry), "");
            EXPECT_EQ(client.obtainLevel(entry), 0);
        }

        EXPECT_EQ(client.validateScore(1000), brindleScore::kDone) << "the score stays pending";
        EXPECT_TRUE(std::filesystem::exists(statsFile)) << "and its report with it";
    }
}

class GameAgainstABadServer : public scoretest::SubmissionFixture {
protected:
    // How often a score is in the real server's top list of its difficulty.
    static size_t timesListed(const scoretest::ServerProcess& server, int32_t points, int32_t difficulty) {
        const std::string list =
            plat::fetchUrl(server.baseUrl() + "view_positional.php?InTop=10&GameName=clatterbox&GameID=" +
                              score::ScoreConfig{}.gameID + "&GameDifficulty=" +
                              std::to_string(score::difficultyCode(difficulty)),
                          plat::HttpTimeouts{2000, 5000})
                .body;
        const std::string entry = ";" + std::to_string(points) + "~";
        size_t times = 0;
        for (size_t at = list.find(entry); at != std::string::npos; at = list.find(entry, at + 1)) ++times;
        return times;
    }

    void pointAt(const std::string& base) {
        fake.saveSetting("clatterbox", "scoreboard", "server", base);
        ASSERT_TRUE(game.objScore->init());
    }
};

// The real server stores a score, and its answer is lost on the way back: the game times
// out and says "errorSending". The next try sends the score under the same transaction
// number, which the server keeps once, so the score is listed once. A pending score kept by
// an older game, with no number kept beside it, gets one at its first try and keeps it.
TEST_F(GameAgainstABadServer, AScoreWhoseAnswerWasLostIsListedOnceAfterTheNextTry) {
    if (scoretest::scoreServerProgram().empty()) GTEST_SKIP() << "scoreserver is not built (CLATTERBOX_BIN)";
    scoretest::ServerProcess scores(plat::fake::makeFakeTempFolder() + "/scores.db");
    ASSERT_TRUE(scores.start()) << scores.error();
    BadServer dropping(RawReply{"", true, scores.baseUrl()});
    ASSERT_FALSE(dropping.baseUrl().empty());
    answerOverCurl();
    startUpWith(dropping.baseUrl(), 1000);

    const struct {
        const char* what;
        int32_t points, difficulty;
        bool olderGame;
    } cases[] = {
        {"a score this game kept", 5000, 1, false},
        {"a score an older game kept", 6000, 2, true},
    };
    int dropped = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pointAt(dropping.baseUrl());
        finishGame(c.points, c.difficulty);
        if (c.olderGame) fake.deleteSetting("clatterbox", "keyboard", "postedAs");

        const size_t errors = played("errorSending");
        ASSERT_TRUE(run([&] { game.sendScoreMenu(true); }));
        EXPECT_EQ(played("errorSending"), errors + 1);
        EXPECT_EQ(dropping.droppedAnswers(), ++dropped) << "the server answered, and the answer was lost";
        EXPECT_TRUE(scorePending());
        EXPECT_EQ(timesListed(scores, c.points, c.difficulty), 1u) << "the server stored the score";

        pointAt(scores.baseUrl());
        const size_t placed = played("youMadeIt");
        ASSERT_TRUE(run([&] { game.sendScoreMenu(true); }));
        EXPECT_EQ(played("youMadeIt"), placed + 1);
        EXPECT_EQ(played("errorSending"), errors + 1);
        EXPECT_FALSE(scorePending());
        EXPECT_EQ(timesListed(scores, c.points, c.difficulty), 1u) << "the next try stored nothing more";
    }
}

TEST_F(GameAgainstABadServer, SendingSaysErrorSendingKeepsTheScoreAndTheTopTenSaysNotConnected) {
    BadServer server(RawReply{""});
    ASSERT_FALSE(server.baseUrl().empty());
    answerOverCurl();
    startUpWith(server.baseUrl(), 400);
    game.blnAutoStats = true;

    size_t errors = 0, notConnected = 0;
    for (const Garbage& garbage : garbageReplies()) {
        SCOPED_TRACE(garbage.what);
        server.setReply(garbage.reply);
        finishGame(5000);

        ASSERT_TRUE(run([&] { game.sendScoreMenu(true); }));
        EXPECT_EQ(played("errorSending"), ++errors);
        EXPECT_EQ(played("sayNotEnough") + played("youMadeIt"), 0u);
        EXPECT_TRUE(scorePending());
        EXPECT_TRUE(std::filesystem::exists(game.statsUploadPath()));
        EXPECT_EQ(game.strMode, Mode::Menu);

        bool fetched = false;
        ASSERT_TRUE(run([&] { fetched = game.fetchRemoteTop10(); }));
        EXPECT_EQ(fetched, garbage.listed != -1);
        EXPECT_EQ(played("sayNotConnected"), notConnected += fetched ? 0 : 1);
    }
}

}  // namespace
