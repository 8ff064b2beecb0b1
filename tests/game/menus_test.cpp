// The menu engine, the main menu and the exit confirmation, driven by keys as a player would.
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using cbtest::Ended;
using Names = std::vector<std::string>;

struct MenusTest : cbtest::MenuFixture {
    MenusTest() {
        prepareLikeStartup();
        startHearing();
    }

    Ended runMainMenu(int64_t forMs) {
        fake.endRunAt(t0 + forMs);
        return runGuarded([this] { game.mainMenu(); });
    }
};

// Every recording of the fake folder is spoken in 300 ms: "arrows" ends at about 300,
// and "startGame" is spoken then.
TEST_F(MenusTest, TheArrowsStopAtBothEndsWithoutWrappingAndHomeAndEndJump) {
    tap(500, "Up");      // on the first item: silent
    tap(800, "End");     // "quit"
    tap(1100, "Down");   // on the last item: silent
    tap(1400, "Home");   // "startGame"
    tap(1700, "Down");   // "options"
    tap(2000, "Tab");    // Tab moves down too: "viewLocalTop10"
    EXPECT_EQ(runMainMenu(2500), Ended::Script);
    EXPECT_EQ(prompts(), (Names{"arrows", "startGame", "quit", "startGame", "options", "viewLocalTop10"}));
    EXPECT_EQ(game.strMode, Mode::Menu);
    EXPECT_EQ(played("menuBackground"), 1u);
}

TEST_F(MenusTest, EveryItemIsSpokenByItsOwnName) {
    for (int k = 0; k < 8; ++k) tap(500 + 200 * k, "Down");
    runMainMenu(2500);
    EXPECT_EQ(prompts(), (Names{"arrows", "startGame", "options", "viewLocalTop10", "viewRemoteTop10", "sendScore",
                                "learnSounds", "testSpeakers", "quit"}));
}

TEST_F(MenusTest, AKeyDuringTheInstructionsCutsThemShortWithoutMovingTheSelection) {
    plat::fake::writeFakeRecording(folder, "arrows", 5000);
    tap(100, "Down");
    tap(1000, "Down");
    runMainMenu(1500);
    EXPECT_EQ(prompts(), (Names{"arrows", "startGame", "options"}));
    const auto startGame = fake.lastEvent("startGame", "play");
    ASSERT_TRUE(startGame);
    EXPECT_LT(startGame->timeMs, t0 + 200) << "the instructions ended at the key";
}

// "thanks" plays on; a key ends it only once 2 s have passed.
TEST_F(MenusTest, EscapeQuitsAfterThanksWhichAKeyMayCutAfterTwoSeconds) {
    plat::fake::writeFakeRecording(folder, "thanks", 6000);
    game.blnBackgroundMusic = true;
    tap(500, "Escape");
    tap(800, "A");
    EXPECT_EQ(runMainMenu(20000), Ended::ProgramExit);
    const auto thanks = fake.lastEvent("thanks", "play");
    ASSERT_TRUE(thanks);
    EXPECT_NEAR(static_cast<double>(fake.nowMs() - thanks->timeMs), 2001.0, 3.0);
    EXPECT_FALSE(fake.playingNow("menuBackground"));
    EXPECT_EQ(prompts().back(), "thanks");
}

TEST_F(MenusTest, QuitIsTheLastItem) {
    tap(500, "End");
    tap(800, "Enter");
    EXPECT_EQ(runMainMenu(5000), Ended::ProgramExit);
    EXPECT_EQ(prompts(), (Names{"arrows", "startGame", "quit", "thanks"}));
}

TEST_F(MenusTest, StartGameAndADifficultyStartAGame) {
    tap(500, "Enter");   // "startGame": the difficulty menu speaks "difficultyArrows", "dif1"
    tap(1300, "Down");   // "dif2"
    tap(1600, "Enter");
    fake.endRunWhen([this] { return game.strMode == Mode::Game; });
    EXPECT_EQ(runMainMenu(10000), Ended::Script);
    EXPECT_EQ(game.lngDifficulty, 2);
    EXPECT_EQ(prompts(), (Names{"arrows", "startGame", "difficultyArrows", "dif1", "dif2"}));
}

TEST_F(MenusTest, GoingBackFromTheDifficultyMenuReturnsToTheMainMenu) {
    tap(500, "Enter");
    tap(1300, "Escape");
    runMainMenu(3000);
    EXPECT_EQ(prompts(), (Names{"arrows", "startGame", "difficultyArrows", "dif1", "arrows", "startGame"}));
    EXPECT_EQ(game.strMode, Mode::Menu);
}

// Escape during play asks "confirmExit"; Enter ends the game, whose game over unwinds
// to the main menu, which starts afresh with its music.
TEST_F(MenusTest, ConfirmingEscapeDuringAGameEndsItAndTheMenuStartsAgain) {
    tap(500, "Enter");
    tap(1300, "Enter");  // Easy
    fake.at(t0 + 2000, [this] { freezeMovers(); });
    tap(2100, "Escape");
    tap(2400, "Enter");
    runMainMenu(30000);
    EXPECT_EQ(played("confirmExit"), 1u);
    EXPECT_GE(played("sayGameOver"), 1u);
    EXPECT_EQ(fake.count("menuBackground", "create"), 2u);
    const Names heard = prompts();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[heard.size() - 2], "arrows");
    EXPECT_EQ(heard.back(), "startGame");
}

TEST_F(MenusTest, AMissingMenuRecordingIsNamedAndEndsTheProgramCleanly) {
    removeFile("viewLocalTop10.wav");
    tap(500, "Down");
    tap(800, "Down");
    EXPECT_EQ(runMainMenu(5000), Ended::ProgramExit);
    ASSERT_EQ(fake.messages().size(), 1u);
    EXPECT_EQ(fake.messages()[0].text, "File viewLocalTop10 not found. Please contact Brindle Games support");
    EXPECT_EQ(fake.messages()[0].title, "Error");
    EXPECT_LT(fake.nowMs(), t0 + 900) << "the program ends when the item is reached";
}

// Two steps of Page Down during play, then the game ends: the options file keeps them.
TEST_F(MenusTest, TheVolumeSetDuringAGameIsSavedWhenItEnds) {
    startGameDirect(1);
    freezeMovers();
    t0 = fake.nowMs();
    tap(100, "PageDown");
    tap(300, "PageDown");
    tap(600, "Escape");
    tap(900, "Enter");
    EXPECT_EQ(playFor(30000), Ended::GameEnded);
    EXPECT_EQ(game.lngSavedVolume, -100);
    const std::string options = readFile("options.dat");
    EXPECT_EQ(options.substr(options.rfind("#\r\n") + 3), "-100\r\n");
}

// The key that answers "go on" is no move of the game: an E uses no neutralizer.
TEST_F(MenusTest, TheKeyThatAnswersTheExitQuestionDoesNotActInTheGame) {
    startGameDirect(1);
    freezeMovers();
    game.arrTools[1] = 1;
    fake.tapKey(fake.nowMs() + 100, "E");
    fake.endRunAt(fake.nowMs() + 60000);
    ASSERT_EQ(runGuarded([this] { game.confirmExit(); }), Ended::Script);
    playFor(300);
    EXPECT_EQ(game.arrTools[1], 1);
    EXPECT_EQ(played("neutralize"), 0u);
}

struct ConfirmCase {
    std::vector<const char*> keys;  // tapped 100 ms apart
    bool gameEnds;
};

TEST_F(MenusTest, InTheExitConfirmationOnlyEnterEndsTheGame) {
    const ConfirmCase cases[] = {
        {{"Space"}, false},
        {{"Tab"}, false},
        {{"A"}, false},
        {{"Escape", "Escape", "N"}, false},
        {{"Escape", "Enter"}, true},
    };
    for (const ConfirmCase& c : cases) {
        startGameDirect(1);
        freezeMovers();
        const int64_t start = fake.nowMs();
        const int64_t stoodBefore = fake.nowMs() - game.tick();
        for (size_t k = 0; k < c.keys.size(); ++k) fake.tapKey(start + 100 * static_cast<int64_t>(k + 1), c.keys[k]);
        fake.endRunAt(start + 60000);
        const Ended ended = runGuarded([this] { game.confirmExit(); });
        SCOPED_TRACE(c.keys.back());
        if (c.gameEnds) {
            EXPECT_EQ(ended, Ended::GameEnded);
            continue;
        }
        EXPECT_EQ(ended, Ended::Script) << "the game goes on";
        const int64_t asked = fake.nowMs() - start;
        EXPECT_NEAR(static_cast<double>(asked), 100.0 * static_cast<double>(c.keys.size()), 2.0);
        EXPECT_EQ(game.strMode, Mode::Game);
        EXPECT_GT(game.lngHealth, 0);
        EXPECT_FALSE(game.objSayBuffer->isPlaying());
        // The game clock stood still while the question was asked.
        EXPECT_NEAR(static_cast<double>(fake.nowMs() - game.tick() - stoodBefore), static_cast<double>(asked), 1.0);
        fake.advance(500);
        fake.doEvents();
    }
}

}  // namespace
