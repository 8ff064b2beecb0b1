// The real score server on 127.0.0.1 with the real curl backend, on each of its stores
// (an SQLite file, a private PostgreSQL server): the client's whole round trip, what the
// server refuses, scores kept across restarts and kills, backups and removals while it
// runs, two servers sharing one database, and a server that is stopped or never answers.
#include "support/fake_folder.h"
#include "platform/real.h"
#include "scoreboard/brindleScore.h"
#include "scoreboard/scorecodec.h"
#include "support/post_builder.h"
#include "postgres_instance.h"
#include "support/server_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

using scoretest::kConfig;
using scoretest::Post;
using scoretest::PostgresInstance;
using scoretest::ServerProcess;
using scoretest::SilentServer;

namespace {

enum class Store { Sqlite, Postgres };

std::string storeName(const testing::TestParamInfo<Store>& info) {
    return info.param == Store::Sqlite ? "SQLite" : "PostgreSQL";
}

class ServerFixture : public testing::Test {
protected:
    void startServer(Store store) {
        if (!std::getenv("CLATTERBOX_BIN")) GTEST_SKIP() << "CLATTERBOX_BIN is not set";
        ASSERT_FALSE(scoretest::scoreServerProgram().empty()) << "scoreserver is not built";
        folder = plat::fake::makeFakeTempFolder();
        // The settings store and the system folder of the real platform live in this test's folder.
        ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        ::unsetenv("CLATTERBOX_OFFLINE");
        database = newDatabase(store);
        ASSERT_FALSE(database.empty());
        server = std::make_unique<ServerProcess>(database);
        ASSERT_TRUE(server->start()) << server->error();
        platform = plat::makeRealPlatform();
        statsFile = plat::joinPath(platform->systemFolder(), "brindleclatterboxstats");
    }

    // A fresh SQLite file in the test's folder, or a fresh database on the private
    // PostgreSQL server.
    std::string newDatabase(Store store) {
        static int made = 0;
        if (store == Store::Sqlite) return folder + "/scores" + std::to_string(++made) + ".db";
        PostgresInstance* postgres = PostgresInstance::shared();
        if (!postgres) ADD_FAILURE() << PostgresInstance::startError();
        return postgres ? postgres->newDatabase() : std::string();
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
        return plat::fetchUrl(server->baseUrl() + pathAndQuery, plat::HttpTimeouts{2000, 5000});
    }

    // The top list of a difficulty code from the server at `base`.
    static std::string topList(const std::string& base, int inTop = 10, char difficultyCode = '8') {
        return plat::fetchUrl(base + "view_positional.php?InTop=" + std::to_string(inTop) +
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
                    if (plat::fetchUrl(post.url(base), {}).status == 200) acknowledged[p].push_back(transID);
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

// The tests every store must pass.
class RealServer : public ServerFixture, public testing::WithParamInterface<Store> {
protected:
    void SetUp() override { startServer(GetParam()); }
    bool sqlite() const { return GetParam() == Store::Sqlite; }
};
INSTANTIATE_TEST_SUITE_P(Stores, RealServer, testing::Values(Store::Sqlite, Store::Postgres), storeName);

// What only the SQLite store has (its write-ahead log), or what does not depend on the store.
class SqliteServer : public ServerFixture {
protected:
    void SetUp() override { startServer(Store::Sqlite); }
};

}  // namespace

TEST_P(RealServer, ScorePostedPlacedListedAndItsStatisticsStoredWhole) {
    auto client = clientFor(server->baseUrl());
    ASSERT_TRUE(client->Online());

    // Another player is already on the board.
    ASSERT_EQ(plat::fetchUrl(Post::valid(20000, '8', "42").url(server->baseUrl()), {}).status, 200);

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

TEST_P(RealServer, TheWebPagesShowWhatTheGamePostedWithPlacesPagesAndReportsButNoEmailAddress) {
    auto client = clientFor(server->baseUrl());
    client->storeScore(statsFile, 1234567, 1, 42, "Level 1: 10 coins\r\nLevel 2: <b>rocket</b>", false);
    ASSERT_EQ(client->sendScore(0), brindleScore::kDone);
    ASSERT_EQ(client->checkScore(10), 1);
    ASSERT_EQ(client->sendStats(statsFile), brindleScore::kDone);
    // Two pages of Crazy, whose first and last scores are equal: the first posted is placed first.
    for (int i = 0; i < 27; ++i) {
        Post post = Post::valid(i == 26 ? 1000 : 1000 + 10 * i, '7', std::to_string(700 + i));
        ASSERT_EQ(get(post.set("UserName", "Crazy " + std::to_string(i)).url("")).status, 200);
    }

    std::vector<std::string> bodies;
    const auto page = [&](const std::string& path, int status = 200) {
        const plat::HttpResponse reply = get(path);
        EXPECT_EQ(reply.status, status) << path;
        bodies.push_back(reply.body);
        return reply.body;
    };
    const std::string front = page("");
    EXPECT_NE(front.find("<caption>The best score on Easy</caption>"), std::string::npos);
    EXPECT_NE(front.find("<bdi>Ann Example</bdi></a></th><td class=\"number\">1,234,567 points</td>"), std::string::npos);
    EXPECT_NE(front.find("No score has been posted on Normal yet."), std::string::npos);
    EXPECT_NE(front.find("<caption>The 10 best scores on Crazy</caption>"), std::string::npos);
    std::smatch report;
    ASSERT_TRUE(std::regex_search(front, report, std::regex("href=\"(/scores/easy/[0-9]+)\"")));

    const std::string reportPage = page(report[1].str().substr(1));
    EXPECT_NE(reportPage.find("<pre class=\"report\">Level 1: 10 coins\nLevel 2: &lt;b&gt;rocket&lt;/b&gt;\n</pre>"),
              std::string::npos);
    EXPECT_NE(reportPage.find("<dt>Level reached</dt><dd>42</dd>"), std::string::npos);
    EXPECT_NE(reportPage.find("<dt>Country</dt><dd>Norway</dd>"), std::string::npos);
    EXPECT_NE(page(report[1].str().substr(1) + ".json")
                  .find("\"report\":\"Level 1: 10 coins\\nLevel 2: \\u003cb\\u003erocket\\u003c/b\\u003e\\n\""),
              std::string::npos);

    EXPECT_NE(page("scores/crazy").find("Next page: places 26 to 50"), std::string::npos);
    const std::string second = page("scores/crazy?page=2");
    EXPECT_NE(second.find("<caption>Crazy, places 26 to 27</caption>"), std::string::npos);
    EXPECT_LT(second.find("<bdi>Crazy 0</bdi>"), second.find("<bdi>Crazy 26</bdi>"));
    EXPECT_NE(page("player.json?name=Crazy%2026").find("\"place\":27,\"name\":\"Crazy 26\""), std::string::npos);
    EXPECT_NE(page("player?name=Ann+Example").find("<caption>Every score of <bdi>Ann Example</bdi>, best first</caption>"),
              std::string::npos);
    EXPECT_NE(page("scores.json").find("\"easy\":[{\"place\":1,\"name\":\"Ann Example\",\"score\":1234567"),
              std::string::npos);
    page("scores/easy/999", 404);
    page("scores/crazy?page=3", 404);

    for (const std::string& body : bodies) EXPECT_EQ(body.find("example.org"), std::string::npos);
}

TEST_P(RealServer, PercentEncodedValuesArriveUnchanged) {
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

TEST_P(RealServer, RefusesForgedUnknownAndOversizedRequestsWithoutStoringThem) {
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
        {"a level below 1", Post::valid(5000, '8', "77").set("GameLevel", "0")},
        {"a level above 200", Post::valid(5000, '8', "77").set("GameLevel", "201")},
        {"a transaction that is not a number", Post::valid(5000, '8', "77").set("TransID", "7x")},
        {"a repeated key", Post::valid(5000, '8', "77").add("UserScore", score::encodeText("900008", "77", kConfig.addend))},
    };
    for (const auto& c : refused) {
        const plat::HttpResponse reply = plat::fetchUrl(c.post.url(base), {});
        ASSERT_TRUE(reply.ok) << c.what << ": " << reply.error;
        EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.body;
    }
    EXPECT_EQ(topList(server->baseUrl()), "count=0");
    EXPECT_EQ(topList(server->baseUrl(), 10, '9'), "count=0");

    // Statistics for a score that was never stored, and a piece too long for a stored one.
    EXPECT_EQ(plat::fetchUrl(Post::valid(5000, '8', "77").add("stats", "y").add("StatText", "x").url(base), {}).status, 404);
    ASSERT_EQ(plat::fetchUrl(Post::valid(5000, '8', "77").url(base), {}).status, 200) << "the unspoilt post is taken";
    EXPECT_EQ(plat::fetchUrl(Post::valid(5000, '8', "77").add("stats", "y").add("StatText", std::string(1001, 's')).url(base), {}).status, 400);
    EXPECT_EQ(plat::fetchUrl(Post::valid(5000, '8', "77").add("stats", "y").add("StatText", std::string(1000, 's')).url(base), {}).status, 200);
    EXPECT_EQ(storedStats("77"), std::string(1000, 's'));
    EXPECT_NE(topList(server->baseUrl()).find(";5000~Hand Made^3[]"), std::string::npos) << topList(server->baseUrl());

    // Top lists with bad questions; a list longer than a client holds is only cut.
    const std::string view = "view_positional.php?GameName=clatterbox&GameID=" + kConfig.gameID + "&";
    for (const std::string query : {"InTop=0&GameDifficulty=8", "InTop=x&GameDifficulty=8", "InTop=10&GameDifficulty=10",
                                    "InTop=10&GameDifficulty=8&GameDifficulty=7"})
        EXPECT_EQ(get(view + query).status, 400) << query;
    EXPECT_EQ(get(view + "InTop=32767&GameDifficulty=8").status, 200);
}

TEST_P(RealServer, ScoresAreKeptAcrossRestarts) {
    auto client = clientFor(server->baseUrl());
    client->storeScore("", 4321, 1, 9, "", false);
    ASSERT_EQ(client->sendScore(0), brindleScore::kDone);
    EXPECT_TRUE(server->stop()) << "the server ends cleanly on SIGTERM";
    if (sqlite()) {
        EXPECT_FALSE(std::filesystem::exists(database + "-wal")) << "everything was moved into the database file";
    }

    ServerProcess again(database);
    ASSERT_TRUE(again.start()) << again.error();
    client = clientFor(again.baseUrl());
    ASSERT_EQ(client->obtainRemoteData(10, 1), 0);
    ASSERT_EQ(client->numReturned(), 1);
    EXPECT_EQ(client->obtainScore(1), 4321);
    EXPECT_EQ(client->obtainLevel(1), 9);
}

TEST_P(RealServer, EveryScoreAcknowledgedBeforeTheServerIsKilledIsKept) {
    const auto acknowledged = postAtOnce(server->baseUrl(), 4, 50);
    server->kill();

    ServerProcess again(database);
    ASSERT_TRUE(again.start()) << again.error();
    const std::string list = topList(again.baseUrl(), 500);
    EXPECT_TRUE(list.starts_with("count=200:")) << list.substr(0, 40);
    EXPECT_EQ(acknowledged.size(), 200u);
    for (const std::string& transID : acknowledged) EXPECT_GT(score::findPosition(list, transID), 0) << transID;
}

TEST_F(SqliteServer, TheWriteAheadLogStaysWithinItsLimitWhilePlayersPostAndRead) {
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

TEST_F(SqliteServer, AStoppedOrSilentServerIsASendingErrorAndTheScoreStaysPending) {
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

TEST_P(RealServer, AReplayedPostStoresOneRowAndAnotherScoreCannotTakeItsTransaction) {
    const std::string base = server->baseUrl();
    const struct {
        const char* what;
        Post post;
        int status;
    } posts[] = {
        {"a post at the highest level", Post::valid(7000, '8', "500").set("GameLevel", "200"), 200},
        {"the same post again", Post::valid(7000, '8', "500").set("GameLevel", "200"), 200},
        {"the same post under another name", Post::valid(7000, '8', "500").set("UserName", "Copy Cat"), 200},
        {"another score under the same transaction", Post::valid(9000, '8', "500"), 400},
        {"the same transaction at another difficulty", Post::valid(7000, '7', "500").set("GameLevel", "1"), 200},
    };
    for (const auto& p : posts) {
        const plat::HttpResponse reply = plat::fetchUrl(p.post.url(base), {});
        EXPECT_EQ(reply.status, p.status) << p.what << ": " << reply.body;
    }
    EXPECT_EQ(topList(base, 10, '8'), "count=1:500@1;7000~Hand Made^200[]");
    EXPECT_EQ(topList(base, 10, '7'), "count=1:500@1;7000~Hand Made^1[]");
}

// Players posting through `bases` in turn, one thread each, until `stop` is set or each has
// posted `postsEach` scores; the transactions acknowledged before `deadline` was set are
// added to `before`, all to `all`.
struct Posters {
    std::atomic<bool> stop{false}, deadline{false};
    std::mutex mutex;
    std::vector<std::string> before, all;
    std::vector<std::thread> threads;

    void start(const std::vector<std::string>& bases, int players, int postsEach) {
        for (int p = 0; p < players; ++p)
            threads.emplace_back([this, bases, p, postsEach] {
                for (int i = 0; !stop && i < postsEach; ++i) {
                    const std::string transID = std::to_string(100000 * (p + 1) + i);
                    const std::string& base = bases[static_cast<size_t>(i) % bases.size()];
                    if (plat::fetchUrl(Post::valid(1000 + i, '8', transID).url(base), plat::HttpTimeouts{2000, 5000})
                            .body != "OK")
                        continue;
                    // Answered before the deadline, not merely sent before it.
                    const bool early = !deadline;
                    std::lock_guard lock(mutex);
                    all.push_back(transID);
                    if (early) before.push_back(transID);
                }
            });
    }
    void finish() {
        stop = true;
        for (std::thread& thread : threads) thread.join();
        threads.clear();
    }
    ~Posters() { finish(); }
};

TEST_P(RealServer, ABackupTakenWhilePlayersPostHoldsEveryScoreAcknowledgedBeforeIt) {
    Posters posters;
    posters.start({server->baseUrl()}, 4, 120);
    for (bool enough = false; !enough; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
        std::lock_guard lock(posters.mutex);
        enough = posters.all.size() >= 200;
    }
    posters.deadline = true;
    const std::string copy = folder + "/backup";
    std::string output;
    const int status = scoretest::runProgram({scoretest::scoreServerProgram(), "--db", database, "backup", copy}, &output);
    // Posting goes on through the backup and a while after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    posters.finish();
    ASSERT_EQ(status, 0) << output;

    // The copy is a database of its own: a PostgreSQL dump is restored into a new one.
    std::string restored = copy;
    if (!sqlite()) {
        restored = newDatabase(Store::Postgres);
        ASSERT_EQ(scoretest::runProgram({PostgresInstance::program("pg_restore"), "--no-owner", "--dbname=" + restored,
                                         copy}, &output), 0) << output;
    }
    ServerProcess fromBackup(restored);
    ASSERT_TRUE(fromBackup.start()) << fromBackup.error();
    const std::string list = topList(fromBackup.baseUrl(), 500);
    ASSERT_GE(posters.before.size(), 200u);
    const size_t kept = static_cast<size_t>(score::leadingNumber(std::string_view(list).substr(6)));
    EXPECT_GE(kept, posters.before.size()) << "every score acknowledged before the backup began";
    for (const std::string& transID : posters.before) {
        if (score::findPosition(list, transID) > 0) continue;
        ADD_FAILURE() << "transaction " << transID << " is missing from the backup";
        break;
    }
    // A backup never replaces a file.
    EXPECT_EQ(scoretest::runProgram({scoretest::scoreServerProgram(), "--db", database, "backup", copy}, &output), 1);
}

TEST_P(RealServer, TheOperatorRemovesOneScoreOrEveryScoreOfAnAddressWhileTheServerRuns) {
    const std::string base = server->baseUrl();
    ASSERT_EQ(plat::fetchUrl(Post::valid(3000, '8', "11").url(base), {}).status, 200);
    ASSERT_EQ(plat::fetchUrl(Post::valid(4000, '8', "12").set("UserEmail", "spam@example.org").url(base), {}).status, 200);
    ASSERT_EQ(plat::fetchUrl(Post::valid(5000, '9', "13").set("UserEmail", "spam@example.org").url(base), {}).status, 200);
    ASSERT_EQ(plat::fetchUrl(Post::valid(6000, '8', "14").url(base), {}).status, 200);

    const struct {
        std::vector<std::string> command;
        int status;
        const char* says;
    } commands[] = {
        {{"remove-email", "spam@example.org"}, 0, "removed 2 scores"},
        {{"remove-score", "14"}, 0, "removed 1 score"},
        {{"remove-score", "14"}, 0, "removed 0 scores"},
        {{"remove-score", "14; DELETE FROM scores"}, 2, "digits"},
        {{"remove-email"}, 2, "one argument"},
        {{"erase", "11"}, 2, "unknown command"},
    };
    for (const auto& c : commands) {
        std::vector<std::string> arguments = {scoretest::scoreServerProgram(), "--db", database};
        arguments.insert(arguments.end(), c.command.begin(), c.command.end());
        std::string output;
        EXPECT_EQ(scoretest::runProgram(arguments, &output), c.status) << c.command[0] << ": " << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
    EXPECT_EQ(topList(base, 10, '8'), "count=1:11@1;3000~Hand Made^3[]");
    EXPECT_EQ(topList(base, 10, '9'), "count=0");
}

// Servers sharing one PostgreSQL database.
class SharedDatabase : public ServerFixture {
protected:
    void SetUp() override { startServer(Store::Postgres); }
};

TEST_F(SharedDatabase, TwoServersTakePostsAtOnceAnswerTheSameTopTenAndAKillLosesNothingAcknowledged) {
    ServerProcess second(database);
    ASSERT_TRUE(second.start()) << second.error();
    Posters posters;
    posters.start({server->baseUrl(), second.baseUrl()}, 4, 120);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    second.kill();
    // Posts through the killed server fail from now on; the others go on.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    posters.finish();

    ASSERT_TRUE(second.start()) << second.error();
    const std::string list = topList(server->baseUrl(), 500);
    EXPECT_EQ(list, topList(second.baseUrl(), 500));
    EXPECT_EQ(topList(server->baseUrl(), 10), topList(second.baseUrl(), 10));
    ASSERT_GE(posters.all.size(), 50u);
    // A post the killed server committed but could not answer is stored unacknowledged.
    EXPECT_GE(score::leadingNumber(std::string_view(list).substr(6)), static_cast<int32_t>(posters.all.size()));
    for (const std::string& transID : posters.all) {
        if (score::findPosition(list, transID) > 0) continue;
        ADD_FAILURE() << "transaction " << transID << " was acknowledged and lost";
        break;
    }
}
