// The player by ear: from the main menu to an Easy game, then one step after every fresh
// hearing of the coin sonar, toward the side the coin pans to and the row its pitch tells.
#include "e2e/player/earplayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace e2e::player {
namespace {

// Seconds of mix after a key before what is heard tells of the new square: the key's
// way through xdotool and the window, and one output period of the mixer.
constexpr double kSettle = 0.04;
// Seconds of fresh mix one sonar hearing takes: a ping is loud for a tenth of a second
// and comes again when the last has ended, 0.34 s for a coin level or above, 0.49 s for
// one below, so this span holds at least one whole ping.
constexpr double kHearing = 0.52;
// A sweep of more than one coin pings them 300 ms apart: a hearing spans a whole sweep.
constexpr double kSweepPing = 0.3;
// Seconds of the mix after "sayLevel" in which the level's number is spoken.
constexpr double kNumberSpan = 1.3;
constexpr double kWordLikeness = 0.6;
// A pan beyond this is a coin more across than along: |dx| > |dy|.
constexpr double kAcross = 0.7071;
constexpr int kHalfField = 10;
// How often the mix is looked at while a hearing forms.
constexpr double kLook = 0.025;
// Keys of one walk this far apart: the game takes a step at most every 130 ms.
constexpr int kStepMs = 170;
// Steps walked on one hearing at the most, and how far short of the heard offset.
constexpr int kMostSteps = 4;
constexpr double kShortOf = 0.4;

// The recordings that tell the player what happened.
const char* const kEvents[] = {"getCoin", "smash",     "loseHealth", "sayLevel",
                               "beatLevel", "dropLevel", "sayGameOver", "enemy"};
// The robot's step heard this loud (1 / squares) and this lately is too near: walk away.
constexpr double kRobotNear = 0.3;
constexpr double kRobotFresh = 1.0;
constexpr double kRobotLikeness = 0.5;

const char* moveKey(int move) {
    static const char* const keys[] = {"Left", "Right", "Up", "Down"};
    return keys[move];
}

std::string format(const char* pattern, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

}  // namespace

RunResult EarPlayer::play() {
    Setup setup;
    setup.seed = m_options.seed;
    m_game = std::make_unique<Game>(setup);
    m_coinEar = std::make_unique<CoinEar>(m_game->ear().sound("coin"));
    note(format("seed %s, sonar %d, %d levels, %.0f s", m_options.seed.empty() ? "clock" : m_options.seed.c_str(),
                m_options.sonarSize, m_options.levels, m_options.timeLimit));
    if (toFirstLevel()) {
        playLevels();
    } else {
        m_result.why = "the game never reached level 1";
    }
    note(m_result.finished ? format("finished in %.1f s", m_result.seconds) : "not finished: " + m_result.why);
    note(format("the slowest key took %.0f ms to type", m_pressSeconds * 1000));
    if (!m_result.finished || m_options.keepAlways) keep();
    // The keys' connection goes before the X server the game's end takes with it.
    m_keys.reset();
    m_game.reset();
    return m_result;
}

bool EarPlayer::toFirstLevel() {
    Game& game = *m_game;
    if (!(game.start() && game.hear("gameIntro", 90) && game.hear("arrows") && game.hear("startGame") &&
          game.press("Return") && game.hear("difficultyArrows") && game.hear("dif1") && game.press("Return"))) {
        return false;
    }
    const auto level = game.hear("sayLevel");
    if (!level || !game.hear("1")) return false;
    m_playStart = m_levelStart = level->at;
    m_scanned = game.cursor();
    m_lastHeard["sayLevel"] = level->at;
    if (m_options.sonarSize != 1 && !game.press(std::to_string(m_options.sonarSize))) return false;
    m_keys = std::make_unique<Keys>(game.display());
    if (!m_keys->ready()) return false;
    m_pressedAt = mixNow();
    note(format("%7.2f level 1 announced; I stand at (-10, -10)", 0.0));
    return true;
}

double EarPlayer::mixNow() const {
    double now = m_game->now();
    if (const auto start = m_game->capture().streamStart()) now = std::max(now, secondsSince(*start));
    return now;
}

void EarPlayer::playLevels() {
    Game& game = *m_game;
    const auto started = Clock::now();
    while (!m_result.finished && m_result.why.empty()) {
        if (secondsSince(started) > m_options.timeLimit) {
            m_result.why = format("time limit of %.0f s reached at level %d with %d coins", m_options.timeLimit,
                                  m_level, m_result.coins);
            break;
        }
        if (game.exited(0)) {
            m_result.why = "the game ended";
            break;
        }
        const std::optional<CoinHeard> coin = hearSonar();
        if (!coin) continue;
        const Steps steps = choose(*coin);
        believe(*coin, steps);
        step(steps);
    }
    m_result.seconds = m_result.finished ? m_result.seconds : secondsSince(started);
}

std::optional<CoinHeard> EarPlayer::hearSonar() {
    Game& game = *m_game;
    // A sweep of several coins is heard whole; a lone coin as soon as one ping is in.
    const double span = kHearing + (m_options.sonarSize - 1) * kSweepPing;
    const double from = std::max(m_pressedAt + kSettle, m_quietUntil);
    for (;;) {
        if (!game.listenUntil(game.now() + kLook, 10)) {
            m_result.why = "the mix stopped";
            return std::nullopt;
        }
        hearEvents();
        if (m_result.finished || !m_result.why.empty()) return std::nullopt;
        // A cue began inside the hearing: hear again after it.
        if (m_quietUntil > from) return std::nullopt;
        const double now = game.now();
        const bool whole = now >= from + span;
        if (m_options.sonarSize > 1 && !whole) continue;
        const CoinHeard coin = m_coinEar->hear(game.capture().audio(), from, std::min(now, from + span));
        // A ping's loudness has fallen when its loud start lies wholly before the end; one
        // loudest at the very start is the tail of a ping from before the keys.
        const bool pingOver = coin.heard && coin.loudestAt > from + kLook &&
                              coin.loudestAt + CoinEar::pingSeconds() + kLook < now;
        if (whole || (m_options.sonarSize == 1 && pingOver)) {
            m_heardAt = now;
            return coin;
        }
    }
}

void EarPlayer::hearEvents() {
    Game& game = *m_game;
    const double upTo = game.now();
    std::vector<Heard> events;
    for (const char* name : kEvents) {
        const Template& sound = game.ear().sound(name);
        const double from = std::max(0.0, m_scanned - sound.seconds() - 0.1);
        const double likeness = std::string(name) == "enemy" ? kRobotLikeness : Game::kThreshold;
        for (const Heard& heard : findAll(game.capture().audio(), sound, from, upTo, likeness)) {
            auto last = m_lastHeard.find(name);
            if (last != m_lastHeard.end() && heard.at < last->second + sound.seconds() / 2) continue;
            m_lastHeard[name] = heard.at;
            events.push_back(heard);
        }
    }
    m_scanned = upTo;
    std::sort(events.begin(), events.end(), [](const Heard& a, const Heard& b) { return a.at < b.at; });
    for (const Heard& heard : events) {
        const double end = heard.at + game.ear().sound(heard.name).seconds();
        const double t = heard.at - m_playStart;
        if (heard.name == "getCoin") {
            ++m_result.coins;
            // Every step beyond the shortest way from the last coin went astray, and took one back.
            const int shortest = std::abs(m_cell.x - m_sinceCoin.x) + std::abs(m_cell.y - m_sinceCoin.y);
            const int astray = std::max(0, m_stepsSinceCoin - shortest) / 2;
            m_result.wrongTurns += astray;
            note(format("%7.2f getCoin %d at (%d, %d): %d steps, %d wrong turns", t, m_result.coins, m_cell.x, m_cell.y,
                        m_stepsSinceCoin, astray));
            m_sinceCoin = m_cell;
            m_stepsSinceCoin = 0;
            // Its chime has the coin's own partials: the sonar is heard again after it.
            m_quietUntil = std::max(m_quietUntil, end);
        } else if (heard.name == "smash") {
            ++m_result.crashes;
            static const int back[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            m_cell.x += back[int(m_lastMove)][0];
            m_cell.y += back[int(m_lastMove)][1];
            note(format("%7.2f smash: a wall; I stay at (%d, %d)", t, m_cell.x, m_cell.y));
        } else if (heard.name == "loseHealth") {
            ++m_result.hits;
            m_cell = m_sinceCoin = Cell{};
            m_stepsSinceCoin = 0;
            m_quietUntil = std::max(m_quietUntil, end);
            note(format("%7.2f loseHealth: hit, back at (-10, -10)", t));
        } else if (heard.name == "sayLevel") {
            m_levelWordAt = end;
            m_quietUntil = std::max(m_quietUntil, end);
        } else if (heard.name == "beatLevel") {
            // The fanfare's chord holds a coin's partials too.
            m_quietUntil = std::max(m_quietUntil, end);
            note(format("%7.2f beatLevel", t));
        } else if (heard.name == "dropLevel") {
            note(format("%7.2f dropLevel: the robot took me down a level", t));
        } else if (heard.name == "enemy") {
            m_robot = heard;
        } else if (heard.name == "sayGameOver") {
            m_result.why = "game over";
        }
    }
    // The number after "sayLevel", once all of it can have been heard.
    if (m_levelWordAt >= 0 && upTo >= m_levelWordAt + kNumberSpan) {
        int best = 0;
        Heard bestHeard;
        for (int level = 1; level <= m_options.levels + 2; ++level) {
            for (const Heard& heard : findAll(game.capture().audio(), game.ear().sound(std::to_string(level)),
                                              m_levelWordAt - 0.1, m_levelWordAt + kNumberSpan, kWordLikeness)) {
                if (heard.score > bestHeard.score) best = level, bestHeard = heard;
            }
        }
        m_quietUntil = std::max(m_quietUntil, bestHeard.at + 0.5);
        m_levelWordAt = -1;
        if (best > 0) onLevelAnnounced(best, bestHeard.at);
    }
}

void EarPlayer::onLevelAnnounced(int level, double at) {
    note(format("%7.2f level %d announced", at - m_playStart, level));
    if (level == m_level + 1) m_result.levelSeconds.push_back(at - m_levelStart);
    m_levelStart = at;
    m_level = level;
    if (level > m_options.levels) {
        m_result.finished = true;
        m_result.seconds = at - m_playStart;
    }
}

EarPlayer::Steps EarPlayer::choose(const CoinHeard& coin) const {
    // The robot's last step near and fresh: sideways away from it, toward the open field.
    const double robotLoudness = m_robot.left + m_robot.right;
    if (robotLoudness > kRobotNear && m_heardAt - m_robot.at < kRobotFresh) {
        const double robotPan = (m_robot.right - m_robot.left) / robotLoudness;
        const bool right = std::abs(robotPan) > 0.3 ? robotPan < 0 : m_cell.x < 0;
        const bool room = right ? m_cell.x < kHalfField - 1 : m_cell.x > 1 - kHalfField;
        if (room) return {right ? Move::Right : Move::Left, 2};
        return {m_cell.y < 0 ? Move::Down : Move::Up, 2};
    }
    if (!coin.heard) {
        // No coin within ten squares: toward the middle of the field, where more are in reach.
        if (std::abs(m_cell.x) >= std::abs(m_cell.y)) return {m_cell.x < 0 ? Move::Right : Move::Left, 1};
        return {m_cell.y < 0 ? Move::Down : Move::Up, 1};
    }
    // Along the larger offset, a little short of it: an overshoot costs two steps.
    const CoinPlace place = CoinEar::place(coin);
    // Coins lie on -9..10 each way: never farther than that along the way chosen.
    const auto count = [](double offset, int from, int sign) {
        const int room = sign > 0 ? kHalfField - from : from - (1 - kHalfField);
        return std::clamp(int(std::lround(std::abs(offset) - kShortOf)), 1, std::max(1, std::min(room, kMostSteps)));
    };
    const bool across = std::abs(coin.pan()) > kAcross;
    const bool roomAlong = coin.below() ? m_cell.y < kHalfField : m_cell.y > 1 - kHalfField;
    if (across || !roomAlong) {
        const int sign = coin.pan() >= 0 ? 1 : -1;
        return {sign > 0 ? Move::Right : Move::Left, count(place.dx, m_cell.x, sign)};
    }
    // Along the column: a lower pitch is a coin below, the coin's own pitch one above.
    const int sign = coin.below() ? 1 : -1;
    return {sign > 0 ? Move::Down : Move::Up, count(place.dy, m_cell.y, sign)};
}

void EarPlayer::step(Steps steps) {
    static const int by[][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int i = 0; i < steps.count; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
        const auto pressing = Clock::now();
        if (!m_keys->tap(moveKey(int(steps.move)))) m_result.why = "a key could not be typed";
        m_pressSeconds = std::max(m_pressSeconds, secondsSince(pressing));
    }
    m_pressedAt = mixNow();
    m_lastMove = steps.move;
    for (int i = 0; i < steps.count; ++i) {
        m_cell.x = std::clamp(m_cell.x + by[int(steps.move)][0], -kHalfField - 1, kHalfField + 1);
        m_cell.y = std::clamp(m_cell.y + by[int(steps.move)][1], -kHalfField - 1, kHalfField + 1);
    }
    m_result.steps += steps.count;
    m_stepsSinceCoin += steps.count;
}

void EarPlayer::believe(const CoinHeard& coin, Steps steps) {
    const double t = m_heardAt - m_playStart;
    std::string go = format("%s x%d (%.0f ms since the keys)", moveKey(int(steps.move)), steps.count,
                            (m_heardAt - m_pressedAt) * 1000);
    const double robotLoudness = m_robot.left + m_robot.right;
    if (robotLoudness > kRobotNear && m_heardAt - m_robot.at < kRobotFresh) {
        go += format("; the robot stepped %.1f squares away, pan %+.2f: away from it", 1 / robotLoudness,
                     (m_robot.right - m_robot.left) / robotLoudness);
    }
    if (!coin.heard) {
        note(format("%7.2f no coin heard; I stand at (%d, %d); %s", t, m_cell.x, m_cell.y, go.c_str()));
        return;
    }
    const CoinPlace place = CoinEar::place(coin);
    note(format("%7.2f coin at pitch %.3f (%s), left %.3f right %.3f, pan %+.2f: %.1f squares away, "
                "(%+.1f, %+.1f) from me at (%d, %d), so near (%ld, %ld); %s",
                t, coin.pitch, coin.below() ? "below" : "level or above", coin.left, coin.right, coin.pan(),
                place.distance, place.dx, place.dy, m_cell.x, m_cell.y, std::lround(m_cell.x + place.dx),
                std::lround(m_cell.y + place.dy), go.c_str()));
}

void EarPlayer::note(const std::string& line) {
    m_beliefs << line << '\n';
    if (m_options.echo) std::fprintf(stderr, "[ear] %s\n", line.c_str());
}

void EarPlayer::keep() {
    if (m_options.keepFolder.empty() || !m_game) return;
    namespace fs = std::filesystem;
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    const fs::path folder = fs::path(m_options.keepFolder) /
                            format("run-%s-seed%s-sonar%d", stamp, m_options.seed.empty() ? "clock" : m_options.seed.c_str(),
                                   m_options.sonarSize);
    std::error_code failed;
    fs::create_directories(folder, failed);
    std::ofstream(folder / "beliefs.txt") << m_beliefs.str();
    m_game->capture().save((folder / "mix.wav").string());
    m_result.keptIn = folder.string();
    std::fprintf(stderr, "[ear] kept the mix and the beliefs in %s\n", m_result.keptIn.c_str());
}

}  // namespace e2e::player
