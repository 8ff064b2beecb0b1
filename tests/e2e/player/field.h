// What the player by ear believes about the field: where each coin it has heard may lie
// and where the robot may stand, each as a weight on every square, built only from what
// it heard and from the rules (coins lie on -9..10, the sonar names coins within ten
// squares each way, the robot steps one square toward the player at its own pace).
#pragma once

#include <array>
#include <map>
#include <optional>

namespace e2e::player {

inline constexpr int kHalfField = 10;
inline constexpr int kFieldSide = 2 * kHalfField + 1;

struct Cell {
    int x = -kHalfField, y = -kHalfField;
    bool operator==(const Cell&) const = default;
};

// One weight per square of the field.
using FieldWeights = std::array<double, kFieldSide * kFieldSide>;

inline int cellIndex(Cell c) { return (c.x + kHalfField) * kFieldSide + (c.y + kHalfField); }
inline Cell cellAt(int index) { return {index / kFieldSide - kHalfField, index % kFieldSide - kHalfField}; }
inline bool onField(Cell c) { return c.x >= -kHalfField && c.x <= kHalfField && c.y >= -kHalfField && c.y <= kHalfField; }
inline int stepsBetween(Cell a, Cell b) { return (a.x > b.x ? a.x - b.x : b.x - a.x) + (a.y > b.y ? a.y - b.y : b.y - a.y); }

// One hearing of a positioned sound: its pan (-1 left .. 1 right, the share of the
// distance that lies across) and its loudness (one square away: `oneSquare`).
struct Bearing {
    double pan = 0;
    double loudness = 0;
    double oneSquare = 1;
};

// The coins heard this level, each known by its own pitch (its slot in the coin table).
class CoinMap {
public:
    // A level's coins are new: forget all.
    void clear();
    // The coin of slot `slot`, heard from `from` as `bearing`, below the player's row or not;
    // false when no square left could sound like that (the hearing is not believed).
    bool hear(int slot, Cell from, const Bearing& bearing, bool below);
    // The player stood here: no coin is left on this square.
    void visit(Cell at);
    // Where coin `slot` most likely lies, and how sure (the share of the weight on that square).
    std::optional<std::pair<Cell, double>> where(int slot) const;
    // A coin was taken here: the coin believed nearest to this square is gone.
    void taken(Cell at);

private:
    std::map<int, FieldWeights> m_logWeights;   // per slot: log-likelihood of each square
    std::array<bool, kFieldSide * kFieldSide> m_visited{};
};

// The robot, followed from where it is known to start by the rule of its steps and by
// the pan and loudness of each step heard.
class RobotTrack {
public:
    // The robot stands at its corner (10, 10): at the start of a game and after a catch.
    void reset();
    // The robot took `steps` steps toward the player standing at `player`; the last was
    // heard as `bearing` (none: not heard).
    void stepped(int steps, Cell player, const std::optional<Bearing>& bearing);
    // The weight of the robot standing within `reach` steps of `cell`.
    double near(Cell cell, int reach) const;
    // The square it most likely stands on.
    Cell likeliest() const;

private:
    FieldWeights m_weights{};
};

}  // namespace e2e::player
