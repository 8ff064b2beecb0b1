// A player that plays the real game by ear alone: it hears only the stereo mix the
// game writes and presses only keys. It knows the rules and the recordings, nothing of
// the game's memory, files or log.
#pragma once

#include "e2e/harness.h"
#include "e2e/player/field.h"
#include "e2e/player/hearing.h"
#include "e2e/player/keys.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace e2e::player {

struct PlayerOptions {
    int sonarSize = 1;           // how many of the nearest coins the sonar names (1..5)
    int levels = 2;              // levels to finish from level 1
    double timeLimit = 300;      // seconds of play from level 1's announcement
    std::string seed;            // the game's seed; empty: the clock's
    std::string keepFolder;      // where a failed run's mix and beliefs are kept ("": nowhere)
    bool keepAlways = false;     // keep them even when the run succeeds
    bool echo = false;           // print every belief as it forms, too
};

// What one run came to.
struct RunResult {
    bool finished = false;       // every level done, the next one announced
    std::string why;             // why not, when not
    int coins = 0;               // "getCoin" heard
    int steps = 0;
    int wrongTurns = 0;          // steps that, in hindsight, led away from the coin taken next
    int crashes = 0;             // "smash" heard
    int hits = 0;                // "loseHealth" heard
    double seconds = 0;          // from level 1's announcement to the last level's end
    std::vector<double> levelSeconds;   // each level's length
    std::string keptIn;          // the folder holding the mix and beliefs, when kept
};

class EarPlayer {
public:
    explicit EarPlayer(PlayerOptions options) : m_options(std::move(options)) {}
    // Starts the game, walks its menus to an Easy game and plays it.
    RunResult play();

private:
    enum class Move { Left, Right, Up, Down };
    struct Steps {
        Move move;
        int count;
    };
    struct Tap {
        double at;     // capture time of the key
        Move move;
        Cell from;     // where the player believed it stood before it
    };

    bool toFirstLevel();
    void playLevels();
    // What the mix says since the last look: coins taken, crashes, hits, levels.
    void hearEvents();
    bool expected(std::string_view name) const;   // a sound the last hearings announce
    bool fanfareUnanswered() const;  // the level's fanfare heard, its announcement not yet
    void onLevelAnnounced(int level, double at);
    double mixNow() const;           // where the mix stands, on the capture's clock
    // The coin sonar heard afresh since the last keys; nothing when a cue or the end came first.
    std::optional<CoinHeard> hearSonar();
    // Where to walk: toward the coin most likely where the hearings put it, never past the robot.
    Steps choose(const CoinHeard& coin);
    // Away from the robot, when it may be within reach.
    bool inDanger();
    Steps flee() const;
    // How much of the robot's weight lies on or beside the squares of this walk.
    double risk(Steps steps) const;
    void step(Steps steps);
    void onRobotStep(const Heard& heard);
    void onCrash(double at);
    void onHit(double at);
    // The position key and its spoken answer, which puts right where the player believes it stands.
    void askPosition();
    void endLevel();                 // the end-level key, once the game said "enough coins"
    // No level announced after its coins: the score key, to hear the level.
    void askLevel();
    bool quotaReached() const;       // "enoughCoins" heard since this level began
    bool everyCoinTaken() const;     // the level's 20 chimes heard
    void hearPosition();
    double robotStepSeconds() const;
    void believe(const CoinHeard& coin, Steps steps);
    void note(const std::string& line);
    void keep();

    PlayerOptions m_options;
    std::unique_ptr<Game> m_game;
    std::unique_ptr<CoinEar> m_coinEar;
    std::unique_ptr<Keys> m_keys;
    RunResult m_result;
    std::ostringstream m_beliefs;

    double m_pressedAt = 0;          // capture time of the last key
    double m_heardAt = 0;            // capture time of the last hearing
    double m_pressSeconds = 0;       // the longest that typing one key took
    double m_playStart = 0;          // capture time of level 1's announcement
    double m_levelStart = 0;
    int m_levelCoins = 0;            // coins heard taken before this level
    int m_level = 1;
    double m_scanned = 0;            // capture time up to which events were looked for
    double m_quietUntil = 0;         // the game's own loud cues end here: no sonar before
    std::map<std::string, double> m_lastHeard;
    double m_levelWordAt = -1;       // a "sayLevel" whose number is still to be heard

    Cell m_cell;                     // where the player believes it stands
    Cell m_sinceCoin;                // where it stood when the last coin was taken
    CoinMap m_coins;                 // where the coins heard this level may lie
    int m_targetSlot = -1;           // the coin walked to
    int m_misses = 0;                // hearings in a row that found no coin
    double m_askedAt = -1;           // capture time of the position key, while its answer is awaited
    Cell m_askedCell;                // where the player believed it stood then
    double m_lastAsk = 0;
    std::optional<Cell> m_farOff;    // an answer far from the reckoning, until a second agrees
    double m_lastHitAt = -10;        // capture time of the last loss of health
    double m_maybeHitAt = -1;        // a loss heard too faintly to be sure, until the position says
    double m_askedLevelAt = -1;      // capture time of the score key asked for the level
    double m_endKeyAt = -1;          // capture time of the last end-level key
    bool m_doubt = false;            // something heard puts the reckoned position in doubt
    std::string m_plan;              // why the last walk was chosen, for the beliefs
    RobotTrack m_robot;              // where the robot may stand
    double m_robotStepAt = 0;        // capture time of its last step, heard or reckoned
    int m_stepsSinceCoin = 0;
    Clock::time_point m_lastTap;     // the last arrow key
    std::deque<Tap> m_taps;          // the latest keys, to place a crash heard after them
};

}  // namespace e2e::player
