// The real game by ear: typed codes answer "on" and "off", and the tools carried work
// from their keys.
#include "e2e/harness.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

class ToolsForReal : public ::testing::Test {
protected:
    static constexpr double kWarpOverFusionLikeness = 0.45;

    void SetUp() override {
        const std::string why = Game::missing();
        if (!why.empty()) GTEST_SKIP() << why;
    }

    static bool toMainMenu(Game& game) {
        return game.start() && game.hear("gameIntro", 90) && game.hear("arrows") && game.hear("startGame");
    }

    // Types a word key by key, as xdotool names the keys.
    static bool type(Game& game, const std::string& word) {
        for (char c : word)
            if (!game.press(std::string(1, c))) return false;
        return true;
    }
};

TEST_F(ToolsForReal, CodesAtTheMenuSayOnThenOff) {
    Game game;
    ASSERT_TRUE(toMainMenu(game));
    ASSERT_TRUE(type(game, "vexvexvex"));
    ASSERT_TRUE(game.hear("on"));
    ASSERT_TRUE(type(game, "vexvexvex"));
    ASSERT_TRUE(game.hear("off"));
}

TEST_F(ToolsForReal, HeadStartToolsAreReportedAndUsedFromTheirKeys) {
    Game game;
    ASSERT_TRUE(toMainMenu(game));
    ASSERT_TRUE(type(game, "earlyboon"));
    ASSERT_TRUE(game.hear("on"));
    ASSERT_TRUE(game.press("Return") && game.hear("difficultyArrows") && game.hear("dif1"));
    ASSERT_TRUE(game.press("Return") && game.hear("sayLevel") && game.hear("1"));

    // The inventory: ten of each of the first three tools.
    ASSERT_TRUE(game.press("i"));
    for (const char* sound : {"10", "sayNeutralize", "10", "sayFusion", "10", "sayCollect"}) {
        SCOPED_TRACE(sound);
        ASSERT_TRUE(game.hear(sound));
    }

    // The neutralizer sounds; the wall fusion then carries the player through the left wall.
    // The fusion's loop plays as loud as the warp for as long as the tool lasts, which holds
    // the warp's likeness at 0.67 to 0.73 (measured); nothing else in a level comes above 0.2.
    ASSERT_TRUE(game.press("e"));
    ASSERT_TRUE(game.hear("neutralize"));
    ASSERT_TRUE(game.press("w"));
    const double fused = game.now();
    ASSERT_TRUE(game.press("Left"));
    ASSERT_TRUE(game.hear("wallWarp", 45, kWarpOverFusionLikeness));
    EXPECT_TRUE(game.heardBetween("smash", fused, game.now()).empty());
}

}  // namespace
}  // namespace e2e
