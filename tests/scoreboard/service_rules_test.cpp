// The score service's rules for statistics on each store, with the client's address and
// the clock in the test's hands: pieces come only from the address that posted the score
// and only for a short while, and no score takes more than 50, even from two servers
// writing to one database at once. And an SQLite file from an earlier version, opened.
#include "support/post_builder.h"
#include "postgres_instance.h"
#include "server/scoreservice.h"
#include "server/scorestore.h"
#include "support/url_query.h"

#include "support/fake_folder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <thread>

using scoretest::kConfig;
using scoretest::Post;

namespace {

// Every score in these tests is posted from this address, and the cases below compare other peers
// against it.
constexpr const char* kPoster = "198.51.100.7";

enum class Store { Sqlite, Postgres };

// Runs each test once against an SQLite file and once against PostgreSQL, so both stores must keep
// the same rules.
class ServiceRules : public testing::TestWithParam<Store> {
protected:
    // SQLite gets a file in a new temporary folder and PostgreSQL gets a new database on the
    // shared instance, so no test sees another's scores; a fatal assertion here stops the test
    // before its body runs.
    void SetUp() override {
        if (GetParam() == Store::Sqlite) {
            database = plat::fake::makeFakeTempFolder() + "/scores.db";
        } else {
            scoretest::PostgresInstance* postgres = scoretest::PostgresInstance::shared();
            ASSERT_NE(postgres, nullptr) << scoretest::PostgresInstance::startError();
            database = postgres->newDatabase();
            ASSERT_FALSE(database.empty());
        }
        store = openScoreStore(database);
        // The service reads its clock from the atomic `now`, so a test moves time by adding to it,
        // and threads of two servers can read it at once.
        service = std::make_unique<ScoreService>(*store, kConfig, [this] { return now.load(); });
    }

    static QueryParams queryOf(const Post& post) {
        return QueryParams(post.values.begin(), post.values.end());
    }
    // Builds a statistics piece by posting the same valid score with stats=y and the text, which
    // ties the piece to the posted transaction.
    static Post piece(const std::string& transID, const std::string& text) {
        return Post::valid(5000, '8', transID).add("stats", "y").add("StatText", text);
    }
    std::string stored(const std::string& transID) {
        return store->statsFor(kConfig.gameID, transID).value_or("<none>");
    }
    // A second server: its own store on the same database.
    void openSecondServer() {
        otherStore = openScoreStore(database);
        other = std::make_unique<ScoreService>(*otherStore, kConfig, [this] { return now.load(); });
    }

    std::string database;
    // The clock starts at a fixed value and moves only when a test adds to it.
    std::atomic<int64_t> now{1'800'000'000};
    std::unique_ptr<ScoreStore> store, otherStore;
    std::unique_ptr<ScoreService> service, other;
};

std::string storeName(const testing::TestParamInfo<Store>& info) {
    return info.param == Store::Sqlite ? "SQLite" : "PostgreSQL";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Stores, ServiceRules, testing::Values(Store::Sqlite, Store::Postgres), storeName);

// The window is inclusive: a piece exactly kStatsWindowSeconds after the post is taken and one a
// second later is refused; an address that differs only in its last digits counts as another
// address.
TEST_P(ServiceRules, StatisticsComeOnlyFromThePostersAddressAndOnlyForAShortWhile) {
    const struct {
        const char* what;
        const char* peer;
        int64_t secondsLater;
        int status;
    } cases[] = {
        {"the poster at once", kPoster, 0, 200},
        {"the poster at the end of the window", kPoster, ScoreService::kStatsWindowSeconds, 200},
        {"the poster a second too late", kPoster, ScoreService::kStatsWindowSeconds + 1, 400},
        {"another address", "203.0.113.9", 1, 400},
        {"another address of the same network", "198.51.100.70", 1, 400},
    };
    // Each case posts its own transaction (101 to 105), so no case inherits another's window or
    // piece count; `now` keeps growing, but each score is posted at the new time, so its window
    // starts afresh.
    int transaction = 100;
    for (const auto& c : cases) {
        const std::string transID = std::to_string(++transaction);
        // A failed post stops the test here, before its piece is judged.
        ASSERT_EQ(service->update(queryOf(Post::valid(5000, '8', transID)), kPoster).body, "OK");
        now += c.secondsLater;
        const ServiceReply reply = service->update(queryOf(piece(transID, "report")), c.peer);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        EXPECT_EQ(stored(transID), c.status == 200 ? "report" : "") << c.what;
    }
    // A piece for a score that was never posted.
    EXPECT_EQ(service->update(queryOf(piece("999", "report")), kPoster).status, 404);
    EXPECT_EQ(stored("999"), "<none>");
}

// Two threads send 40 pieces each, 80 in all, which is more than the limit, so the store must
// count pieces safely across two services on one database.
TEST_P(ServiceRules, NoScoreTakesMoreThanFiftyPiecesEvenFromTwoServersAtOnce) {
    openSecondServer();
    ASSERT_EQ(service->update(queryOf(Post::valid(5000, '8', "77")), kPoster).body, "OK");

    std::atomic<int> taken{0}, refused{0};
    auto send = [&](ScoreService& through) {
        for (int i = 0; i < 40; ++i) {
            const int status = through.update(queryOf(piece("77", "x")), kPoster).status;
            (status == 200 ? taken : refused)++;
        }
    };
    // std::ref binds each thread to the service itself, because std::thread copies its arguments.
    std::thread first(send, std::ref(*service)), second(send, std::ref(*other));
    first.join();
    second.join();
    // With 80 sent, exactly kMaxStatsPieces are taken and the other 80 - kMaxStatsPieces are
    // refused; the stored text is the taken "x" pieces joined.
    EXPECT_EQ(taken, ScoreService::kMaxStatsPieces);
    EXPECT_EQ(refused, 80 - ScoreService::kMaxStatsPieces);
    EXPECT_EQ(stored("77"), std::string(ScoreService::kMaxStatsPieces, 'x'));
}

// A database made before the poster's address was kept is brought up to date in place.
TEST(SqliteStoreUpgrade, AnOlderDatabaseKeepsItsScoresTakesNewOnesAndNoStatisticsForOldOnes) {
    // Builds the scores table by hand without the poster's address column and stores score 5000
    // under transaction 55, before the store first opens the file.
    const std::string path = plat::fake::makeFakeTempFolder() + "/old.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE scores (id INTEGER PRIMARY KEY AUTOINCREMENT, game_id TEXT NOT NULL,"
                           " difficulty INTEGER NOT NULL, score INTEGER NOT NULL, level INTEGER NOT NULL,"
                           " name TEXT NOT NULL, email TEXT NOT NULL, country TEXT NOT NULL, trans_id TEXT NOT NULL,"
                           " posted_at INTEGER NOT NULL DEFAULT (strftime('%s','now')), stats TEXT NOT NULL DEFAULT '',"
                           " stat_pieces INTEGER NOT NULL DEFAULT 0);"
                           "INSERT INTO scores (game_id, difficulty, score, level, name, email, country, trans_id)"
                           " VALUES ('Cbx7Rq4', 8, 5000, 3, 'Old Timer', 'old@example.org', 'Chile', '55');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    const auto store = openScoreStore(path);
    ScoreService service(*store, kConfig);
    const auto query = [](const Post& post) { return QueryParams(post.values.begin(), post.values.end()); };
    // Posting transaction 55 again with the same score is a replay and answers OK.
    EXPECT_EQ(service.update(query(Post::valid(5000, '8', "55")), kPoster).body, "OK") << "a replay of the old score";
    EXPECT_EQ(service.update(query(Post::valid(6000, '8', "56")), kPoster).body, "OK");
    // The old score keeps no poster address, so a piece for it is refused with 400, even from
    // kPoster.
    EXPECT_EQ(service.update(query(Post::valid(5000, '8', "55").add("stats", "y").add("StatText", "x")), kPoster).status,
              400);
    const auto top = store->topList(kConfig.gameID, 8, 10);
    ASSERT_EQ(top.size(), 2u);
    // 6000 ranks above 5000, so the old row is second.
    EXPECT_EQ(top[1].name, "Old Timer");
    EXPECT_EQ(top[1].transID, "55");
}

TEST_P(ServiceRules, APostReplayedThroughAnotherServerStoresNothing) {
    openSecondServer();
    ASSERT_EQ(service->update(queryOf(Post::valid(5000, '8', "88")), kPoster).body, "OK");
    // The second server treats the same post as a replay and answers OK; the same transaction with
    // another score gets 400, and only the first 5000 stays.
    EXPECT_EQ(other->update(queryOf(Post::valid(5000, '8', "88")), kPoster).body, "OK");
    EXPECT_EQ(other->update(queryOf(Post::valid(7000, '8', "88")), kPoster).status, 400);
    const auto top = store->topList(kConfig.gameID, 8, 10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].score, 5000);
}
