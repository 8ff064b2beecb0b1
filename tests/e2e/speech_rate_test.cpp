// The real game at a fast speech rate, by ear: the menus, the rate item, a number and a
// game start are heard as the speech stretched to the rate, never as recorded.
#include "e2e/harness.h"

#include <gtest/gtest.h>

#include <string>

namespace e2e {
namespace {

class FastSpeech : public RealGameTest {
protected:
    // Hears a speech recording at `percent`, and makes sure it was not the recorded one:
    // the recording as recorded scores under the threshold where the fast one was heard.
    static bool hearAt(Game& game, const std::string& name, int percent) {
        const auto heard = game.hear(game.ear().atRate(name, percent));
        if (!heard) return false;
        const Template& recorded = game.ear().sound(name);
        const auto asRecorded = game.heardBetween(recorded, heard->at - 0.05, heard->at + recorded.seconds() + 0.05);
        EXPECT_TRUE(asRecorded.empty()) << name << " was heard as recorded at " << heard->at << " s";
        return asRecorded.empty();
    }
};

// The rate kept at 175 % is taken at start-up; the options item makes it the fastest,
// says so at it and keeps it; the main menu, the difficulty menu, the level's
// announcement and its number follow at the fastest.
TEST_F(FastSpeech, TheMenusANumberAndAGameStartAreHeardAtTheFastestRate) {
    Game game({.soundSettings = "speech rate=175\n"});
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.hear("gameIntro", 90));
    ASSERT_TRUE(hearAt(game, "arrows", 175));
    ASSERT_TRUE(hearAt(game, "startGame", 175));
    ASSERT_TRUE(game.press("Down"));
    ASSERT_TRUE(hearAt(game, "options", 175));
    ASSERT_TRUE(game.press("Return"));
    ASSERT_TRUE(hearAt(game, "backgroundMusic", 175));
    ASSERT_TRUE(game.press("End Up Up"));   // past the own voice, the last option
    ASSERT_TRUE(hearAt(game, "speechRate", 175));
    ASSERT_TRUE(hearAt(game, "rate175", 175));
    ASSERT_TRUE(game.press("Return"));
    ASSERT_TRUE(hearAt(game, "rate200", 200));
    EXPECT_NE(game.readFile(game.folder() + "/config/clatterbox/clatterbox.ini").find("speech rate=200"),
              std::string::npos);

    ASSERT_TRUE(game.press("Escape"));
    ASSERT_TRUE(hearAt(game, "arrows", 200));
    ASSERT_TRUE(hearAt(game, "startGame", 200));
    ASSERT_TRUE(game.press("Return"));
    ASSERT_TRUE(hearAt(game, "difficultyArrows", 200));
    ASSERT_TRUE(hearAt(game, "dif1", 200));
    ASSERT_TRUE(game.press("Return"));
    ASSERT_TRUE(hearAt(game, "sayLevel", 200));
    ASSERT_TRUE(hearAt(game, "1", 200));
}

}  // namespace
}  // namespace e2e
