// The real game in the player's own voice, beside a private speech-dispatcher that the
// test starts (tests/support/private_speechd.h): its output module takes a set time to
// "speak" each text and records when it began and ended, so the texts are checked whole
// and in order, and the game's waits against the daemon's ends. The test only ever waits
// for texts to appear in that record, with generous bounds; the times it compares are the
// module's own, in the order the daemon's events impose, never a margin of real time.
#include "e2e/harness.h"
#include "support/private_speechd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace e2e {
namespace {

using cbtest::PrivateSpeechd;
using Texts = std::vector<std::string>;

// The record as lines ("begin end text", "-" for a text cut off), for a failure's message.
std::string record(const PrivateSpeechd& daemon) {
    std::ostringstream out;
    const std::vector<PrivateSpeechd::Said> said = daemon.said();
    const double first = said.empty() ? 0 : said.front().begin;
    char line[64];
    for (size_t i = 0; i < said.size(); ++i) {
        std::snprintf(line, sizeof line, "%2zu %8.3f ", i, said[i].begin - first);
        out << line;
        if (said[i].end) {
            std::snprintf(line, sizeof line, "%8.3f ", *said[i].end - first);
            out << line;
        } else {
            out << "       - ";
        }
        out << said[i].text << '\n';
    }
    return out.str();
}

class OwnVoiceForReal : public RealGameTest {};

// The own voice stored in clatterbox.ini. A menu walk (down, up, Enter), a game at Easy,
// its score and level (Shift), an end asked for (Escape, Enter), the game over and the
// main menu again: each text the daemon is given is a whole sentence, in order.
TEST_F(OwnVoiceForReal, AMenuWalkAGameItsNumbersAndTheGameOverAreSaidAsWholeSentences) {
    PrivateSpeechd daemon(0.3);
    ASSERT_TRUE(daemon.started()) << "no private speech-dispatcher";
    e2e::Setup setup;
    setup.soundSettings = "own voice=1\n";
    Game game(setup);
    ASSERT_TRUE(game.start());
    // Each step types its keys, then waits for the text they bring to begin (or, where
    // the next key must not cut it, to end).
    const auto step = [&](const std::string& keys, size_t texts, bool ended) {
        return (keys.empty() || game.press(keys)) && daemon.waitForTexts(texts, ended, 90);
    };
    ASSERT_TRUE(step("", 2, false)) << "the main menu\n" << record(daemon);
    ASSERT_TRUE(step("Down", 3, false)) << record(daemon);
    ASSERT_TRUE(step("Up", 4, false)) << record(daemon);
    ASSERT_TRUE(step("Return", 6, false)) << "the difficulty menu\n" << record(daemon);
    ASSERT_TRUE(step("Return", 7, true)) << "the game starts\n" << record(daemon);
    ASSERT_TRUE(step("Shift_L", 8, true)) << "the score and the level\n" << record(daemon);
    ASSERT_TRUE(step("Escape", 9, false)) << record(daemon);
    ASSERT_TRUE(step("Return", 14, false)) << "the game over, then the main menu again\n" << record(daemon);
    if (std::getenv("CLATTERBOX_E2E_VERBOSE")) std::fprintf(stderr, "[e2e] said:\n%s", record(daemon).c_str());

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
                              }))
        << record(daemon);
    const std::vector<PrivateSpeechd::Said> said = daemon.said();
    ASSERT_EQ(said.size(), 14u);
    // Where the game waits for a recording it waits for the text: no key of the test falls
    // in these, and each is said to its end before the next begins. Had the game not
    // waited, the next text would have taken its channel and cut it off (no end).
    for (const size_t waited : {0u, 4u, 9u, 10u, 11u, 12u}) {
        EXPECT_TRUE(said[waited].end) << said[waited].text << " was cut off\n" << record(daemon);
        if (said[waited].end) {
            EXPECT_GE(said[waited + 1].begin, *said[waited].end) << said[waited + 1].text << '\n' << record(daemon);
        }
    }
    // A second passes after "Game over.", as it does after the recording.
    if (said[9].end) {
        EXPECT_GE(said[10].begin, *said[9].end + 1.0) << record(daemon);
    }
    // The level's announcement and the score are said whole (the test's next key waited
    // for their ends, which the daemon reported).
    for (const size_t whole : {6u, 7u}) EXPECT_TRUE(said[whole].end) << said[whole].text << '\n' << record(daemon);
    // The game-over music is still a recording, heard; the speech recordings never are.
    EXPECT_TRUE(game.hear("gameOver", 30));
    for (const char* recording : {"arrows", "startGame", "difficultyArrows", "sayLevel", "sayGameOver"})
        EXPECT_TRUE(game.heardBetween(recording, 0, game.now()).empty()) << recording << " was heard as recorded";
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
    e2e::Setup setup;
    setup.soundSettings = "own voice=1\n";
    Game game(setup);
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.hear("ownVoiceNotAvailable", 60));
    ASSERT_TRUE(game.hear("arrows", 60));
    ASSERT_TRUE(game.hear("startGame", 60));
}

}  // namespace
}  // namespace e2e
