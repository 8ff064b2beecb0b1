// brindleScore on the fake machine: the pending score in the settings store, what each
// request carries, result codes, statistics pieces and top lists, and bad replies.
#include "support/fake_folder.h"
#include "platform/fake/fake_platform.h"
#include "scoreboard/base64.h"
#include "scoreboard/brindleScore.h"
#include "scoreboard/scorecodec.h"
#include "support/url_query.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using scoretest::ParsedUrl;
using scoretest::parseUrl;
using scoretest::replyWith;

namespace {

// A response with only an error set and no body, standing for a request that never reached a
// server; the "no reply" case below shows every call on the client treating it as a failure.
plat::HttpResponse noReply() {
    plat::HttpResponse response;
    response.error = "connection refused";
    return response;
}

// Binary mode keeps the CRLF that ends the stats file, so the posting test can compare the file
// byte for byte.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a fresh fake machine and a client on it. Every HTTP request the client makes is
// recorded both parsed and raw, in order, and answered by the replaceable answer function.
class ClientOnFake : public testing::Test {
protected:
    void SetUp() override {
        // The request is recorded before answer runs, so a request whose reply is a failure still
        // shows up in sent and urls.
        fake.setHttpHandler([this](const std::string& url) {
            sent.push_back(parseUrl(url));
            urls.push_back(url);
            return answer(url);
        });
        // init must succeed here, because a client whose init failed does nothing at all, as the
        // last test shows.
        ASSERT_TRUE(client.init());
    }

    std::string setting(std::string_view app, std::string_view section, std::string_view key) {
        // A missing setting reads as "<absent>", so a test can tell it apart from a value saved as
        // empty.
        return fake.setting(app, section, key).value_or("<absent>");
    }

    // The text a request carries, decoded with the transaction number it was sent with.
    std::string decodedSent(const ParsedUrl& request, const std::string& key) {
        // The key is the TransID the request carried, not the stored identify number. Posted
        // values are keyed by the request's own number, which comes from the machine's uptime and
        // differs from the stored one.
        return score::decodeText(request.get(key), request.get("TransID"), score::ScoreConfig{}.addend);
    }

    plat::fake::FakePlatform fake{plat::fake::makeFakeTempFolder()};
    // Constructed from fake, so fake must stay declared before it: members are built in
    // declaration order.
    brindleScore client{fake};
    // Only a path: the file exists once storeScore or a test writes it, and the "no file" check
    // relies on that.
    const std::string statsFile = plat::joinPath(fake.systemFolder(), "brindleclatterboxstats");
    std::vector<ParsedUrl> sent;
    std::vector<std::string> urls;
    // Defaults to "OK", the only reply that counts as a stored score. Tests that need failures or
    // top lists replace it before calling the client.
    std::function<plat::HttpResponse(const std::string&)> answer = [](const std::string&) {
        return replyWith("OK");
    };
};

}  // namespace

TEST_F(ClientOnFake, NothingStoredGivesOneAndSendsNothing) {
    // With nothing stored, both calls return kNothingPending whatever the cutoff, and no request
    // is made.
    EXPECT_EQ(client.validateScore(1000), brindleScore::kNothingPending);
    EXPECT_EQ(client.sendScore(0), brindleScore::kNothingPending);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ClientOnFake, StoredScoreIsPostedWithEveryKeyAndStaysPending) {
    fake.setDateTime({2024, 3, 15, 14, 30, 5});
    client.userName("Ann");
    client.useremail("ann@example.org");
    client.usercountry("Norway");
    // The second argument is sent as 10 minus itself, so 2 gives difficulty "8". The report is
    // stored with its surrounding spaces trimmed.
    client.storeScore(statsFile, 12345, 2, 7, "  the report  ", false);

    const score::ScoreConfig config;
    // 14:30:05 is 14×3600 + 30×60 + 5 = 52,205 seconds into the day, plus transOffset. The stored
    // number comes from the time of day when the score was stored.
    const std::string transID = std::to_string(14 * 3600 + 30 * 60 + 5 + config.transOffset);
    EXPECT_EQ(setting("clatterbox", "keyboard", "identify"), transID);
    // The stored score is its digits followed by the difficulty digit, keyed by the identify
    // number: 12345 and 8 give "123458".
    EXPECT_EQ(score::decodeText(setting("clatterbox", "installation", "rgsv"), transID, config.addend), "123458");
    EXPECT_EQ(setting("clatterbox", "settings", "gameLev"), "7");
    // The check value is the bare score plus checkOffset, stored under another app name and keyed
    // the same way.
    EXPECT_EQ(score::decodeText(setting("dizuvu", "settings", "setupInfo"), transID, config.addend),
              std::to_string(12345 + config.checkOffset));
    const std::string report = "the report";
    // The stats file holds the trimmed report in base64, then a CRLF.
    EXPECT_EQ(readFile(statsFile), encode64(std::vector<uint8_t>(report.begin(), report.end())) + "\r\n");

    // validateScore passes only at or above its cutoff: 12345 passes a cutoff of 12345 and fails
    // 12346. sendScore applies the same cutoff before making any request.
    EXPECT_EQ(client.validateScore(12345), brindleScore::kDone);
    EXPECT_EQ(client.validateScore(12346), brindleScore::kBelowCutoff);
    EXPECT_EQ(client.sendScore(12346), brindleScore::kBelowCutoff);
    EXPECT_TRUE(sent.empty());

    // Set before sending, because the posted TransID is built at send time from the machine's
    // uptime in milliseconds.
    fake.setMachineUptime(7'654'321'000);
    ASSERT_EQ(client.sendScore(0), brindleScore::kDone);
    ASSERT_EQ(sent.size(), 1u);
    const ParsedUrl& post = sent[0];
    // The raw URL starts with the default server address and page, with GameName first and
    // UserName right after it.
    EXPECT_TRUE(urls[0].starts_with("http://127.0.0.1:8733/update_blah.php?GameName=clatterbox&UserName="));
    EXPECT_EQ(post.path, "update_blah.php");
    EXPECT_EQ(post.get("GameName"), "clatterbox");
    EXPECT_EQ(post.get("GameID"), config.gameID);
    EXPECT_EQ(post.get("UserName"), "Ann");
    EXPECT_EQ(post.get("UserEmail"), "ann@example.org");
    EXPECT_EQ(post.get("UserCountry"), "Norway");
    EXPECT_EQ(post.get("GameDifficulty"), "8");
    EXPECT_EQ(post.get("GameLevel"), "7");
    // The transaction number is the machine's tick count, not the program's clock.
    EXPECT_EQ(post.get("TransID"), std::to_string(7'654'321'000 + fake.nowMs()));
    EXPECT_EQ(decodedSent(post, "UserScore"), "123458");
    // The verify value is the bare score plus verifyOffset, without the difficulty digit.
    EXPECT_EQ(decodedSent(post, "UserNameVerify"), std::to_string(12345 + config.verifyOffset));
    EXPECT_EQ(client.validateScore(1000), brindleScore::kDone) << "sending leaves the score pending";
}

TEST_F(ClientOnFake, APendingScoreIsPostedUnderOneNumberUntilAnotherTakesItsPlace) {
    // Every send fails here, so the score stays pending and each call is a retry.
    answer = [](const std::string&) { return noReply(); };
    fake.setDateTime({2024, 3, 15, 14, 30, 5});
    client.storeScore(statsFile, 7000, 3, 8, "", false);
    // Sends once, expects the failure, and gives back the TransID that attempt carried.
    auto postedAs = [&] {
        EXPECT_EQ(client.sendScore(0), brindleScore::kSendError);
        return sent.back().get("TransID");
    };
    const std::string first = postedAs();
    // Five seconds later a fresh uptime-based number would differ, so an equal TransID shows the
    // first number was kept.
    fake.advance(5000);
    EXPECT_EQ(postedAs(), first) << "a retry";
    // A second client on the same fake stands for the next run; it finds the kept number in the
    // settings store.
    brindleScore nextRun(fake);
    ASSERT_TRUE(nextRun.init());
    EXPECT_EQ(nextRun.sendScore(0), brindleScore::kSendError);
    EXPECT_EQ(sent.back().get("TransID"), first) << "a retry in the next run";

    // Kept by an older game, which keeps no number: one is made at the first try and kept.
    fake.deleteSetting("clatterbox", "keyboard", "postedAs");
    // With postedAs gone, a new number is made from the current uptime, which has moved on since
    // the first try.
    const std::string made = postedAs();
    EXPECT_NE(made, first);
    fake.advance(5000);
    EXPECT_EQ(postedAs(), made);

    // The next game's score, even one an older game kept beside the number of this one.
    fake.setDateTime({2024, 3, 15, 14, 30, 6});
    // The number kept for the previous score, seeded back after storeScore as if an older game had
    // left it there.
    const std::string kept = setting("clatterbox", "keyboard", "postedAs");
    client.storeScore(statsFile, 8000, 3, 9, "", false);
    fake.seedSetting("clatterbox", "keyboard", "postedAs", kept);
    fake.advance(5000);
    // Even with the old number in postedAs, the new score is posted under a new one.
    const std::string next = postedAs();
    EXPECT_NE(next, made);
    // 8000 with difficulty argument 3 gives "8000" followed by "7".
    EXPECT_EQ(decodedSent(sent.back(), "UserScore"), "80007");
    fake.advance(5000);
    EXPECT_EQ(postedAs(), next);
}

TEST_F(ClientOnFake, EditedPendingValuesAreInvalidAndNeverSent) {
    const score::ScoreConfig config;
    const struct {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"a digit of the check value", [&] {
             std::string check = setting("dizuvu", "settings", "setupInfo");
             // Character 2 follows the leading dot, so it is a digit of the first number. A 9
             // turns into 8 so it stays a digit, and the sum then no longer matches the total.
             check[2] = check[2] == '9' ? '8' : check[2] + 1;
             fake.saveSetting("dizuvu", "settings", "setupInfo", check);
         }},
        {"a check value for another score", [&] {
             const std::string trans = setting("clatterbox", "keyboard", "identify");
             // A well-formed check value under the right key, but for 99999 rather than the stored
             // 5000.
             fake.saveSetting("dizuvu", "settings", "setupInfo",
                              score::encodeText(std::to_string(99999 + config.checkOffset), trans, config.addend));
         }},
        {"the score made larger", [&] {
             const std::string trans = setting("clatterbox", "keyboard", "identify");
             // "999998" is 99999 with difficulty digit 8: a larger score whose check value no
             // longer matches.
             fake.saveSetting("clatterbox", "installation", "rgsv", score::encodeText("999998", trans, config.addend));
         }},
        {"a transaction number below the offset", [&] {
             fake.saveSetting("clatterbox", "keyboard", "identify", "12");
         }},
        {"a score that is not digits", [&] {
             const std::string trans = setting("clatterbox", "keyboard", "identify");
             fake.saveSetting("clatterbox", "installation", "rgsv", score::encodeText("12a8", trans, config.addend));
         }},
    };
    for (const auto& c : cases) {
        // Storing again before each case rewrites every value, so each edit is judged on its own.
        client.storeScore(statsFile, 5000, 2, 3, "", false);
        ASSERT_EQ(client.validateScore(0), brindleScore::kDone);
        c.edit();
        // Validation and sending both refuse an edited score, and no case makes a request.
        EXPECT_EQ(client.validateScore(0), brindleScore::kInvalid) << c.what;
        EXPECT_EQ(client.sendScore(0), brindleScore::kInvalid) << c.what;
    }
    EXPECT_TRUE(sent.empty());
}

TEST_F(ClientOnFake, CheatingStoresFiftyAndZeroStoresNothing) {
    // A real score first, so the zero game below has something to leave in place: 3000 with
    // difficulty argument 3 is sent as "30007".
    client.storeScore(statsFile, 3000, 3, 9, "", false);
    client.storeScore(statsFile, 0, 1, 1, "", false);   // a game of 0 points leaves the old score
    ASSERT_EQ(client.sendScore(0), brindleScore::kDone);
    EXPECT_EQ(decodedSent(sent.back(), "UserScore"), "30007");

    // With the cheat flag the stored score is 50 whatever the points. "509" is 50 with difficulty
    // digit 9, and 50 falls below a cutoff of 1000.
    client.storeScore(statsFile, 987654, 1, 40, "", true);
    EXPECT_EQ(client.validateScore(1000), brindleScore::kBelowCutoff);
    ASSERT_EQ(client.sendScore(0), brindleScore::kDone);
    EXPECT_EQ(decodedSent(sent.back(), "UserScore"), "509");
}

TEST_F(ClientOnFake, TheCutoffOfAThousandPoints) {
    // The cutoff is inclusive: 999 fails and exactly 1000 passes.
    client.storeScore(statsFile, 999, 1, 1, "", false);
    EXPECT_EQ(client.validateScore(1000), brindleScore::kBelowCutoff);
    client.storeScore(statsFile, 1000, 1, 1, "", false);
    EXPECT_EQ(client.validateScore(1000), brindleScore::kDone);
}

TEST_F(ClientOnFake, NamesAndEmailsAreFilteredAndEveryValueIsPercentEncoded) {
    // Filtered words in the name and email become four stars. The ampersands and equals signs stay
    // inside the value because every value is percent-encoded, so no extra keys appear.
    client.userName("shitty Bob&GameID=evil&UserScore=.1.-1");
    client.useremail("bitch+x@example.org");
    client.usercountry("shitland #1 ?x=%41");
    client.storeScore(statsFile, 2000, 1, 2, "", false);
    ASSERT_EQ(client.sendScore(0), brindleScore::kDone);
    const ParsedUrl& post = sent.at(0);
    EXPECT_EQ(post.get("UserName"), "****ty Bob&GameID=evil&UserScore=.1.-1");
    EXPECT_EQ(post.get("UserEmail"), "****+x@example.org");
    EXPECT_EQ(post.get("UserCountry"), "shitland #1 ?x=%41");   // the country is not filtered
    EXPECT_EQ(post.get("GameID"), score::ScoreConfig{}.gameID);
    // Each of the ten keys appears exactly once and there is no other key, so the injected GameID
    // and UserScore did not become keys of their own.
    for (const char* key : {"GameName", "UserName", "UserEmail", "UserCountry", "GameID", "TransID",
                            "UserScore", "UserNameVerify", "GameDifficulty", "GameLevel"})
        EXPECT_EQ(post.query.count(key), 1u) << key;
    EXPECT_EQ(post.query.size(), 10u);
    // Space and '#' must travel percent-encoded; a raw '#' would end the query.
    EXPECT_EQ(urls[0].find('#'), std::string::npos);
    EXPECT_EQ(urls[0].find(' '), std::string::npos);
}

TEST_F(ClientOnFake, StatisticsGoInPiecesOfAThousandCharacters) {
    const struct {
        std::string stats;
        std::vector<size_t> pieces;   // sizes of the pieces sent
    } cases[] = {
        {"", {0}},
        {std::string(1000, 'a'), {1000}},
        {std::string(1001, 'b'), {1000, 1}},
        {std::string(50000, 'c'), std::vector<size_t>(50, 1000)},
    };
    // Each case stores and posts a fresh score, then sends the stats. sent is cleared in between,
    // so only the stat pieces are counted.
    for (const auto& c : cases) {
        client.storeScore(statsFile, 4000, 2, 5, c.stats, false);
        // For an empty report the file is written as a bare CRLF, so sendStats finds a file and
        // sends a single empty piece.
        if (c.stats.empty()) plat::writeFileAtomic(statsFile, "\r\n");
        ASSERT_EQ(client.sendScore(0), brindleScore::kDone);
        // Every piece must carry the TransID the score was posted under.
        const std::string transID = sent.back().get("TransID");
        sent.clear();
        ASSERT_EQ(client.sendStats(statsFile), brindleScore::kDone) << c.stats.size();
        ASSERT_EQ(sent.size(), c.pieces.size()) << c.stats.size();
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].get("StatText").size(), c.pieces[i]);
            EXPECT_EQ(sent[i].get("stats"), "y");
            EXPECT_EQ(sent[i].get("TransID"), transID);
            // 4000 with difficulty argument 2 gives "40008". Every piece repeats the score and its
            // verify value.
            EXPECT_EQ(decodedSent(sent[i], "UserScore"), "40008");
            EXPECT_EQ(decodedSent(sent[i], "UserNameVerify"),
                      std::to_string(4000 + score::ScoreConfig{}.verifyOffset));
        }
        sent.clear();
    }

    // 50,001 characters would need 51 pieces of 1000, so sendStats refuses before sending any of
    // them.
    client.storeScore(statsFile, 4000, 2, 5, std::string(50001, 'd'), false);
    ASSERT_EQ(client.sendScore(0), brindleScore::kDone);
    sent.clear();
    EXPECT_EQ(client.sendStats(statsFile), brindleScore::kSendError) << "more than 50 pieces";
    EXPECT_TRUE(sent.empty());
}

TEST_F(ClientOnFake, StatisticsLineBreaksTravelAsBreakTags) {
    // Only a carriage return and line feed together make a break.
    client.storeScore(statsFile, 4000, 2, 5, "Score: 4000\r\nLevel: 5\nTime\r\n", false);
    ASSERT_EQ(client.sendScore(0), brindleScore::kDone);
    ASSERT_EQ(client.sendStats(statsFile), brindleScore::kDone);
    // Each CRLF pair becomes a break tag, while the lone \n is kept as it is.
    EXPECT_EQ(sent.back().get("StatText"), "Score: 4000<br>Level: 5\nTime<br>");
}

TEST_F(ClientOnFake, StatisticsNeedTheFileAPendingScoreAndAConnection) {
    // Without a stats file the call fails with kSendError before anything else is looked at.
    EXPECT_EQ(client.sendStats(statsFile), brindleScore::kSendError) << "no file";
    // Any one-line file will do: what is checked next is the pending score.
    plat::writeFileAtomic(statsFile, "YWJj\r\n");
    EXPECT_EQ(client.sendStats(statsFile), brindleScore::kNothingPending);
    client.storeScore("", 4000, 2, 5, "", false);
    fake.setConnected(false);
    // With a file and a pending score but no connection, both calls return kOffline and make no
    // request.
    EXPECT_EQ(client.sendStats(statsFile), brindleScore::kOffline);
    EXPECT_EQ(client.sendScore(0), brindleScore::kOffline);
    EXPECT_FALSE(client.Online());
    EXPECT_TRUE(sent.empty());
}

TEST_F(ClientOnFake, RemoteTopListIsReadAndOutOfRangeEntriesAreZero) {
    answer = [](const std::string&) {
        return replyWith(score::formatTopList({{9000, "Ann", 12, "1"}, {5000, "Bob", 6, "2"}, {1200, "Cy", 2, "3"}}));
    };
    // obtainRemoteData(top, difficulty) returns 0 on success. Difficulty 2 is sent as "8", the
    // same way as for a stored score.
    ASSERT_EQ(client.obtainRemoteData(10, 2), 0);
    EXPECT_EQ(sent.at(0).path, "view_positional.php");
    EXPECT_EQ(sent[0].get("InTop"), "10");
    EXPECT_EQ(sent[0].get("GameDifficulty"), "8");
    // Entries are numbered from 1, so obtainScore(1) reads the first.
    EXPECT_EQ(client.numReturned(), 3);
    EXPECT_EQ(client.obtainScore(1), 9000);
    EXPECT_EQ(client.obtainName(2), "Bob");
    EXPECT_EQ(client.obtainLevel(3), 2);
    // Index 0, an index past the count, a negative one and a huge one all read as zero or empty.
    for (const int32_t which : {0, 4, 11, -1, 100000}) {
        EXPECT_EQ(client.obtainScore(which), 0) << which;
        EXPECT_EQ(client.obtainName(which), "") << which;
        EXPECT_EQ(client.obtainLevel(which), 0) << which;
    }

    answer = [](const std::string&) {
        std::vector<score::RemoteEntry> many(600, score::RemoteEntry{100, "x", 1, "7"});
        return replyWith(score::formatTopList(many));
    };
    ASSERT_EQ(client.obtainRemoteData(10, 1), 0);
    // A reply of 600 entries is cut to the 10 that were asked for.
    EXPECT_EQ(client.numReturned(), 10) << "no more than asked for";
    ASSERT_EQ(client.obtainRemoteData(600, 1), 0);
    // Asking for 600 still gives 500, the most the client keeps.
    EXPECT_EQ(client.numReturned(), 500) << "no more than the table holds";
}

TEST_F(ClientOnFake, CheckScoreFindsTheLastPostedTransaction) {
    client.storeScore(statsFile, 7000, 3, 8, "", false);
    ASSERT_EQ(client.sendScore(0), brindleScore::kDone);
    const std::string transID = sent.back().get("TransID");

    // The reply lists the posted TransID in second place, so checkScore returns 2. A list without
    // it gives 0.
    answer = [&](const std::string&) {
        return replyWith(score::formatTopList({{9000, "Ann", 12, "1"}, {7000, "Me", 8, transID}}));
    };
    EXPECT_EQ(client.checkScore(10), 2);
    // Difficulty argument 3 is sent as "7".
    EXPECT_EQ(sent.back().get("GameDifficulty"), "7");
    EXPECT_EQ(sent.back().get("InTop"), "10");

    answer = [](const std::string&) { return replyWith(score::formatTopList({{9000, "Ann", 12, "1"}})); };
    EXPECT_EQ(client.checkScore(10), 0);
}

TEST_F(ClientOnFake, NoReplyRefusalsAndGarbageNeverCrashAndNeverCount) {
    client.storeScore(statsFile, 7000, 3, 8, "stats", false);
    const struct {
        const char* what;
        plat::HttpResponse response;
        int32_t send, obtain, check;
    } cases[] = {
        {"no reply", noReply(), brindleScore::kSendError, -1, -1},
        {"server error", replyWith("oops", 500), brindleScore::kSendError, -1, -1},
        {"refused", replyWith("refused: unknown game", 400), brindleScore::kSendError, -1, -1},
        // Only the server's "OK" says a score was stored: a success status on anything else does not.
        {"empty reply", replyWith(""), brindleScore::kSendError, -1, -1},
        {"garbage", replyWith(std::string("\0;~^[]:@;;~~^^", 15)), brindleScore::kSendError, 0, 0},
        {"html", replyWith("<html><body>Not here</body></html>"), brindleScore::kSendError, 0, 0},
    };
    for (const auto& c : cases) {
        // The lambda captures c by reference, which holds because every call that uses it runs
        // inside this loop pass.
        answer = [&](const std::string&) { return c.response; };
        EXPECT_EQ(client.sendScore(0), c.send) << c.what;
        // Transport errors, HTTP error statuses and an empty body give -1. A body that arrives but
        // can't be read as a list gives 0.
        EXPECT_EQ(client.obtainRemoteData(10, 1), c.obtain) << c.what;
        EXPECT_EQ(client.checkScore(10), c.check) << c.what;
        // Garbage containing the separators can still parse into one entry, but never more.
        EXPECT_LE(client.numReturned(), 1) << c.what;
        EXPECT_EQ(client.sendStats(statsFile), c.send) << c.what;
        // No failure clears the pending score.
        EXPECT_EQ(client.validateScore(0), brindleScore::kDone) << c.what << ": the score stays pending";
    }
}

TEST_F(ClientOnFake, WackScoreDeletesTheFileAndClearsEveryValue) {
    client.storeScore(statsFile, 7000, 3, 8, "stats", false);
    ASSERT_EQ(client.sendScore(0), brindleScore::kDone);
    ASSERT_TRUE(std::filesystem::exists(statsFile));
    // wackScore removes the file and sets every stored value to "0" rather than deleting it;
    // sendScore then finds nothing pending.
    client.wackScore(statsFile);
    EXPECT_FALSE(std::filesystem::exists(statsFile));
    EXPECT_EQ(setting("clatterbox", "keyboard", "identify"), "0");
    EXPECT_EQ(setting("clatterbox", "installation", "rgsv"), "0");
    EXPECT_EQ(setting("clatterbox", "settings", "gameLev"), "0");
    EXPECT_EQ(setting("dizuvu", "settings", "setupInfo"), "0");
    EXPECT_EQ(setting("clatterbox", "keyboard", "postedAs"), "0");
    EXPECT_EQ(client.sendScore(0), brindleScore::kNothingPending);
}

TEST(ScoreClientSettings, TheServerAndSharedValuesComeFromTheSettingsStore) {
    plat::fake::FakePlatform fake(plat::fake::makeFakeTempFolder());
    // The server address may carry a path; the page name is appended after a slash.
    fake.seedSetting("clatterbox", "scoreboard", "server", "http://scores.test:9000/game");
    fake.seedSetting("clatterbox", "scoreboard", "gameID", "Zz9Zz9Z");
    fake.seedSetting("clatterbox", "scoreboard", "addend", "5");
    fake.seedSetting("clatterbox", "scoreboard", "verificationOffset", "10");
    fake.seedSetting("clatterbox", "scoreboard", "timeoutMs", "750");
    // An unreadable number is ignored and the default is kept, as checked below.
    fake.seedSetting("clatterbox", "scoreboard", "checkOffset", "not a number");
    fake.setHttpHandler([](const std::string&) { return replyWith("OK"); });

    brindleScore client(fake);
    ASSERT_TRUE(client.init());
    EXPECT_EQ(client.config().checkOffset, score::ScoreConfig{}.checkOffset);
    client.storeScore("", 1500, 1, 2, "", false);
    ASSERT_EQ(client.sendScore(0), brindleScore::kDone);
    const plat::fake::HttpRecord& sentRequest = fake.httpRequests().at(0);
    EXPECT_TRUE(sentRequest.url.starts_with("http://scores.test:9000/game/update_blah.php?")) << sentRequest.url;
    // timeoutMs becomes the request's total timeout.
    EXPECT_EQ(sentRequest.timeouts.totalMs, 750);
    const ParsedUrl post = parseUrl(sentRequest.url);
    EXPECT_EQ(post.get("GameID"), "Zz9Zz9Z");
    // 1500 plus the seeded offset of 10, keyed with the seeded addend of 5.
    EXPECT_EQ(score::decodeText(post.get("UserNameVerify"), post.get("TransID"), 5), "1510");
}

TEST(ScoreClientSettings, AClientThatIsNotUnlockedDoesNothing) {
    plat::fake::FakePlatform fake(plat::fake::makeFakeTempFolder());
    // An ftp address makes init fail.
    fake.seedSetting("clatterbox", "scoreboard", "server", "ftp://scores.test/");
    brindleScore client(fake);
    EXPECT_FALSE(client.init());
    // After a failed init, storeScore writes nothing, every call returns kDone or 0, and no
    // request is made.
    client.storeScore("", 1500, 1, 2, "", false);
    EXPECT_FALSE(fake.setting("clatterbox", "installation", "rgsv").has_value());
    EXPECT_EQ(client.sendScore(0), brindleScore::kDone);
    EXPECT_EQ(client.validateScore(1000), brindleScore::kDone);
    EXPECT_EQ(client.obtainRemoteData(10, 1), 0);
    EXPECT_EQ(client.checkScore(10), 0);
    EXPECT_FALSE(client.Online());
    EXPECT_TRUE(fake.httpRequests().empty());
}
