// The game's side of the scoreboard on the fake machine: the profile check, the pending
// score of a finished game, the spoken send-score dialogue with its Y and N answers,
// automatic posting, and the remote top ten's fetch.
#include "support/submission_fixture.h"

#include <filesystem>

using scoretest::boardPlacing;
using scoretest::replyWith;
using scoretest::SubmissionFixture;

namespace {

class Submission : public SubmissionFixture {
protected:
    void SetUp() override { startUp(); }

    // Counts requests to update_blah.php that have no stats value, which are the score posts as
    // opposed to statistics pieces.
    size_t posts() const {
        size_t n = 0;
        for (const auto& request : sent)
            if (request.path == "update_blah.php" && request.get("stats") == "<absent>") ++n;
        return n;
    }
    // Counts statistics pieces, on any path.
    size_t statsPieces() const {
        size_t n = 0;
        for (const auto& request : sent)
            if (request.get("stats") == "y") ++n;
        return n;
    }
};

}  // namespace

TEST(SubmissionProfile, WithoutConfigDatTheGameSaysSoAndEnds) {
    cbtest::GameOnFake run({.profile = false, .seed = std::nullopt});
    frmMain& game = run.game;
    plat::fake::FakePlatform& fake = run.fake;
    // The sound device is set so the missing-profile message can be played before checkProfile
    // ends the program.
    game.objDS = fake.sound();
    EXPECT_THROW(game.checkProfile(), ProgramExit);
    EXPECT_EQ(fake.count("sayConfigFirst", "play"), 1u);
    EXPECT_FALSE(fake.playingNow("sayConfigFirst")) << "spoken to its end";
    EXPECT_FALSE(game.objScore);
}

TEST_F(Submission, TheProfileCheckUnlocksTheClientAndTheProfileIsReadWhenSending) {
    ASSERT_TRUE(game.objScore);
    EXPECT_TRUE(game.objScore->Online());
    // The name is quoted, holds a comma and has spaces around it, and the lines end in CRLF;
    // readProfile must give back only the quoted text.
    writeFile("config.dat", "  \"Ann, the Great\" , ann@example.org\r\n\"Norway\"\r\n");
    game.readProfile();
    EXPECT_EQ(game.objScore->userName(), "Ann, the Great");
    EXPECT_EQ(game.objScore->useremail(), "ann@example.org");
    EXPECT_EQ(game.objScore->usercountry(), "Norway");
}

TEST_F(Submission, NothingPendingOrBelowAThousandIsNeverOffered) {
    // -1 finishes no game, so nothing is pending; 999 is one short of the 1000 threshold; both
    // give sayNotEnough without asking to connect.
    for (const int32_t points : {-1, 999}) {
        if (points > 0) finishGame(points);
        ASSERT_TRUE(run([&] { game.sendScoreMenu(false); }));
        EXPECT_EQ(game.strMode, Mode::Menu);
    }
    EXPECT_EQ(played("sayNotEnough"), 2u);
    EXPECT_EQ(played("checkConnected"), 0u);
    EXPECT_TRUE(sent.empty());
}

TEST_F(Submission, AnsweringNLeavesTheScorePending) {
    // The server would place the score, but answering N sends nothing and leaves the score
    // pending.
    answer = boardPlacing(sent, 1);
    finishGame(1000);
    pressWhenPlayed("checkConnected", "N");
    ASSERT_TRUE(run([&] { game.sendScoreMenu(false); }));
    EXPECT_EQ(played("checkConnected"), 1u);
    EXPECT_EQ(played("sendStatsToo"), 0u);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(scorePending());
}

TEST_F(Submission, YesThenYesPostsPlacesUploadsStatisticsAndClearsTheScore) {
    answer = boardPlacing(sent, 3);
    finishGame(1000);
    // The statistics file exists after the game and must be gone once the placed score's
    // statistics are uploaded.
    const std::string statsFile = game.statsUploadPath();
    ASSERT_TRUE(std::filesystem::exists(statsFile));
    pressWhenPlayed("checkConnected", "Y");
    pressWhenPlayed("sendStatsToo", "Y");
    ASSERT_TRUE(run([&] { game.sendScoreMenu(false); }));

    EXPECT_EQ(posts(), 1u);
    EXPECT_EQ(sent.front().get("UserName"), "Tester");
    EXPECT_EQ(sent.front().get("UserCountry"), "Nowhere");
    EXPECT_EQ(statsPieces(), 1u);
    EXPECT_EQ(played("sendingScore"), 1u);
    EXPECT_EQ(played("youMadeIt"), 1u);
    EXPECT_EQ(played("3"), 1u);
    EXPECT_EQ(game.strMode, Mode::Menu);
    EXPECT_FALSE(scorePending());
    EXPECT_FALSE(std::filesystem::exists(statsFile));
}

TEST_F(Submission, YesThenNoPostsWithoutStatistics) {
    answer = boardPlacing(sent, 10);
    finishGame(25000);
    pressWhenPlayed("checkConnected", "Y");
    pressWhenPlayed("sendStatsToo", "N");
    ASSERT_TRUE(run([&] { game.sendScoreMenu(false); }));
    EXPECT_EQ(posts(), 1u);
    EXPECT_EQ(statsPieces(), 0u);
    EXPECT_EQ(played("10"), 1u);
    EXPECT_FALSE(scorePending());
}

TEST_F(Submission, AScoreOutsideTheTopTenIsSentThenSaidNotEnoughAndCleared) {
    // Placing 0 means outside the top ten: the score is posted and cleared, but no statistics go
    // up even after Y.
    answer = boardPlacing(sent, 0);
    finishGame(1500);
    pressWhenPlayed("checkConnected", "Y");
    pressWhenPlayed("sendStatsToo", "Y");
    ASSERT_TRUE(run([&] { game.sendScoreMenu(false); }));
    EXPECT_EQ(posts(), 1u);
    EXPECT_EQ(statsPieces(), 0u) << "statistics go up only with a placed score";
    EXPECT_EQ(played("sayNotEnough"), 1u);
    EXPECT_EQ(played("youMadeIt"), 0u);
    EXPECT_FALSE(scorePending());
}

TEST_F(Submission, AFailedSendSaysErrorSendingKeepsTheScoreAndGoesOn) {
    // The spoils run in order and the answer each one sets carries into the next; "no server"
    // leaves the fixture's answer as it is.
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"no server", [] {}},
        {"a server error", [&] {
             answer = [](const std::string&) { return replyWith("", 503); };
         }},
        {"an edited pending score", [&] {
             answer = boardPlacing(sent, 1);
             // Overwriting the saved setup setting after the game makes the pending score fail to
             // send.
             fake.saveSetting("dizuvu", "settings", "setupInfo", ".1.-1");
         }},
    };
    for (const auto& c : cases) {
        finishGame(5000);
        c.spoil();
        const size_t before = played("errorSending");
        // The third argument is the play count that triggers the key, so each pass answers its own
        // new prompt and not one already played.
        pressWhenPlayed("checkConnected", "Y", played("checkConnected") + 1);
        pressWhenPlayed("sendStatsToo", "Y", played("sendStatsToo") + 1);
        ASSERT_TRUE(run([&] { game.sendScoreMenu(false); })) << c.what;
        EXPECT_EQ(played("errorSending"), before + 1) << c.what;
        EXPECT_EQ(game.strMode, Mode::Menu) << c.what;
        EXPECT_TRUE(scorePending()) << c.what;
    }
    EXPECT_EQ(played("youMadeIt"), 0u);
}

TEST_F(Submission, OfflineSaysNotConnected) {
    finishGame(5000);
    fake.setConnected(false);
    ASSERT_TRUE(run([&] { game.sendScoreMenu(false); }));
    EXPECT_EQ(played("sayNotConnected"), 1u);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(scorePending());
}

TEST_F(Submission, AutomaticPostingAsksNothingAndUploadsStatisticsOnlyWhenAskedAndPlaced) {
    const struct {
        bool autoStats;
        int position;
        size_t pieces;
    } cases[] = {{true, 2, 1}, {false, 2, 0}, {true, 0, 0}};
    for (const auto& c : cases) {
        // Clearing sent makes the counts per case; each pass clears the score, so finishGame
        // starts a new one.
        sent.clear();
        answer = boardPlacing(sent, c.position);
        game.blnAutoStats = c.autoStats;
        finishGame(8000);
        ASSERT_TRUE(run([&] { game.sendScoreMenu(true); }));
        EXPECT_EQ(posts(), 1u);
        EXPECT_EQ(statsPieces(), c.pieces) << c.autoStats << " " << c.position;
        EXPECT_FALSE(scorePending());
    }
    EXPECT_EQ(played("checkConnected"), 0u);
    EXPECT_EQ(played("sendStatsToo"), 0u);
}

TEST_F(Submission, ACheatingGameIsStoredAsFiftyAndNeverOffered) {
    game.lngCheatsUsed = 2;
    finishGame(500000);
    // After two cheats, even a 500000 game validates below the cutoff, so it is never offered or
    // sent.
    EXPECT_EQ(game.objScore->validateScore(1000), brindleScore::kBelowCutoff);
    ASSERT_TRUE(run([&] { game.sendScoreMenu(true); }));
    EXPECT_EQ(played("sayNotEnough"), 1u);
    EXPECT_TRUE(sent.empty());
}

TEST_F(Submission, AStrangePositionFromTheServerIsNotSpokenAsANumber) {
    finishGame(5000);
    answer = [&](const std::string& url) {
        // The positional reply names this post's TransID but carries a position that is not a
        // plain number, so the game must say sayNotEnough instead of speaking it.
        return replyWith(url.find("view_positional") != std::string::npos
                             ? ":" + sent.front().get("TransID") + "@4711;1~x^1[]"
                             : "OK");
    };
    ASSERT_TRUE(run([&] { game.sendScoreMenu(true); }));
    EXPECT_EQ(played("sayNotEnough"), 1u);
    EXPECT_EQ(played("youMadeIt"), 0u);
}

TEST_F(Submission, TheRemoteTopTenIsFetchedOrSaysNotConnected) {
    game.lngDifficulty = 3;
    answer = [](const std::string&) {
        return replyWith(score::formatTopList({{7000, "A", 4, "1"}, {6000, "B", 3, "2"}}));
    };
    ASSERT_TRUE(game.fetchRemoteTop10());
    // Difficulty 3 is sent to the server as GameDifficulty 7.
    EXPECT_EQ(sent.back().get("GameDifficulty"), "7");
    EXPECT_EQ(game.remoteTopScore(2), 6000);
    EXPECT_EQ(game.remoteTopLevel(1), 4);
    // Places are numbered from 1, and a place beyond the two returned reads as 0.
    EXPECT_EQ(game.remoteTopScore(3), 0);
    EXPECT_EQ(played("sayNotConnected"), 0u);

    answer = [](const std::string&) { return replyWith(""); };
    EXPECT_FALSE(game.fetchRemoteTop10()) << "an empty reply";
    fake.setConnected(false);
    EXPECT_FALSE(game.fetchRemoteTop10()) << "offline";
    // An empty reply and being offline each fail the fetch and each play sayNotConnected once.
    EXPECT_EQ(played("sayNotConnected"), 2u);
    EXPECT_EQ(game.strMode, Mode::Menu);
}
