// The Windows build's game under Wine, played by ear as on Linux: keys typed into its
// window, and what a player hears found in the mix OpenAL Soft wrote, in order.
#include "e2e/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace e2e {
namespace {

class OnWindows : public RealGameTest {
protected:
    void SetUp() override {
        const std::string why = Game::missing(true);
        if (!why.empty()) GTEST_SKIP() << why;
    }
};

// The introduction, the main menu walked both ways, an easy game started and its level
// announced, the game left, and quit: the program ends by itself.
TEST_F(OnWindows, IntroductionMenuGameAndQuit) {
    Game game({.underWine = true});
    ASSERT_TRUE(toMainMenu(game)) << "no introduction and main menu";
    for (const auto& [key, item] : std::vector<std::pair<std::string, std::string>>{
             {"Down", "options"}, {"Down", "viewLocalTop10"}, {"Up", "options"}, {"Up", "startGame"}}) {
        SCOPED_TRACE(key + " to " + item);
        ASSERT_TRUE(game.press(key));
        ASSERT_TRUE(game.hear(item));
    }
    ASSERT_TRUE(game.press("Return"));
    ASSERT_TRUE(game.hear("difficultyArrows"));
    ASSERT_TRUE(game.hear("dif1"));
    ASSERT_TRUE(game.press("Return"));
    ASSERT_TRUE(game.hear("sayLevel"));
    ASSERT_TRUE(game.hear("1"));

    ASSERT_TRUE(game.press("Escape"));
    ASSERT_TRUE(game.hear("confirmExit"));
    ASSERT_TRUE(game.press("Return"));
    ASSERT_TRUE(game.hear("gameOver", 60));
    ASSERT_TRUE(game.hear("arrows", 60)) << "not back in the main menu";
    ASSERT_TRUE(game.hear("startGame"));
    ASSERT_TRUE(quitFromMainMenu(game));
    EXPECT_EQ(lines(game.readFile("highscor.dat")).size(), 60u) << "the game's files are not in its folder";
}

}  // namespace
}  // namespace e2e
