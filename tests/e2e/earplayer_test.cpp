// The player by ear against its goal: from the main menu of the real game, an Easy game
// whose first two levels it finishes hearing only the mix and pressing only keys.
#include "e2e/harness.h"
#include "e2e/player/earplayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace e2e {
namespace {

class EarPlayerTest : public RealGameTest {};

// Five minutes of play for the two levels' 40 coins, 7.5 s a coin: a player who has
// learned the sonar walks to a coin a few squares away in a few seconds, and the robot
// sets the pace (it walks a square every 0.92 s on level 1 and 0.65 s on level 2). An
// item may bring a level more coins, as the timing of play decides; the player then ends
// the level with Space once the game says "enough coins". Should it miss that and take
// them all (seed 1 has had up to 63 in the two levels), the same pace allows 7.5 s for
// each coin taken.
constexpr double kSecondsPerCoin = 7.5;
constexpr double kFairSeconds = 40 * kSecondsPerCoin;
constexpr double kLongestRun = 80 * kSecondsPerCoin;

// It hears in real time, so it runs alone on the machine (bench/README.md has the figures
// of five seeds; bench/ear_player.sh plays them).
TEST_F(EarPlayerTest, FinishesLevelsOneAndTwoOnEasy) {
    player::PlayerOptions options;
    options.seed = "1";
    options.timeLimit = kLongestRun;
    // A failed run keeps its mix and beliefs in the build folder's test output.
    options.keepFolder = std::string(std::getenv("CLATTERBOX_BIN")) + "/../Testing/earplayer";
    const player::RunResult result = player::EarPlayer(options).play();
    EXPECT_TRUE(result.finished) << result.why << "; the mix and the beliefs are in " << result.keptIn;
    EXPECT_GE(result.coins, 40) << "every coin of both levels is heard taken";
    EXPECT_LE(result.seconds, std::max(kFairSeconds, kSecondsPerCoin * result.coins));
}

}  // namespace
}  // namespace e2e
