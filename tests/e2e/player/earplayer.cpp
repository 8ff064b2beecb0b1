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
// How often the mix is looked at while a hearing forms.
constexpr double kLook = 0.025;
// Keys of one walk this far apart: the game takes a step at most every 130 ms.
constexpr int kStepMs = 170;
// A coin this surely placed is walked to in one go; less surely, a few steps and then
// heard again from the new square, which tells where it lies from two sides.
constexpr double kSure = 0.5;
constexpr int kProbeSteps = 3;
// With no coin in reach, this far toward the middle, where every coin is in reach.
constexpr int kExploreSteps = 3;

// A level up to the eighth places 20 coins, in the first 20 slots of the coin table: a
// pitch outside theirs is another sound in the coin's notes.
constexpr int kCoinsOfALevel = 20;
// Hearings in a row that find no coin before the coin walked to is given up.
constexpr int kMissesBeforeGivingUp = 2;
// The position key ("d"): its answer, two numbers of about half a second each, is listened
// for this long; it is asked this often, and at once after a crash or a lost coin.
constexpr double kAnswerSeconds = 2.0;
constexpr double kAskEvery = 15.0;
constexpr double kNumberLikeness = 0.6, kClearWord = 0.8;
constexpr int kLikelyDrift = 3;
// The next level is announced within this many seconds of the last coin's chime.
constexpr double kLevelEndSeconds = 5.0;
// Sounds of one loss of health come within this many seconds of each other.
constexpr double kOneHit = 1.5;
// The score key's report (score, "points", level) is asked again after this long unheard.
constexpr double kAskLevelAgain = 10.0;
// Taps remembered for placing a crash heard later: more than the longest walk.
constexpr size_t kTapsKept = 32;

// The recordings that tell the player what happened, how much of each is listened for and
// how alike it must sound. The chime of a coin plays with the step that took it, so the
// approach cue of a wall near by and the pings of other coins play over it: besides the
// whole chime and its second note, both are listened for in the chime's own pitches only,
// where little else sounds. There a faint sound of the chime's shape also scores high, so
// those hearings must be loud too: a chime is heard at 0.5 to 0.95 of its recording's
// loudness in each ear, the leak of a ping at other pitches at less than 0.1. The fanfare
// plays over the level's last chime: only its end is listened for.
struct Event {
    const char* name;
    double from, seconds;   // the part listened for; 0 seconds: all of it
    double likeness;
    bool ownBands = false;  // compared only in the recording's own pitches
    double loudness = 0;    // in each ear at least, against the recording (1 = as loud)
};
constexpr double kChimeLoudness = 0.25;
// An announcement expected after a fanfare is believed at the likeness of a spoken number.
constexpr double kExpectedLikeness = 0.6;
constexpr Event kEvents[] = {
    {"getCoin", 0, 0, 0.7},
    {"getCoin", 0.05, 0.2, 0.75},
    {"getCoin", 0, 0.2, 0.75, true, kChimeLoudness},
    {"getCoin", 0.05, 0.2, 0.8, true, kChimeLoudness},
    {"smash", 0, 0, 0.7},
    {"loseHealth", 0, 0, 0.5},
    {"kbEnemy", 0.4, 0.6, 0.75},
    // The fanfare before the announcement it may start with: hearing it opens the way back
    // to its start for "sayLevel".
    {"beatLevel", 0.45, 0.6, 0.6},
    {"sayLevel", 0, 0, 0.7},
    {"dropLevel", 0, 0, 0.7},
    // "Enough coins! You can end the level now.", after the chime it plays with.
    {"enoughCoins", 0.5, 1.5, 0.6},
    {"sayGameOver", 0, 0, 0.7},
    {"enemy", 0, 0, 0.5}};
// Of a level's 20 coins this many heard taken: a level announced now was beaten, though
// its fanfare went unheard (a chime or two may go unheard too).
constexpr int kCoinsOfABeatenLevel = 16;
// The robot's base pace on Easy: a step every 920 ms, divided by the root of the level.
constexpr double kRobotStepSeconds = 0.92;
// Its weight within two steps of the player this high: walk away before anything else.
constexpr double kDanger = 0.3;
// A walk whose squares the robot may stand on or beside with this weight is not taken.
constexpr double kRisky = 0.15;

const char* moveKey(int move) {
    static const char* const keys[] = {"Left", "Right", "Up", "Down"};
    return keys[move];
}

// One square's change for each move.
constexpr int kBy[][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

Cell moved(Cell from, int move, int count) {
    return {std::clamp(from.x + kBy[move][0] * count, -kHalfField, kHalfField),
            std::clamp(from.y + kBy[move][1] * count, -kHalfField, kHalfField)};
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
    m_robot.reset();
    m_robotStepAt = level->at;
    note(format("%7.2f level 1 announced; I stand at (-10, -10), the robot at (10, 10)", 0.0));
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
        if (inDanger()) {
            const Steps away = flee();
            note(format("%7.2f the robot may be near, about (%d, %d): %s x%d away from it", mixNow() - m_playStart,
                        m_robot.likeliest().x, m_robot.likeliest().y, moveKey(int(away.move)), away.count));
            step(away);
            continue;
        }
        // The position key silences all speech: never while a level may be ending and
        // announcing the next one, after a coin or the end-level key, nor with that key, which
        // the game takes first in a pass.
        const double mayEndFrom = std::max(m_lastHeard["getCoin"], m_endKeyAt);
        const bool levelMayEnd = mixNow() - mayEndFrom < kLevelEndSeconds;
        if (m_askedAt < 0 && !levelMayEnd && (m_doubt || mixNow() - m_lastAsk > kAskEvery)) askPosition();
        // Told "enough coins", the player ends the level at once (a level that its last chime
        // ended already ignores the key); it asks for the level only when no chime may still
        // end one.
        const bool allTaken = everyCoinTaken() || quotaReached();
        if (m_askedAt < 0 && quotaReached() && m_lastHeard["enoughCoins"] > m_endKeyAt) endLevel();
        else if (levelMayEnd || !allTaken) m_askedLevelAt = -1;
        else if (m_askedAt < 0 && (m_askedLevelAt < 0 || mixNow() - m_askedLevelAt > kAskLevelAgain)) askLevel();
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
        // A cue began inside the hearing: hear again after it. The robot near: away first.
        if (m_quietUntil > from || inDanger()) return std::nullopt;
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

// A level's announcement follows its fanfare at once, spoken while the sonar pings on: once
// the fanfare was heard, and until the announcement is, "sayLevel" is listened for as a word
// of speech is (heard at 0.61 to 0.67 in runs where it went unheard at 0.7). The fanfare,
// played over the last chime, can go unheard itself: so also once every coin of the level
// was heard taken.
bool EarPlayer::expected(std::string_view name) const {
    if (name != "sayLevel") return false;
    return fanfareUnanswered() || everyCoinTaken();
}

bool EarPlayer::fanfareUnanswered() const {
    const auto fanfare = m_lastHeard.find("beatLevel");
    const auto said = m_lastHeard.find("sayLevel");
    return fanfare != m_lastHeard.end() && fanfare->second > m_levelStart &&
           (said == m_lastHeard.end() || said->second < fanfare->second);
}

void EarPlayer::hearEvents() {
    Game& game = *m_game;
    const double upTo = game.now();
    std::vector<Heard> events;
    for (const Event& event : kEvents) {
        const Template& sound =
            event.seconds > 0 ? game.ear().part(event.name, event.from, event.seconds) : game.ear().sound(event.name);
        double from = std::max(0.0, m_scanned - sound.seconds() - 0.1);
        // The announcement may start with its fanfare, which is heard only from 0.45 s in.
        if (event.name == std::string_view("sayLevel") && fanfareUnanswered())
            from = std::min(from, m_lastHeard["beatLevel"] - 0.1);
        const Stereo& mix = game.capture().audio();
        const double likeness = expected(event.name) ? kExpectedLikeness : event.likeness;
        const std::vector<Heard> found = event.ownBands ? findAllInOwnBands(mix, sound, from, upTo, likeness)
                                                        : findAll(mix, sound, from, upTo, likeness);
        for (Heard heard : found) {
            if (event.loudness > 0 && std::min(heard.left, heard.right) < event.loudness) continue;
            heard.name = event.name;
            // Where the recording began, whichever part of it was heard.
            heard.at -= event.from;
            auto last = m_lastHeard.find(event.name);
            // One sound heard twice (whole and in part, or in two looks) counts once.
            if (last != m_lastHeard.end() && std::abs(heard.at - last->second) < sound.seconds() / 2) continue;
            m_lastHeard[event.name] = std::max(heard.at, last != m_lastHeard.end() ? last->second : 0.0);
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
            m_coins.taken(m_cell);
            m_sinceCoin = m_cell;
            m_stepsSinceCoin = 0;
            // Its chime has the coin's own partials: the sonar is heard again after it.
            m_quietUntil = std::max(m_quietUntil, end);
        } else if (heard.name == "smash") {
            // The wall ahead: the square beside it along the last move.
            ++m_result.crashes;
            onCrash(heard.at);
            m_doubt = true;
            note(format("%7.2f smash: a wall; I stand at (%d, %d)", t, m_cell.x, m_cell.y));
        } else if (heard.name == "kbEnemy") {
            // Caught: the robot goes back to its corner, and the player to its own.
            m_robot.reset();
            m_robotStepAt = heard.at;
            onHit(heard.at);
        } else if (heard.name == "loseHealth" && heard.score >= Game::kThreshold) {
            onHit(heard.at);
        } else if (heard.name == "loseHealth") {
            // Heard through the sound of what hit: ask where the player stands now.
            m_maybeHitAt = heard.at;
            m_doubt = true;
            note(format("%7.2f loseHealth, perhaps: where am I?", t));
        } else if (heard.name == "sayLevel") {
            m_levelWordAt = end;
            m_quietUntil = std::max(m_quietUntil, end);
        } else if (heard.name == "beatLevel") {
            // The fanfare's chord holds a coin's partials too.
            m_quietUntil = std::max(m_quietUntil, end);
            // The announcement may start with it, under it: its number is listened for where
            // it would follow "sayLevel" spoken from the fanfare's start.
            if (m_levelWordAt < 0) m_levelWordAt = heard.at + game.ear().sound("sayLevel").seconds();
            note(format("%7.2f beatLevel", t));
        } else if (heard.name == "enoughCoins") {
            // Spoken over the sonar, which is heard again after it.
            m_quietUntil = std::max(m_quietUntil, end);
            note(format("%7.2f enoughCoins: the level's own coins are taken", t));
        } else if (heard.name == "dropLevel") {
            note(format("%7.2f dropLevel: the robot took me down a level", t));
        } else if (heard.name == "enemy") {
            onRobotStep(heard);
        } else if (heard.name == "sayGameOver") {
            m_result.why = "game over";
        }
    }
    if (m_askedAt >= 0 && upTo >= m_askedAt + kAnswerSeconds) hearPosition();
    // The number after "sayLevel", once all of it can have been heard.
    if (m_levelWordAt >= 0 && upTo >= m_levelWordAt + kNumberSpan) {
        // After the fanfare the next level is the one due: heard at all, it is the one said,
        // whatever other speech there sounds more like another number.
        const bool due = fanfareUnanswered();
        const auto rank = [&](int level, double score) { return std::pair{due && level == m_level + 1, score}; };
        int best = 0;
        Heard bestHeard;
        for (int level = 1; level <= m_options.levels + 2; ++level) {
            for (const Heard& heard : findAll(game.capture().audio(), game.ear().sound(std::to_string(level)),
                                              m_levelWordAt - 0.1, m_levelWordAt + kNumberSpan, kWordLikeness)) {
                if (rank(level, heard.score) > rank(best, bestHeard.score)) best = level, bestHeard = heard;
            }
        }
        m_quietUntil = std::max(m_quietUntil, bestHeard.at + 0.5);
        m_levelWordAt = -1;
        if (best > 0) onLevelAnnounced(best, bestHeard.at);
    }
}

void EarPlayer::onLevelAnnounced(int level, double at) {
    // Only the next level, after its fanfare: a "sayLevel" heard inside other speech is not one.
    const auto fanfare = m_lastHeard.find("beatLevel");
    const bool beaten = (fanfare != m_lastHeard.end() && fanfare->second > m_levelStart) ||
                        m_result.coins - m_levelCoins >= kCoinsOfABeatenLevel;
    if (level != m_level + 1 || !beaten) {
        note(format("%7.2f level %d heard, but no level was beaten: not believed", at - m_playStart, level));
        return;
    }
    note(format("%7.2f level %d announced", at - m_playStart, level));
    m_levelCoins = m_result.coins;
    m_coins.clear();
    m_targetSlot = -1;
    if (level == m_level + 1) m_result.levelSeconds.push_back(at - m_levelStart);
    m_levelStart = at;
    m_level = level;
    if (level > m_options.levels) {
        m_result.finished = true;
        m_result.seconds = at - m_playStart;
    }
}

void EarPlayer::onRobotStep(const Heard& heard) {
    // Steps not heard since the last were reckoned by the clock; this one may already be.
    const int steps = std::clamp(int(std::lround((heard.at - m_robotStepAt) / robotStepSeconds())), 0, 3);
    const double loudness = heard.left + heard.right;
    const Bearing bearing{loudness > 0 ? (heard.right - heard.left) / loudness : 0, loudness, 1.0};
    m_robot.stepped(steps, m_cell, bearing);
    m_robotStepAt = heard.at;
    const Cell robot = m_robot.likeliest();
    note(format("%7.2f the robot stepped: pan %+.2f, loudness %.2f; likeliest at (%d, %d), %.0f%% within 2 of me",
                heard.at - m_playStart, bearing.pan, loudness, robot.x, robot.y, 100 * m_robot.near(m_cell, 2)));
}

void EarPlayer::onHit(double at) {
    // The chime of the loss and the sound of what hit are one hit.
    if (at < m_lastHitAt + kOneHit) return;
    m_lastHitAt = at;
    ++m_result.hits;
    m_cell = m_sinceCoin = Cell{};
    m_stepsSinceCoin = 0;
    m_taps.clear();
    m_askedAt = -1;
    m_quietUntil = std::max(m_quietUntil, at + m_game->ear().sound("loseHealth").seconds());
    note(format("%7.2f hit: back at (-10, -10)", at - m_playStart));
}

void EarPlayer::onCrash(double at) {
    // The last tap before the crash met the wall: the player stood beside it then, and every
    // later tap walked on from there.
    auto bump = std::find_if(m_taps.rbegin(), m_taps.rend(), [&](const Tap& tap) { return tap.at <= at; });
    if (bump == m_taps.rend()) return;
    Cell cell = moved(bump->from, int(bump->move), 2 * kHalfField);
    for (auto later = bump.base(); later != m_taps.end(); ++later) cell = moved(cell, int(later->move), 1);
    m_cell = cell;
}

bool EarPlayer::everyCoinTaken() const { return m_result.coins - m_levelCoins >= kCoinsOfALevel; }

bool EarPlayer::quotaReached() const {
    const auto said = m_lastHeard.find("enoughCoins");
    return said != m_lastHeard.end() && said->second > m_levelStart;
}

void EarPlayer::endLevel() {
    // The game said "enough coins": the level's own coins are taken, and an item added more.
    // The end-level key ends it, with its awards, as the game offers; once for each time
    // it was said.
    if (!m_keys->tap("space")) m_result.why = "a key could not be typed";
    m_endKeyAt = mixNow();
    note(format("%7.2f enough coins of level %d: Space", m_endKeyAt - m_playStart, m_level));
}

void EarPlayer::askLevel() {
    // Every coin of the level heard taken and no level announced: the score key's report
    // ends with the level, which is heard as an announcement is.
    if (!m_keys->tap("Shift_L")) m_result.why = "a key could not be typed";
    m_askedLevelAt = mixNow();
    note(format("%7.2f every coin of level %d taken, but no level announced: Shift", m_askedLevelAt - m_playStart, m_level));
}

void EarPlayer::askPosition() {
    if (!m_keys->tap("d")) m_result.why = "a key could not be typed";
    m_askedAt = mixNow();
    m_askedCell = m_cell;
    m_lastAsk = m_askedAt;
    m_doubt = false;
    // The answer is speech: no sonar is heard through it.
    m_quietUntil = std::max(m_quietUntil, m_askedAt + kAnswerSeconds);
}

void EarPlayer::hearPosition() {
    Game& game = *m_game;
    const double from = m_askedAt, to = m_askedAt + kAnswerSeconds;
    m_askedAt = -1;
    // Each word of the answer: the best of the numbers 0 to 20 heard there; of two nearly
    // as alike, the longer ("17" holds "7").
    struct Word {
        double at, score, seconds;
        int number;
    };
    std::vector<Word> words;
    for (int number = 0; number <= 2 * kHalfField; ++number) {
        const Template& sound = game.ear().sound(std::to_string(number));
        for (const Heard& heard : findAll(game.capture().audio(), sound, from, to, kNumberLikeness)) {
            words.push_back({heard.at, heard.score, sound.seconds(), number});
        }
    }
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.at < b.at; });
    std::vector<Word> answer;
    for (const Word& word : words) {
        if (!answer.empty() && word.at < answer.back().at + 0.25) {
            Word& best = answer.back();
            const bool better = word.score > best.score * 1.1 ||
                                (word.score > best.score * 0.9 && word.seconds > best.seconds);
            if (better) best = word;
        } else {
            answer.push_back(word);
        }
    }
    // A word heard through other sounds may be another number ("15" for "19"): only clear ones.
    const bool clear = std::all_of(answer.begin(), answer.end(), [](const Word& w) { return w.score >= kClearWord; });
    if (answer.size() != 2 || !clear) {
        note(format("%7.2f my position asked, but %zu numbers heard clearly", to - m_playStart, answer.size()));
        return;
    }
    const Cell told{answer[0].number - kHalfField, answer[1].number - kHalfField};
    const int dx = told.x - m_askedCell.x, dy = told.y - m_askedCell.y;
    note(format("%7.2f my position was (%d, %d) when asked: I believed (%d, %d)", to - m_playStart, told.x, told.y,
                m_askedCell.x, m_askedCell.y));
    // After a loss perhaps heard, an answer asked after it near the start corner is believed
    // at once. Otherwise a number misheard ("2" for "20") would throw the player across the
    // field: a long way off is believed only when the next answer says the same.
    const bool askedAfterLoss = m_maybeHitAt >= 0 && from > m_maybeHitAt;
    const bool backAtStart = askedAfterLoss && stepsBetween(told, Cell{}) <= kLikelyDrift;
    if (askedAfterLoss) m_maybeHitAt = -1;
    if (backAtStart) {
        ++m_result.hits;
        m_taps.clear();
    } else if (std::max(std::abs(dx), std::abs(dy)) > kLikelyDrift && !(m_farOff && *m_farOff == Cell{dx, dy})) {
        m_farOff = Cell{dx, dy};
        m_doubt = true;
        return;
    }
    m_farOff.reset();
    m_cell = {std::clamp(m_cell.x + dx, -kHalfField, kHalfField), std::clamp(m_cell.y + dy, -kHalfField, kHalfField)};
}

double EarPlayer::robotStepSeconds() const { return kRobotStepSeconds / std::sqrt(double(m_level)); }

bool EarPlayer::inDanger() {
    // A step not heard is still taken: the robot keeps its pace whether heard or not, and
    // is taken to have stepped as soon as it may have.
    while (mixNow() - m_robotStepAt > robotStepSeconds()) {
        m_robot.stepped(1, m_cell, std::nullopt);
        m_robotStepAt += robotStepSeconds();
    }
    return m_robot.near(m_cell, 2) > kDanger;
}

double EarPlayer::risk(Steps steps) const {
    double most = 0;
    for (int i = 1; i <= steps.count; ++i) {
        // The robot walks too: the later squares of the walk are nearer its reach, and the
        // last is stood on while the next hearing forms.
        const double seconds = i * kStepMs / 1000.0 + (i == steps.count ? kHearing : 0);
        const int reach = 2 + int(seconds / robotStepSeconds());
        most = std::max(most, m_robot.near(moved(m_cell, int(steps.move), i), reach));
    }
    return most;
}

EarPlayer::Steps EarPlayer::flee() const {
    // The move that leaves the least of the robot's weight near, two steps of it.
    Steps best{Move::Right, 2};
    double least = 2;
    for (int move = 0; move < 4; ++move) {
        const Steps steps{Move(move), 2};
        if (moved(m_cell, move, 2) == m_cell) continue;
        const double r = m_robot.near(moved(m_cell, move, 2), 3) + 0.5 * risk(steps);
        if (r < least) least = r, best = steps;
    }
    return best;
}

EarPlayer::Steps EarPlayer::choose(const CoinHeard& coin) {
    m_misses = coin.heard ? 0 : m_misses + 1;
    if (m_misses >= kMissesBeforeGivingUp) m_targetSlot = -1, m_doubt = true;
    if (coin.heard && coin.slot() >= 1 && coin.slot() <= kCoinsOfALevel) {
        const int slot = coin.slot();
        const Bearing bearing{coin.pan(), coin.loudness(), CoinEar::oneSquare(coin.below())};
        if (m_coins.hear(slot, m_cell, bearing, coin.below())) {
            m_targetSlot = slot;
        }
    }
    const auto target = m_targetSlot >= 0 ? m_coins.where(m_targetSlot) : std::nullopt;
    std::vector<Steps> ways;
    if (target) {
        const auto [at, sure] = *target;
        const int dx = at.x - m_cell.x, dy = at.y - m_cell.y;
        const int most = sure >= kSure ? 2 * kHalfField : kProbeSteps;
        const Steps across{dx > 0 ? Move::Right : Move::Left, std::min(std::abs(dx), most)};
        const Steps along{dy > 0 ? Move::Down : Move::Up, std::min(std::abs(dy), most)};
        // The longer way first; the other when the robot may be on the first.
        if (std::abs(dx) >= std::abs(dy)) ways = {across, along};
        else ways = {along, across};
        m_plan = format("coin %d most likely at (%d, %d), %.0f%% sure", m_targetSlot, at.x, at.y, sure * 100);
    } else {
        // No coin in reach: toward the middle, where every coin is.
        ways = {{m_cell.x < 0 ? Move::Right : Move::Left, std::min(std::abs(m_cell.x), kExploreSteps)},
                {m_cell.y < 0 ? Move::Down : Move::Up, std::min(std::abs(m_cell.y), kExploreSteps)}};
        if (std::abs(m_cell.y) > std::abs(m_cell.x)) std::swap(ways[0], ways[1]);
        m_plan = "no coin placed: toward the middle";
    }
    for (const Steps& way : ways) {
        if (way.count > 0 && risk(way) < kRisky) return way;
    }
    m_plan += "; the robot may be on the way";
    return flee();
}

void EarPlayer::step(Steps steps) {
    for (int i = 0; i < steps.count; ++i) {
        // Never two taps closer than a step may follow a step, within a walk or across two:
        // a key the game refuses would leave the reckoning a square off.
        std::this_thread::sleep_until(m_lastTap + std::chrono::milliseconds(kStepMs));
        m_lastTap = Clock::now();
        const auto pressing = Clock::now();
        m_taps.push_back({mixNow(), steps.move, m_cell});
        if (m_taps.size() > kTapsKept) m_taps.pop_front();
        if (!m_keys->tap(moveKey(int(steps.move)))) m_result.why = "a key could not be typed";
        m_pressSeconds = std::max(m_pressSeconds, secondsSince(pressing));
        m_cell = moved(m_cell, int(steps.move), 1);
        m_coins.visit(m_cell);
    }
    m_pressedAt = mixNow();
    m_result.steps += steps.count;
    m_stepsSinceCoin += steps.count;
}

void EarPlayer::believe(const CoinHeard& coin, Steps steps) {
    const double t = m_heardAt - m_playStart;
    const Cell robot = m_robot.likeliest();
    const std::string go = format("%s; %s x%d (%.0f ms since the keys); the robot likeliest at (%d, %d)", m_plan.c_str(),
                                  moveKey(int(steps.move)), steps.count, (m_heardAt - m_pressedAt) * 1000, robot.x, robot.y);
    if (!coin.heard) {
        note(format("%7.2f no coin heard; I stand at (%d, %d); %s", t, m_cell.x, m_cell.y, go.c_str()));
        return;
    }
    const CoinPlace place = CoinEar::place(coin);
    note(format("%7.2f coin %d at pitch %.4f (%s), left %.3f right %.3f, pan %+.2f: %.1f squares away, "
                "(%+.1f, %+.1f) from me at (%d, %d); %s",
                t, coin.slot(), coin.pitch, coin.below() ? "below" : "level or above", coin.left, coin.right, coin.pan(),
                place.distance, place.dx, place.dy, m_cell.x, m_cell.y, go.c_str()));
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
