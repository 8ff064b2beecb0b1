// The scoreboard's client on Windows against the project's own score server on 127.0.0.1
// (started by the test win.score_client, which names it in CLATTERBOX_SCORE_SERVER): every
// request goes through WinHTTP, and a score sent is in the server's top list.
#include "platform/fake/fake_platform.h"
#include "platform/real.h"
#include "scoreboard/brindleScore.h"
#include "support/fake_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(WindowsScoreClient, AScoreSentThroughWinHttpIsInTheServersTopList) {
    const char* server = std::getenv("CLATTERBOX_SCORE_SERVER");
    if (!server) GTEST_SKIP() << "no score server named (the test win.score_client starts one)";
    plat::fake::FakePlatform machine{plat::fake::makeFakeTempFolder()};
    machine.setHttpHandler([&](const std::string& url) {
        return plat::fetchUrl(url, machine.httpRequests().back().timeouts);
    });
    machine.seedSetting("clatterbox", "scoreboard", "server", server);
    machine.setDateTime({2026, 12, 14, 5, 0, 0});
    brindleScore client(machine);
    ASSERT_TRUE(client.init());
    client.userName("Zo\xc3\xab");
    client.useremail("zoe@example.org");
    client.usercountry("Wales");
    client.storeScore(plat::joinPath(machine.systemFolder(), "brindleclatterboxstats"), 23456, 2, 9, "", false);

    ASSERT_EQ(client.sendScore(0), brindleScore::kDone);
    EXPECT_EQ(client.checkScore(10), 1) << "the only score is first";
    ASSERT_EQ(client.obtainRemoteData(10, 2), 0);
    ASSERT_EQ(client.numReturned(), 1);
    EXPECT_EQ(client.obtainScore(1), 23456);
    EXPECT_EQ(client.obtainName(1), "Zo\xc3\xab");
    EXPECT_EQ(client.obtainLevel(1), 9);
}

}  // namespace
