// The one random generator is seeded from the calendar and the clock when the window is
// made: every moment of every real date gives its own game.
#include "support/game_on_fake.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The first draws of a window made at that moment.
std::vector<int32_t> firstDraws(const plat::DateTime& when) {
    cbtest::GameOnFake run({.recordings = false, .profile = false, .seed = std::nullopt, .startsAt = when});
    std::vector<int32_t> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(run.game.randomBetween(1, 1000000));
    return draws;
}

}  // namespace

// The seconds since year 0 overflow 32 bits for every real date; their low bits must still
// tell the moments apart rather than saturate into one seed for all of them.
TEST(ClockSeed, EveryMomentOfARealDatePlaysItsOwnGame) {
    const std::vector<plat::DateTime> moments = {
        {2024, 3, 15, 14, 30, 0}, {2024, 3, 15, 14, 30, 1}, {2024, 3, 16, 14, 30, 0},
        {2031, 12, 31, 23, 59, 59}, {9999, 12, 31, 23, 59, 59},
    };
    std::set<std::vector<int32_t>> games;
    for (const plat::DateTime& when : moments) games.insert(firstDraws(when));
    EXPECT_EQ(games.size(), moments.size());
    EXPECT_EQ(firstDraws(moments[0]), firstDraws(moments[0]));
}
