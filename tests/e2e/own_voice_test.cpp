// The real game in the player's own voice, beside a private speech-dispatcher that the
// test starts: its module takes a set time to "speak" each text and records it, so the
// texts are checked whole and in order, and the game's waits against the daemon's ends.
#include "e2e/harness.h"
#include "support/private_speechd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace e2e {
namespace {

using cbtest::PrivateSpeechd;
using Texts = std::vector<std::string>;

class OwnVoiceForReal : public RealGameTest {};

TEST_F(OwnVoiceForReal, AMenuWalkAGameItsNumbersAndTheGameOverAreSaidAsWholeSentences) {
    PrivateSpeechd daemon(0.3);
    ASSERT_TRUE(daemon.started());
    Setup setup;
    setup.ownVoice = true;
    Game game(setup);
    ASSERT_TRUE(game.start());
    // Each step waits for the text it brings to begin (or, where the game waits for it, to end).
    const auto step = [&](const std::string& keys, size_t texts, bool ended) {
        return (keys.empty() || game.press(keys)) && daemon.waitForTexts(texts, ended, 60);
    };
    ASSERT_TRUE(step("", 2, false)) << "the main menu";
    ASSERT_TRUE(step("Down", 3, false));
    ASSERT_TRUE(step("Up", 4, false));
    ASSERT_TRUE(step("Return", 6, false)) << "the difficulty menu";
    ASSERT_TRUE(step("Return", 7, true)) << "the game starts";
    ASSERT_TRUE(step("Shift_L", 8, true)) << "the score and the level";
    ASSERT_TRUE(step("Escape", 9, false));
    ASSERT_TRUE(step("Return", 14, false)) << "the game over, then the main menu again";

    EXPECT_EQ(daemon.texts(), (Texts{
                                  "Main menu. Use the up and down arrows to choose, and Enter to select.",
                                  "Start game",
                                  "Options",
                                  "Start game",
                                  "Choose a difficulty. Use the up and down arrows to choose, and Enter to select.",
                                  "Easy",
                                  "Level 1",
                                  "0 points, Level 1",
                                  "Do you really want to end this game? Press Enter to end it, or any other key "
                                  "to keep playing.",
                                  "Game over.",
                                  "Your final score is",
                                  "0 points",
                                  "Main menu. Use the up and down arrows to choose, and Enter to select.",
                                  "Start game",
                              }));
    // The prompts the game waits for are said to their end: had it not waited, the next
    // prompt would have cut them off. A second passes after "Game over.", as designed.
    const std::vector<PrivateSpeechd::Said> said = daemon.said();
    ASSERT_EQ(said.size(), 14u);
    for (const size_t waited : {0u, 4u, 6u, 7u, 9u, 10u, 11u, 12u}) {
        EXPECT_TRUE(said[waited].end) << said[waited].text << " was cut off";
        if (said[waited].end) EXPECT_GE(said[waited + 1].begin, *said[waited].end) << said[waited + 1].text;
    }
    if (said[9].end) EXPECT_GE(said[10].begin, *said[9].end + 1.0);
    // The game-over music is still a recording, heard between the score and the menu.
    EXPECT_TRUE(game.hear("gameOver", 30));
}

// Without a daemon the recordings say that the own voice is missing, and go on.
TEST_F(OwnVoiceForReal, WithoutSpeechDispatcherTheRecordingsSaySoAndStay) {
    // Pointed where no daemon listens (never at one the machine may run).
    const char* old = std::getenv("SPEECHD_ADDRESS");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/clatterbox-test/speechd.sock", 1);
    struct Restore {
        const std::optional<std::string>& saved;
        ~Restore() { saved ? setenv("SPEECHD_ADDRESS", saved->c_str(), 1) : unsetenv("SPEECHD_ADDRESS"); }
    } restore{saved};
    Setup setup;
    setup.ownVoice = true;
    Game game(setup);
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.hear("ownVoiceNotAvailable", 60));
    ASSERT_TRUE(game.hear("arrows", 60));
    ASSERT_TRUE(game.hear("startGame", 60));
}

}  // namespace
}  // namespace e2e
