// The player's beliefs about the field: a weight on every square for each coin heard and
// for the robot, updated by each hearing through the mixer's law (pan = across / distance,
// loudness falling as 1 / distance) and by the rules of the game.
#include "e2e/player/field.h"

#include <algorithm>
#include <cmath>

namespace e2e::player {
namespace {

// Coins are placed on -9..10 each way.
constexpr int kLowestCoin = 1 - kHalfField;
// The sonar names coins at most this many squares away along each axis.
constexpr int kSonarReach = 10;
// How far a hearing may stray from the mixer's law: the pan within a few hundredths,
// the loudness within a third (more near by, where the ping's start is loudest).
constexpr double kCoinPanSpread = 0.06, kCoinLoudSpread = 0.35, kNearLoudSpread = 0.8;
constexpr double kRobotPanSpread = 0.1, kRobotLoudSpread = 0.35;
// A square that breaks a rule of the game, in log-likelihood: as good as impossible.
constexpr double kImpossible = -60;
// A hearing that fits no square better than this is not believed.
constexpr double kUnheardOf = -12;
// Older hearings count this much less at each new one: a square wrongly reckoned fades.
constexpr double kForget = 0.8;
// The robot may always be somewhere else than followed: a little weight everywhere.
constexpr double kRobotSurprise = 1e-4;

double square(double v) { return v * v; }

// The log-likelihood of hearing `bearing` from `from` for a sound on `at`.
double fit(Cell from, Cell at, const Bearing& bearing, double panSpread, double loudSpread) {
    const double dx = at.x - from.x, dy = at.y - from.y;
    const double distance = std::hypot(dx, dy);
    if (distance == 0) return kImpossible;
    double log = -0.5 * square((bearing.pan - dx / distance) / panSpread);
    const double expected = bearing.oneSquare / std::max(distance, 1.0);
    const double ratio = std::log(std::max(bearing.loudness, 1e-6) / expected);
    // Close by the mixer's start is louder than the law: a louder hearing there is no surprise.
    const double spread = distance < 2 && ratio > 0 ? kNearLoudSpread : loudSpread;
    log -= 0.5 * square(ratio / spread);
    return log;
}

}  // namespace

void CoinMap::clear() {
    m_logWeights.clear();
    m_visited.fill(false);
}

bool CoinMap::hear(int slot, Cell from, const Bearing& bearing, bool below) {
    FieldWeights heard;
    double best = kImpossible;
    for (int i = 0; i < int(heard.size()); ++i) {
        const Cell at = cellAt(i);
        double log = fit(from, at, bearing, kCoinPanSpread, kCoinLoudSpread);
        if (at.x < kLowestCoin || at.y < kLowestCoin) log = kImpossible;
        if (std::abs(at.x - from.x) > kSonarReach || std::abs(at.y - from.y) > kSonarReach) log = kImpossible;
        if ((at.y > from.y) != below) log = kImpossible;
        heard[size_t(i)] = log;
        if (!m_visited[size_t(i)]) best = std::max(best, log);
    }
    // No square could give this: another sound in the coin's partials, or a wrong reckoning.
    if (best < kUnheardOf) return false;
    auto [found, added] = m_logWeights.try_emplace(slot);
    FieldWeights& weights = found->second;
    if (added) weights.fill(0);
    for (size_t i = 0; i < weights.size(); ++i) weights[i] = kForget * weights[i] + heard[i];
    return true;
}

void CoinMap::visit(Cell at) {
    if (onField(at)) m_visited[size_t(cellIndex(at))] = true;
}

std::optional<std::pair<Cell, double>> CoinMap::where(int slot) const {
    const auto found = m_logWeights.find(slot);
    if (found == m_logWeights.end()) return std::nullopt;
    const FieldWeights& weights = found->second;
    int best = -1;
    for (int i = 0; i < int(weights.size()); ++i) {
        if (m_visited[size_t(i)]) continue;
        if (best < 0 || weights[size_t(i)] > weights[size_t(best)]) best = i;
    }
    if (best < 0) return std::nullopt;
    double total = 0;
    for (int i = 0; i < int(weights.size()); ++i) {
        if (!m_visited[size_t(i)]) total += std::exp(weights[size_t(i)] - weights[size_t(best)]);
    }
    return std::pair{cellAt(best), 1 / total};
}

void CoinMap::taken(Cell at) {
    visit(at);
    // The coin taken is the one whose weight lay most on this square.
    auto gone = m_logWeights.end();
    double most = -1e300;
    for (auto it = m_logWeights.begin(); it != m_logWeights.end(); ++it) {
        const auto place = where(it->first);
        const double weight = it->second[size_t(cellIndex(at))];
        const bool here = place && place->first == at;
        if (here || weight > most) {
            most = here ? 1e300 : weight;
            gone = it;
        }
    }
    if (gone != m_logWeights.end()) m_logWeights.erase(gone);
}

void RobotTrack::reset() {
    m_weights.fill(0);
    m_weights[size_t(cellIndex({kHalfField, kHalfField}))] = 1;
}

void RobotTrack::stepped(int steps, Cell player, const std::optional<Bearing>& bearing) {
    for (int step = 0; step < steps; ++step) {
        FieldWeights next{};
        for (int i = 0; i < int(m_weights.size()); ++i) {
            const double w = m_weights[size_t(i)];
            if (w <= 0) continue;
            const Cell at = cellAt(i);
            const int sx = (player.x > at.x) - (player.x < at.x), sy = (player.y > at.y) - (player.y < at.y);
            // Toward the player along the one axis that differs, or either with even chance.
            if (sx == 0 || sy == 0) {
                next[size_t(cellIndex({at.x + sx, at.y + sy}))] += w;
            } else {
                next[size_t(cellIndex({at.x + sx, at.y}))] += w / 2;
                next[size_t(cellIndex({at.x, at.y + sy}))] += w / 2;
            }
        }
        m_weights = next;
    }
    if (bearing) {
        const FieldWeights walked = m_weights;
        FieldWeights heard{};
        double total = 0, heardTotal = 0;
        for (size_t i = 0; i < m_weights.size(); ++i) {
            heard[i] = std::exp(fit(player, cellAt(int(i)), *bearing, kRobotPanSpread, kRobotLoudSpread));
            heardTotal += heard[i];
            m_weights[i] = walked[i] * heard[i];
            total += m_weights[i];
        }
        // Nowhere the robot could have walked fits what was heard: half the weight to the
        // walk followed so far, half to the ear.
        if (total < 1e-9) {
            for (size_t i = 0; i < m_weights.size(); ++i) {
                m_weights[i] = 0.5 * walked[i] + 0.5 * heard[i] / std::max(heardTotal, 1e-300);
            }
        }
    }
    double total = 0;
    for (double w : m_weights) total += w;
    for (double& w : m_weights) w = w / std::max(total, 1e-300) * (1 - kRobotSurprise) + kRobotSurprise / double(m_weights.size());
}

double RobotTrack::near(Cell cell, int reach) const {
    double sum = 0;
    for (int i = 0; i < int(m_weights.size()); ++i) {
        if (stepsBetween(cellAt(i), cell) <= reach) sum += m_weights[size_t(i)];
    }
    return sum;
}

Cell RobotTrack::likeliest() const {
    return cellAt(int(std::max_element(m_weights.begin(), m_weights.end()) - m_weights.begin()));
}

}  // namespace e2e::player
