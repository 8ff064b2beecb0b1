// The player's beliefs about the field, fed with what the mixer's law makes of known places.
#include "e2e/player/field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace e2e::player {
namespace {

// What the ear hears of a sound on `at` from `from`: pan = across / distance, loudness 1 / distance.
Bearing heardFrom(Cell from, Cell at, double oneSquare = 1) {
    const double dx = at.x - from.x, dy = at.y - from.y;
    const double distance = std::hypot(dx, dy);
    return {dx / distance, oneSquare / std::max(distance, 1.0), oneSquare};
}

// Heard from two squares, a coin is placed, and surer than from the first alone. A coin
// on the player's row counts as level, and one row down as below.
TEST(CoinMapTest, PlacesACoinFromTwoHearings) {
    struct Case {
        Cell coin, first, second;
    };
    for (const Case& c : {Case{{3, -2}, {-4, -6}, {-4, -3}}, Case{{-9, 10}, {0, 10}, {-5, 5}},
                          Case{{5, 5}, {5, -4}, {0, 0}}, Case{{2, 1}, {2, 0}, {1, 0}}}) {
        SCOPED_TRACE(testing::Message() << "coin at (" << c.coin.x << ", " << c.coin.y << ")");
        CoinMap map;
        double sureBefore = 0;
        for (Cell from : {c.first, c.second}) {
            const auto before = map.where(7);
            if (before) sureBefore = before->second;
            ASSERT_TRUE(map.hear(7, from, heardFrom(from, c.coin), c.coin.y > from.y));
            map.visit(from);
        }
        const auto place = map.where(7);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->first, c.coin);
        EXPECT_GT(place->second, sureBefore);
        map.taken(c.coin);
        EXPECT_FALSE(map.where(7)) << "the coin taken is forgotten";
    }
}

// A hearing no square can give (below the bottom row, or level with the player but
// straight ahead of the top wall) is not believed and leaves the map as it was.
TEST(CoinMapTest, RefusesAHearingNoSquareCanGive) {
    CoinMap map;
    EXPECT_FALSE(map.hear(3, {0, 10}, {0.0, 0.3, 1}, true));
    EXPECT_FALSE(map.hear(3, {-10, -10}, {0.0, 0.1, 1}, false));
    EXPECT_FALSE(map.where(3));
}

// The robot walks from its corner toward the player, one square at a time, along either
// axis by chance; heard at every step (with no hint whether it is above or below), it is
// followed to its square once within twelve squares of the player; with half its steps
// unheard, to within the one step unheard.
TEST(RobotTrackTest, FollowsTheRobotByItsSteps) {
    constexpr int kNear = 12;
    for (int heardEvery : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "one step in " << heardEvery << " heard");
        std::mt19937 random(5);
        RobotTrack track;
        track.reset();
        Cell robot{kHalfField, kHalfField};
        const Cell player{-3, -8};
        int steps = 0;
        while (stepsBetween(robot, player) > 1) {
            const bool alongX = robot.y == player.y || (robot.x != player.x && random() % 2);
            if (alongX) robot.x += robot.x < player.x ? 1 : -1;
            else robot.y += robot.y < player.y ? 1 : -1;
            ++steps;
            track.stepped(1, player, steps % heardEvery == 0 ? std::optional(heardFrom(player, robot)) : std::nullopt);
            // Far off, a step along x and one along y sound almost alike; near by they do not.
            if (stepsBetween(robot, player) <= kNear) {
                EXPECT_LE(stepsBetween(track.likeliest(), robot), heardEvery == 1 ? 0 : 2) << "step " << steps;
            }
            if (stepsBetween(robot, player) <= 2) {
                EXPECT_GT(track.near(player, 2), 0.5) << "step " << steps;
            }
        }
    }
}

}  // namespace
}  // namespace e2e::player
