// The real score server's HTTP front on 127.0.0.1: hostile clients are cut off with the
// server's memory bounded while a normal client is served, SIGTERM with slow clients
// connected, the post limit per address, the settings' order, the access log and /healthz.
#include "support/fake_folder.h"
#include "platform/real.h"
#include "scoreboard/scorecodec.h"
#include "hostile_client.h"
#include "support/post_builder.h"
#include "postgres_instance.h"
#include "support/server_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

using scoretest::kConfig;
using scoretest::Post;
using scoretest::RawClient;
using scoretest::ServerProcess;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Reads the VmRSS line of /proc/<pid>/status, given in kB, and divides by 1024: "VmRSS:   51200
// kB" gives std::stod("   51200 kB") = 51200, so 50 MB. It returns 0 when the file cannot be read
// or has no such line, for example once the process has ended.
double residentMB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024;
    return 0;
}

// The query has no leading slash, so callers put it after baseUrl() or after "GET /". For example,
// topListQuery(10, '8') asks for the ten best scores of difficulty code 8 under the configured
// game ID.
std::string topListQuery(int inTop, char difficultyCode, const std::string& gameID = kConfig.gameID) {
    return "view_positional.php?InTop=" + std::to_string(inTop) + "&GameName=clatterbox&GameID=" + gameID +
           "&GameDifficulty=" + difficultyCode;
}

// Fixed time-outs let a server that hangs fail the check instead of stalling the whole test.
plat::HttpResponse get(const std::string& url) { return plat::fetchUrl(url, plat::HttpTimeouts{2000, 5000}); }

// The path and query of a valid post of difficulty code 8, which every attack carries.
std::string postTarget(const std::string& transID) {
    // Building the URL on "/" gives a path and query that can go straight into a raw request line
    // after the method.
    const std::string url = Post::valid(7000, '8', transID).url("/");
    return url;
}

class Front : public testing::Test {
protected:
    void SetUp() override {
        // The fixture runs only when CLATTERBOX_BIN is set, and each test gets a fresh temporary
        // folder, so its database starts empty.
        if (!std::getenv("CLATTERBOX_BIN")) GTEST_SKIP() << "CLATTERBOX_BIN is not set";
        ASSERT_FALSE(scoretest::scoreServerProgram().empty()) << "scoreserver is not built";
        folder = plat::fake::makeFakeTempFolder();
    }
    std::string folder;
};

// --- Hostile clients ---

constexpr auto kAttackTime = 2500ms;

// Trickles `text` over `connections` connections from one address each of ten, a byte per
// connection every `pause`; true when the server cut every one off before the attack ended.
bool trickle(int port, const std::string& text, int connections, std::chrono::milliseconds pause) {
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < connections; ++i)
        clients.push_back(std::make_unique<RawClient>("127.0.2." + std::to_string(1 + i / 10), port));
    const auto end = Clock::now() + kAttackTime;
    // `at` cycles through the text one byte per round. The max with 1 keeps the modulo away from
    // zero when the text is empty; then nothing is sent, and the loop only sleeps until the attack
    // time is up.
    for (size_t at = 0; Clock::now() < end; at = (at + 1) % std::max<size_t>(text.size(), 1)) {
        for (auto& client : clients)
            if (!text.empty()) client->send(text.substr(at, 1));
        std::this_thread::sleep_for(pause);
    }
    for (auto& client : clients)
        if (!client->cutOff(0)) return false;
    return true;
}

// Sends `head`, then `filler` again and again until the server cuts the client off or
// the attack's time is up; true when it was cut off.
bool flood(int port, const std::string& head, const std::string& filler) {
    RawClient client("127.0.3.1", port);
    client.send(head);
    const auto end = Clock::now() + kAttackTime;
    while (Clock::now() < end)
        if (!client.send(filler)) return true;
    // The client kept sending for the whole attack, so the server gets a further 500 ms to close
    // the connection.
    return client.cutOff(500);
}

// Asks for a long top list again and again in one go and never reads an answer.
bool neverReads(int port) {
    RawClient client("127.0.4.1", port, 4096);
    const std::string request = "GET /" + topListQuery(200, '7') + " HTTP/1.1\r\nHost: t\r\n\r\n";
    std::string many;
    // The 2000 copies are pipelined on one connection, and each asks for the 200-entry list seeded
    // by the test, so the answers pile up unread.
    for (int i = 0; i < 2000; ++i) many += request;
    // The loop condition does all the work: it sends 64 KiB slices and stops at the first send
    // that fails.
    for (size_t at = 0; at < many.size() && client.send(std::string_view(many).substr(at, 65536)); at += 65536) {}
    std::this_thread::sleep_for(kAttackTime);
    return client.cutOff(2000);
}

struct Attack {
    const char* what;
    std::function<bool(int port)> run;  // true when the server cut the hostile client(s) off
};

std::vector<Attack> attacks() {
    // The request has no closing blank line, so each attack can add its own headers or body. The
    // distinct transaction IDs keep any stored post from colliding with another.
    const std::string request = "GET " + postTarget("31") + " HTTP/1.1\r\nHost: t\r\n";
    const std::string zeros(65536, '\0');
    return {
        {"a body with a length", [=](int port) { return flood(port, request + "Content-Length: 100000000\r\n\r\n", zeros); }},
        {"a chunked body",
         [=](int port) {
             // The chunk size 10000 is hexadecimal for 65536, the length of `zeros`, so each
             // filler is one well-formed 64 KiB chunk and the body never ends.
             return flood(port, request + "Transfer-Encoding: chunked\r\n\r\n", "10000\r\n" + zeros + "\r\n");
         }},
        {"a body read to the end of the connection",
         [=](int port) { return flood(port, "POST " + postTarget("32") + " HTTP/1.0\r\n\r\n", zeros); }},
        {"an endless request line", [=](int port) { return flood(port, "GET " + postTarget("33") + "&x=", "a"); }},
        {"an endless header", [=](int port) { return flood(port, request + "X-Long: ", std::string(1024, 'a')); }},
        {"very many headers", [=](int port) { return flood(port, request, "X-Many: 1\r\n"); }},
        {"a byte every 0.3 s on 30 connections", [=](int port) { return trickle(port, request, 30, 300ms); }},
        {"300 idle connections", [=](int port) { return trickle(port, "", 300, 100ms); }},
        {"100 connections from one address", [=](int port) {
             std::vector<std::unique_ptr<RawClient>> clients;
             // These 100 connections from one address send nothing. They are held open for the
             // attack time, and then every one must have been closed.
             for (int i = 0; i < 100; ++i) clients.push_back(std::make_unique<RawClient>("127.0.5.1", port));
             std::this_thread::sleep_for(kAttackTime);
             for (auto& client : clients)
                 if (!client->cutOff(0)) return false;
             return true;
         }},
        {"a client that never reads its answers", neverReads},
    };
}

TEST_F(Front, HostileClientsAreCutOffWithMemoryBoundedNothingStoredAndANormalClientServed) {
    // Short time-outs keep the attacks short.
    ServerProcess server(folder + "/scores.db", {"--timeout", "1", "--idle-timeout", "1"});
    ASSERT_TRUE(server.start()) << server.error();
    // A long list for the client that never reads, at a difficulty the attacks do not post to.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(get(Post::valid(1000 + i, '7', std::to_string(500 + i)).url(server.baseUrl())).status, 200);

    // Each attack runs alongside a normal reader, which starts 500 ms later so that it arrives
    // while the attack is under way.
    for (const Attack& attack : attacks()) {
        SCOPED_TRACE(attack.what);
        auto cutOff = std::async(std::launch::async, attack.run, scoretest::portOf(server.baseUrl()));
        auto normal = std::async(std::launch::async, [&] {
            std::this_thread::sleep_for(500ms);
            return get(server.baseUrl() + topListQuery(10, '8'));
        });
        double mostMB = 0;
        while (cutOff.wait_for(20ms) != std::future_status::ready) mostMB = std::max(mostMB, residentMB(server.pid()));

        EXPECT_TRUE(cutOff.get()) << "the hostile client was neither refused nor dropped";
        EXPECT_LT(mostMB, 100.0);
        const plat::HttpResponse reply = normal.get();
        EXPECT_EQ(reply.status, 200) << reply.error;
        // Every attack posts at difficulty code 8 and the seeded scores use 7, so an empty list
        // proves that no attack's post was stored.
        EXPECT_EQ(reply.body, "count=0") << "nothing of the attack is stored";
    }
    EXPECT_EQ(get(server.baseUrl() + topListQuery(500, '8')).body, "count=0");
    EXPECT_TRUE(server.stop());
}

// --- Stopping ---

TEST_F(Front, SigtermEndsTheServerWithin2sWithSlowClientsConnectedAndKeepsEveryAcknowledgedScore) {
    const std::string database = folder + "/scores.db";
    auto server = std::make_unique<ServerProcess>(database);
    ASSERT_TRUE(server->start()) << server->error();
    const int port = scoretest::portOf(server->baseUrl());

    // Half-sent requests and idle connections, which the server would wait 5 s for.
    std::vector<std::unique_ptr<RawClient>> slow;
    // Sixty connections are spread twenty per address. Even-numbered ones send a request line cut
    // short, and odd-numbered ones send nothing at all.
    for (int i = 0; i < 60; ++i) {
        slow.push_back(std::make_unique<RawClient>("127.0.6." + std::to_string(1 + i / 20), port));
        if (i % 2 == 0) slow.back()->send("GET /view_positional.php?InTop=10&GameName=clat");
    }
    // Players posting until the server is gone.
    std::vector<std::vector<std::string>> acknowledged(4);
    std::atomic<bool> posting{true};
    std::vector<std::thread> players;
    for (int p = 0; p < 4; ++p)
        players.emplace_back([&, p] {
            for (int i = 0; posting; ++i) {
                // Transaction IDs are 100000 × (player + 1) + i, so player 0 uses 100000, 100001
                // and so on, player 3 uses 400000 onward, and the four players never clash.
                const std::string transID = std::to_string(100000 * (p + 1) + i);
                const plat::HttpResponse reply =
                    plat::fetchUrl(Post::valid(2000 + i, '8', transID).url(server->baseUrl()), plat::HttpTimeouts{500, 2000});
                // Only posts answered 200 are recorded; a refused or failed post carries no
                // promise of being stored.
                if (reply.status == 200) acknowledged[p].push_back(transID);
            }
        });
    std::this_thread::sleep_for(500ms);

    // stop() must finish within 2 s even though the slow clients would hold the server's 5 s wait.
    // The players keep posting throughout, because `posting` is cleared only afterwards.
    const auto stopped = Clock::now();
    EXPECT_TRUE(server->stop()) << "it ends by itself with status 0";
    EXPECT_LT(Clock::now() - stopped, 2s);
    posting = false;
    for (std::thread& player : players) player.join();

    // Each score is looked up by its transaction: there are more than a top list holds.
    ServerProcess again(database);
    ASSERT_TRUE(again.start()) << again.error();
    size_t total = 0;
    for (const auto& some : acknowledged) {
        total += some.size();
        for (const std::string& transID : some)
            EXPECT_EQ(get(again.baseUrl() + "view_stats.php?GameName=clatterbox&GameID=" + kConfig.gameID +
                          "&TransID=" + transID).status, 200) << transID;
    }
    EXPECT_GT(total, 0u) << "the players posted while the server ran";
}

// --- The post limit ---

TEST_F(Front, PostsPastTheLimitOfTheirAddressAreRefusedAndNotStored) {
    // With a burst of 3, the first three posts from this address are accepted. The rate of one per
    // minute cannot grant another within the test, so the fourth and fifth are answered 429.
    ServerProcess server(folder + "/scores.db", {"--post-burst", "3", "--posts-per-minute", "1"});
    ASSERT_TRUE(server.start()) << server.error();
    std::vector<int> statuses;
    for (int i = 0; i < 5; ++i) statuses.push_back(get(Post::valid(3000 + i, '8', std::to_string(60 + i)).url(server.baseUrl())).status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429, 429}));
    // The statistics piece reuses transaction ID 60 but is still refused, because it counts
    // against the same address's limit.
    const plat::HttpResponse piece = get(Post::valid(3000, '8', "60").add("stats", "y").add("StatText", "x").url(server.baseUrl()));
    EXPECT_EQ(piece.status, 429) << "statistics pieces are posts too";
    EXPECT_EQ(piece.body, "refused: too many posts");

    const std::string list = get(server.baseUrl() + topListQuery(10, '8')).body;
    EXPECT_TRUE(list.starts_with("count=3:")) << list;
    // An empty body for ID 60 shows that the refused statistics piece left nothing behind.
    EXPECT_EQ(get(server.baseUrl() + "view_stats.php?GameName=clatterbox&GameID=" + kConfig.gameID + "&TransID=60").body, "")
        << "the refused piece was not stored";
    EXPECT_EQ(get(server.baseUrl() + topListQuery(10, '8')).status, 200) << "reading is not limited";

    // Another address has its own limit.
    RawClient other("127.0.7.1", scoretest::portOf(server.baseUrl()));
    // Connection: close makes the server end the connection after its single answer, which
    // status() then reads.
    other.send("GET " + postTarget("70") + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(other.status(5000), 200);
}

TEST_F(Front, BehindATrustedProxyEachClientItNamesHasItsOwnPostLimit) {
    ServerProcess server(folder + "/scores.db", {"--post-burst", "1", "--trusted-proxy", "127.0.8.1"});
    ASSERT_TRUE(server.start()) << server.error();
    const int port = scoretest::portOf(server.baseUrl());
    // Each call opens a new connection from `source` and names a client in X-Real-IP. With a burst
    // of 1, a second post from the same counted client is refused.
    auto post = [&](const char* source, const std::string& transID, const std::string& realIP) {
        RawClient client(source, port);
        client.send("GET " + postTarget(transID) + " HTTP/1.1\r\nHost: t\r\nX-Real-IP: " + realIP +
                    "\r\nConnection: close\r\n\r\n");
        return client.status(5000);
    };
    // The first named client posts once and is refused the second time. The IPv6 pair differs only
    // inside one /64, so the second is refused. A header that is not an address falls back to the
    // proxy itself, which has not posted yet. The untrusted sender's header is ignored, so its two
    // posts both count against that sender.
    EXPECT_EQ(post("127.0.8.1", "90", "203.0.113.5"), 200);
    EXPECT_EQ(post("127.0.8.1", "91", "203.0.113.5"), 429);
    EXPECT_EQ(post("127.0.8.1", "92", "2001:db8::1"), 200);
    EXPECT_EQ(post("127.0.8.1", "93", "2001:db8::2"), 429) << "an IPv6 client counts by its /64";
    EXPECT_EQ(post("127.0.8.1", "94", "not an address"), 200) << "then the request is the proxy's own";
    EXPECT_EQ(post("127.0.9.1", "95", "203.0.113.6"), 200);
    EXPECT_EQ(post("127.0.9.1", "96", "203.0.113.7"), 429) << "only the trusted proxy is believed";
    ASSERT_TRUE(server.stop());
    const std::string log = server.output();
    // Each log line names the client that was counted, and the header sent by the untrusted sender
    // never reaches the log.
    for (const std::string client : {"203.0.113.5 GET", "2001:db8::1 GET", "127.0.8.1 GET", "127.0.9.1 GET"})
        EXPECT_NE(log.find(client), std::string::npos) << client << " in\n" << log;
    EXPECT_EQ(log.find("203.0.113.6"), std::string::npos) << log;
}

// --- Settings, the log and the health check ---

// Runs the server program to its end (or for 10 s at most) with `args` and the
// environment entries ("NAME=value"); its exit status and what it printed.
std::pair<int, std::string> runServer(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    // The command becomes "env NAME=value … timeout 10 <program> <args>", so the environment
    // entries apply only to the server and a server that keeps running is killed after 10 s.
    std::vector<std::string> command = {"env"};
    command.insert(command.end(), environment.begin(), environment.end());
    command.insert(command.end(), {"timeout", "10", scoretest::scoreServerProgram()});
    command.insert(command.end(), args.begin(), args.end());
    std::string output;
    const int status = scoretest::runProgram(command, &output);
    return {status, output};
}

TEST_F(Front, SettingsComeFromTheFileThenTheEnvironmentThenTheCommandLine) {
    const std::string config = folder + "/server.conf";
    // The file holds a comment line and a setting with spaces around its key and value, to check
    // that both forms are read.
    std::ofstream(config) << "# the operator's settings\n game-id = FileId1 \ntimeout=3\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> environment;
        std::string gameID;
    } cases[] = {
        {"the file alone", {"--config", config}, {}, "FileId1"},
        {"the file named by the environment", {}, {"CLATTERBOX_SCORESERVER_CONFIG=" + config}, "FileId1"},
        {"the environment over the file", {"--config", config}, {"CLATTERBOX_SCORESERVER_GAME_ID=EnvId22"}, "EnvId22"},
        {"the command line over both", {"--config", config, "--game-id", "CmdId33"},
         {"CLATTERBOX_SCORESERVER_GAME_ID=EnvId22"}, "CmdId33"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServerProcess server(folder + "/scores.db", c.args, c.environment);
        ASSERT_TRUE(server.start()) << server.error();
        // A game ID other than the one the case should select is answered 400, so exactly one of
        // the three IDs gets 200.
        for (const std::string id : {"FileId1", "EnvId22", "CmdId33"})
            EXPECT_EQ(get(server.baseUrl() + topListQuery(10, '8', id)).status, id == c.gameID ? 200 : 400) << id;
    }

    std::ofstream(folder + "/bad.conf") << "port = 1\nno such setting = 2\n";
    const auto [badStatus, badOutput] = runServer({"--config", folder + "/bad.conf"});
    EXPECT_EQ(badStatus, 2);
    EXPECT_NE(badOutput.find("line 2"), std::string::npos) << badOutput;
    // A time-out that is not a number in the environment fails in the same way as a bad file.
    EXPECT_EQ(runServer({"--port", "0"}, {"CLATTERBOX_SCORESERVER_TIMEOUT=soon"}).first, 2);
    const auto [versionStatus, version] = runServer({"--version"});
    EXPECT_EQ(versionStatus, 0);
    EXPECT_TRUE(version.starts_with("scoreserver ")) << version;
    const auto [helpStatus, help] = runServer({"--help"});
    EXPECT_EQ(helpStatus, 0);
    EXPECT_NE(help.find("CLATTERBOX_SCORESERVER_"), std::string::npos) << help;
    // Only the printed warning about a game ID given on the command line is checked here, not the
    // exit status.
    const auto shared = runServer({"--game-id", "Abcdefg", "--port", "x"}).second;
    EXPECT_NE(shared.find("warning"), std::string::npos) << "a shared value on the command line is warned of";
}

TEST_F(Front, TheAccessLogNamesEachRequestWithoutItsQueryAndHealthzAnswers) {
    ServerProcess server(folder + "/scores.db");
    ASSERT_TRUE(server.start()) << server.error();
    const plat::HttpResponse health = get(server.baseUrl() + "healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "OK");
    // The e-mail address travels in the post's query and again in a request to an unknown path.
    // The checks that follow show that neither query reaches the log.
    ASSERT_EQ(get(Post::valid(4000, '8', "80").set("UserEmail", "secret@example.org").url(server.baseUrl())).status, 200);
    EXPECT_EQ(get(server.baseUrl() + "elsewhere?UserEmail=secret%40example.org").status, 404);
    ASSERT_TRUE(server.stop());

    const std::string log = server.output();
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    EXPECT_EQ(log.find('?'), std::string::npos) << log;
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::regex entry(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1 GET (/\S+) (\d{3}) \d+\.\dms)");
    std::vector<std::string> seen;
    for (const std::string& line : lines) {
        std::smatch match;
        if (std::regex_match(line, match, entry)) seen.push_back(match[1].str() + " " + match[2].str());
    }
    // A post's line is written once its batch is committed, which may come after the next
    // request's line although the client waited for the answer: the order is not the point.
    std::sort(seen.begin(), seen.end());
    // After sorting, "/elsewhere" comes before "/healthz" and "/healthz" before
    // "/update_blah.php", because 'e' < 'h' < 'u'.
    EXPECT_EQ(seen, (std::vector<std::string>{"/elsewhere 404", "/healthz 200", "/update_blah.php 200"})) << log;
    EXPECT_EQ(lines.back(), "scoreserver stopped");
}

TEST_F(Front, HealthzAnswersOnlyWhileTheDatabaseAnswers) {
    scoretest::PostgresInstance* postgres = scoretest::PostgresInstance::shared();
    ASSERT_TRUE(postgres) << scoretest::PostgresInstance::startError();
    const std::string url = postgres->newDatabase();
    // The admin URL swaps the last path segment for the postgres database, so psql is never
    // connected to the database it disables.
    const std::string name = url.substr(url.rfind('/') + 1);
    const std::string admin = url.substr(0, url.rfind('/') + 1) + "postgres";
    auto psql = [&](const std::string& sql) {
        return scoretest::runProgram({scoretest::PostgresInstance::program("psql"), "-q", "-d", admin, "-c", sql});
    };
    ServerProcess server(url);
    ASSERT_TRUE(server.start()) << server.error();
    EXPECT_EQ(get(server.baseUrl() + "healthz").status, 200);

    // The database takes no connections and drops the server's.
    ASSERT_EQ(psql("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false"), 0);
    ASSERT_EQ(psql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'"), 0);
    const plat::HttpResponse down = get(server.baseUrl() + "healthz");
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.body, "unavailable");

    // Once connections are allowed again, /healthz must recover without a restart, so the server
    // has to reconnect by itself.
    ASSERT_EQ(psql("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true"), 0);
    EXPECT_EQ(get(server.baseUrl() + "healthz").status, 200) << "and again once it answers";
}

}  // namespace
