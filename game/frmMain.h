// The game window: the whole game state and every operation of the game.
// This header is the directory; each section names the file that implements it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "audio/speechrate.h"
#include "game/files.h"
#include "game/keymap.h"
#include "platform/platform.h"

class brindleScore;

// Ends the program from anywhere (quit, a missing recording, a failed profile
// check, a damaged mapping file, the window closed); caught in main, which runs the shutdown.
struct ProgramExit {};

// Ends the running game after its game-over sequence; caught where the main
// menu started the game, so that many games never deepen the stack.
struct GameEnded {};

// Which operations unwind: every yield (doEvents, WaitingLoop::doEvents) and whatever
// yields may throw ProgramExit; loading a sound may too; gameOver, and so loseHealth and
// everything that takes health or asks whether to end, throws GameEnded. None of them runs
// inside a window handler: a handler only sets a flag, and the game's yield acts on it
// once the platform has returned (afterWindowEvents).

// --- The sizes of the game's tables. Each counts from 1 as the game's tables do: an array
// holds one entry more than its size and entry 0 stays unused. ---
inline constexpr int16_t kCoinSlots = 50;         // coins on the field at once
inline constexpr int16_t kMoverSlots = 30;        // slot 1 the robot; new movers take the slots below the last
inline constexpr int16_t kItemSlots = 40;         // items take the slots below the last; pieces may use it too
inline constexpr int16_t kBombSlots = 50;         // bombs take the slots below the last
inline constexpr int16_t kOilSlots = 30;          // oil slicks take the slots below the last
inline constexpr int16_t kTimedEffectKinds = 6;   // item kinds 1..6 last a while, each with its own loop
inline constexpr int16_t kStreakSlots = 20;       // coin times kept for the streak
inline constexpr int16_t kSpeechQueueSize = 50;   // recordings waiting for the speech channel
inline constexpr int16_t kLearnSoundSlots = 40;   // entries of the sound-learning menu
inline constexpr int16_t kLevelSlots = 200;       // levels the level log and the bonus-round plan cover
inline constexpr int16_t kCheatCount = 12;        // the cheat codes

// The two clocks a stored time is kept on, in whole milliseconds. Every deadline of the game
// is kept on the game clock, which stands still while the game is paused or asks whether to
// end: no stored time moves when play goes on, and a new timer needs no pause code. The few
// times kept on the machine's clock on purpose say so where they are declared.
enum class Clock {
    Game,   // play time: stops for the pause and the exit question
    Wall,   // the machine's time since start: runs on through both
};

// --- The texts and kinds the game compares. Each is named once here, so a mistyped one
// fails to compile; the texts are the game's own. ---

// What keystrokes mean now (strMode).
enum class Mode : int8_t {
    None,                 // before start-up sets one
    PlaySound,            // a prompt plays to its end
    PlayBreakableSound,   // a prompt that a key cuts short
    Menu,
    Game,
    PauseGame,
};

// The causes of a loss of health (loseHealth), each with its own amount and sentence in
// the table of hazards.cpp.
enum class Cause : int8_t {
    Enemy,    // caught by the robot
    Hazard,   // inside the hazard zone
    Bomb,     // a bomb went off in range
    Rocket,
    Edge,     // a wall crash past the limit
    Shot,
    Oil,      // the player's own oil slick
    Escape,   // the player gave the game up
};

// What an item does, drawn as it is taken (BoardItem::intKind); kinds 1..6 of each also
// index the timed effects (arrGoodEffects, arrBadEffects) with their sounds.
enum class GoodItem : int16_t {
    Speedup = 1, Health, Points, Invisibility, Armor, CoinSpawn,
    Piece = 10,           // a piece of the experiment (kPieceKind)
};
enum class BadItem : int16_t {
    RobotSpeedup = 1, Hazard, StealTime, Bombs, DropLevel, Nothing,
};

// The kinds of mover (Mover::intKind); each steps with its own sound: "enemy", "rocket", "shoot".
inline constexpr int16_t kMoverRobot = 1;
inline constexpr int16_t kMoverRocket = 2;
inline constexpr int16_t kMoverShot = 3;

// The kind of a board item that is a piece of the robot's experiment (BoardItem::intKind).
inline constexpr int16_t kPieceKind = int16_t(GoodItem::Piece);

// A table with one entry per kind of item, indexed by the kind (GoodItem or BadItem);
// entry 0 stays unused.
template <class Kind, class Entry>
struct KindTable {
    std::array<Entry, 11> entries{};
    Entry& operator[](Kind kind) { return entries[static_cast<size_t>(kind)]; }
    const Entry& operator[](Kind kind) const { return entries[static_cast<size_t>(kind)]; }
};

// --- Records of the field's tables (index 0 unused; a record is in use while blnActive) ---

struct CoinSlot {
    int16_t intX = 0, intY = 0;
    bool blnActive = false;
    plat::SoundRef objBuffer;   // a looping duplicate of "coin" made at start-up
    int32_t lngFrequency = 0;   // 44100 + 100 x the coin's index
};

struct Mover {
    int16_t intX = 0, intY = 0;
    int16_t intTargetX = 0, intTargetY = 0;
    bool blnActive = false;
    plat::SoundRef objSound;
    int16_t intStepDelay = 0;   // ms between steps
    int64_t sngLastStep = 0;    // wall clock: a pause holds no step back, so every mover may step after one
    std::string strTag;         // emptied when the mover is made and, for the robot, after a hit
    int16_t intKind = 0;        // kMoverRobot, kMoverRocket or kMoverShot
    int64_t lngFrozenUntil = 0; // game time until which the mover stands still
};

struct BoardItem {
    int16_t intX = 0, intY = 0;
    bool blnActive = false;
    plat::SoundRef objSound;
    int16_t intKind = 0;        // 0 until taken, then the drawn GoodItem or BadItem; kPieceKind an experiment piece
    int16_t intPieceNumber = 0;
    bool blnGood = false;
    int32_t lngBaseFrequency = 0;
};

struct Bomb {
    int16_t intX = 0, intY = 0;
    bool blnActive = false;
    plat::SoundRef objTickSound;   // a duplicate of "tick"
    plat::SoundRef objBlastSound;  // a duplicate of "explode"
    int64_t sngFuseTime = 0;    // game time
};

struct OilSlick {
    int16_t intX = 0, intY = 0;
    bool blnActive = false;
    plat::SoundRef objSound;    // its looping "oiltick" duplicate
    int64_t sngExpiry = 0;      // game time
};

struct TimedEffect {
    plat::SoundRef objAnnounce;
    plat::SoundRef objLoop;
    bool blnActive = false;
    bool blnWarned = false;
    int64_t sngExpiry = 0;      // game time
    int16_t intCentreX = 0, intCentreY = 0, intRadius = 0;  // the hazard zone
};

struct LevelLogEntry {
    int32_t lngLevel = 0;       // entry 0: the index of the entry being written
    std::string strText;
};

// --- How long the game's state lasts ---
// The game window's fields live for one of three spans:
//   the run:   everything declared in frmMain itself: the settings, the devices, the sound bank
//              and the field's sound pools, the menus' and the speech queue's working fields,
//              and the fields a part of the game sets afresh whenever it uses them;
//   a game:    GameState, cleared at once when a game starts, and GameStatistics, cleared at
//              once when the game has set up its first level;
//   a level:   LevelState, cleared at once when a level starts.
// Each section of frmMain says where its fields live. The tables of things on the field
// (coins, movers, items, bombs, oil slicks, timed effects) last the run: their sounds are made
// once, and what lies on the field is cleared by clearField when a game ends or a bonus round
// begins; a new level leaves them as they are.

// What one game keeps. newGame clears it at once (clearGroup), then sets the fields that
// follow from the difficulty, the cheats and the options; a level change clears nothing here.
// Grouped by the file that owns each field.
struct GameState {
    // game/state.cpp
    int32_t lngLevel = 1;                // 1..200
    int32_t lngScore = 0;                // never below 0
    int32_t lngHealth = 0;               // the game ends at 0 or below; 100 at the start, 200 with the more-health cheat
    bool blnBeatHigh = false;            // "beatHigh" has been played in this game
    int16_t intLevelsDropped = 0;        // levels lost to the drop-level item, added in the speed formulas
    // game/levels.cpp
    std::array<bool, kLevelSlots + 1> arrBonusAfter{};   // levels a bonus round follows, set from the schedule
    bool blnBonusRound = false;
    // game/bonus.cpp
    int64_t lngBonusLength = 20000;
    int32_t lngPowerSurgeMs = 0;         // added to every later speed-up and invisibility
    // game/movement.cpp
    int16_t intNormalStepDelay = 130;
    int32_t lngWallBumps = 0;
    int32_t lngCrashCount = 0;
    int32_t lngCrashLimit = 30;          // by difficulty: 30, 15, 5
    // game/positional.cpp
    bool blnNearestCoins = true;         // the coin sonar; false: every coin sounds (the all-coins option)
    int16_t intSweepSize = 1;            // coins one sweep names, 1..5
    bool blnSweeping = false;
    // game/items.cpp
    int32_t lngItemsOnBoard = 0, lngPiecesOnBoard = 0;
    int32_t lngGoodItemsThisLevel = 0;   // also cleared by each level's awards
    int16_t intStreakNext = 1;           // 1: the streak is empty
    bool blnArmor = false;               // wall crashes cost nothing for the rest of the game
    // game/effects.cpp
    bool blnWallFusion = false;
    // game/weapons.cpp
    int32_t lngBombsOnBoard = 0;
    int32_t lngBombsAvoided = 0;
    // game/oil.cpp
    int32_t lngOilSlicksDown = 0;
    // game/hazards.cpp
    int32_t lngHitsTaken = 0;            // losses of health since the last level awards
    // game/robot.cpp
    int16_t intRobotHitsLeft = 0;        // oil-slick hits the robot still survives, drawn by difficulty
};

// The statistics of one game, for its report. newGame clears them at once after it has set up
// the first level, then notes the start time and level 1 in the log.
struct GameStatistics {
    plat::DateTime dtmGameStart;
    int32_t lngMoves = 0, lngWallCrashes = 0;
    int32_t lngGoodItemsCreated = 0, lngGoodItemsCollected = 0, lngGoodItemsStolen = 0;
    int32_t lngBadItemsCreated = 0, lngBadItemsDisarmed = 0, lngBadItemsTriggered = 0;
    // The level log: entry 0 holds the index of the entry being written.
    std::array<LevelLogEntry, kLevelSlots + 1> arrLevelLog{LevelLogEntry{1, {}}};
};

// What one level keeps. startLevel clears it at once, then sets each field from the level and
// the difficulty.
struct LevelState {
    // game/levels.cpp
    int64_t sngLevelStart = 0;           // game time; the steal-time item moves it 30000 back
    int16_t intCoinsNeeded = 0;          // the level's own coins and those the coin-spawn item added
    int16_t intCoinsCollected = 0;
    int32_t lngCoinQuota = 0;            // the level's own coins
    // game/items.cpp
    int32_t lngBadItemsThisLevel = 0;
    // Wall clock: a nasty item may appear right after a pause, however long.
    int64_t sngNextBadItemTime = 0;      // when the next nasty item appears
    // game/tools.cpp: the level's experiment timer
    bool blnNoExperiment = false, blnExperimentArmed = false;
    int64_t lngExperimentStart = 0, lngExperimentDelay = 0;   // game time
    // game/weapons.cpp
    int64_t sngShotInterval = 0;         // ms, drawn again after each shot
    int16_t intBlastRange = 1;           // by difficulty: 1, 2, 3
};

// --- The values that differ by difficulty ---
// One table per value, in game/levels.cpp, read by lngDifficulty (1 Easy, 2 Normal, 3 Crazy);
// entry 0 holds what any other difficulty gets. Pure, so a test reads them without a game.
namespace difficulty {

template <class T>
struct Table {
    std::array<T, 4> values;
    const T& operator()(int32_t difficulty) const { return values[known(difficulty) ? difficulty : 0]; }
    static bool known(int32_t difficulty) { return difficulty >= 1 && difficulty <= 3; }
};

// Drawn with randomBetween; a range of one value is that value, with no draw.
struct Range {
    int32_t low = 0, high = 0;
};

// The robot's way of choosing between the player and an item it could take.
enum class RobotAim {
    Keep,           // its target stays, unless no item lies (then the player)
    Player,         // always the player
    NearerThanPlayer,   // the nearest item, when it is nearer than the player
    BeforePlayer,   // the nearest item, when the robot would reach it first
};

extern const Table<int32_t> kCrashLimit;        // wall crashes a loss of health waits for
extern const Table<int32_t> kBlastRange;        // squares a bomb reaches on each axis
extern const Table<int32_t> kExperimentEvery;   // an experiment on every n-th level from level 3
extern const Table<int32_t> kExperimentPieces;
extern const Table<int32_t> kShowerCoins;       // the coin shower's coins
extern const Table<int32_t> kWaveEveryMs;       // the mine field's time between waves
struct WaveSize {
    double perWave;                             // times the wave's number, whole part
    Range extra;
};
extern const Table<WaveSize> kWaveBombs;
extern const Table<Range> kNastyBombs;          // the bombs of the bombs nasty item
extern const Table<int32_t> kStreakWindowMs;
extern const Table<std::array<Range, 10>> kNastyItemWaitMs;   // by nasty items made on the level, 0..9 or more
extern const Table<int32_t> kRocketFromLevel;   // the first level with a rocket
extern const Table<int32_t> kRocketStepMs;      // the rocket's base pace
extern const Table<int32_t> kShotsFromLevel;    // the first level on which the robot shoots
extern const Table<Range> kShotStepMs;          // a shot's base pace, before the level takes from it
extern const Table<Range> kMineFuseMs;          // a mine field bomb's fuse
extern const Table<Range> kFirstBombsFuseMs;    // the fuse of the nasty item's first ten bombs
extern const Table<Range> kLaterBombsFuseMs;    // and of the rest
extern const Table<int32_t> kRobotStepMs;       // the robot's base pace
extern const Table<Range> kRobotToughness;      // oil-slick hits the robot survives
extern const Table<RobotAim> kRobotAim;
extern const Table<Range> kHazardRadius;
extern const Table<std::array<int32_t, 4>> kBombDamage;   // by distance 0..3; farther costs nothing
// The wait between shots on a level; none for a difficulty without shots.
std::optional<Range> shotInterval(int32_t difficulty, int32_t level);

}  // namespace difficulty

class frmMain : public plat::WindowEvents, public GameState, public GameStatistics, public LevelState {
public:
    explicit frmMain(plat::Platform& platform);
    ~frmMain() override;

    plat::Platform& platform;

    // =====================================================================
    // --- game/state.cpp: the shared state and its small operations ---
    // =====================================================================
    // Lifetimes: what is declared here lasts the run: strMode is set by whatever takes the keys,
    // lngDifficulty by the difficulty menu (kept for the next game), lngCheatsUsed with the codes
    // as the main menu begins, the field's size by createRobot. A game's level, score and health
    // are in GameState, its statistics and level log in GameStatistics.
    Mode strMode = Mode::None;           // what keystrokes mean now
    int32_t lngDifficulty = 1;           // 1 Easy, 2 Normal, 3 Crazy
    int32_t lngCheatsUsed = 0;           // non-zero marks the score as made with cheats
    int16_t intFieldWidth = 20, intFieldHeight = 20;

    std::mt19937 rng;                    // one generator, seeded once
    void seedRandom(uint32_t seed);
    int32_t randomBetween(int32_t low, int32_t high);
    double rnd();                        // uniform in [0, 1)
    int32_t drawIn(difficulty::Range range);   // randomBetween, or the one value with no draw
    void waitSeconds(double s);          // on the wall clock: a wait for a sound, not play
    void addScore(int32_t n);
    void subtractScore(int32_t n);
    void addToLevelLog(const std::string& text);
    void addToPreviousLevelLog(const std::string& text);
    void nextLevelLogEntry(int32_t level);   // moves the log index on; a full log drops its oldest entry
    void doEvents();                     // the yield, for work that goes on after it: at most 1 ms
    void afterWindowEvents();            // the yield's end: what the handlers left; may unwind

    // The game clock (see Clock): the machine's clock less the time it stood still.
    int64_t lngClockStoppedMs = 0;       // how long the game clock has stood still, in all
    int64_t lngClockStoppedAt = -1;      // the machine's time it stopped at; -1 while it runs
    int64_t tick(Clock clock = Clock::Game);   // the time now, read to act on it
    void stopGameClock();                // the pause and the exit question; stopped already, it stays so
    void startGameClock();               // play goes on; running already, nothing changes

    // Waiting. The clock is compared with a stored time only through these three: a
    // comparison that is not yet true is a deadline, and the yield of a loop that waits
    // sleeps until the earliest deadline of its last pass, a key or a window event, rather
    // than 1 ms at a time. A pass that finds something due (timeReached or timePassed true),
    // or reads the clock itself to act on the time, is followed by the next pass at once: what
    // it did may leave something due again (a step into the wall is tried again each pass),
    // and the deadlines it set are found by that pass.
    int64_t lngNextDeadline = INT64_MAX; // the earliest deadline found since the last waiting yield
    bool blnActedOnTime = false;         // something was due, or tick() was read, since the last waiting yield
    int64_t lngWaitingYields = 0;        // waiting yields so far
    bool timeReached(int64_t at, Clock clock = Clock::Game);   // tick() >= at: due
    bool timePassed(int64_t at, Clock clock = Clock::Game);    // tick() > at: due
    // tick() <= at: a wait (a freeze) that ends after `at`, no action when over.
    bool stillBefore(int64_t at, Clock clock = Clock::Game);
    int64_t machineTimeOf(int64_t at, Clock clock) const;   // when `at` comes on the machine's clock

    // A loop that waits for the player, a sound or the clock. Its yield sleeps until the
    // deadlines found since the previous waiting yield, when that yield was its own: they are
    // then those of one whole pass of this loop. Its first yield, and the first after another
    // loop waited inside its pass, wait at most 1 ms, as the plain yield does.
    class WaitingLoop {
    public:
        explicit WaitingLoop(frmMain& game) : game(game) {}
        void doEvents();                 // the loop's yield, at the end of each pass
    private:
        frmMain& game;
        int64_t lngOwnYield = -1;        // the count of waiting yields after this loop's last one
    };
    bool isInsideField(int x, int y) const;  // -W/2..W/2 by -H/2..H/2; outside is wall
    // One of the groups of state, GameState, GameStatistics or LevelState, back to its start, at once.
    template <class Group>
    void clearGroup() { static_cast<Group&>(*this) = Group{}; }

    std::string strStats;                // the last game's report, made as it ended

    // =====================================================================
    // --- game/startup.cpp: start-up and shutdown ---
    // =====================================================================
    // Lifetimes: the run.
    std::string strSystemFolder;
    plat::SoundDevice* objDS = nullptr;  // the sound device, for the whole run
    void formLoad();                     // the window's Load event: start-up, then the main menu
    void formUnload();                   // the window's Unload event: shutdown
    void readSystemFolder();
    // The duplicates of the tables; the window's turn after each slot, or only after each
    // table (start-up, where a yield's wait would hold back the introduction).
    void makeSoundPools(bool yieldEverySlot = true);
    void releaseSoundPools();
    // The sound system cannot start: "sayFatal.wav" where it can play, the message, then the end.
    [[noreturn]] void fatalStart(const std::string& message);

    // =====================================================================
    // --- game/gameloop.cpp: the game and its passes ---
    // =====================================================================
    // Lifetimes: the run. A new game clears GameState and GameStatistics, each at once.
    void startGame();                    // resets the game, starts level 1 and runs passes until it ends
    void newGame();                      // everything startGame does before its first pass
    void gamePass();                     // one pass: every part of the game takes one turn, then the yield
    WaitingLoop objGameLoop{*this};      // the passes' yield

    // =====================================================================
    // --- game/levels.cpp: level set-up and progression ---
    // =====================================================================
    // Lifetimes: the level's coins, start and experiment timer are in LevelState, cleared at once
    // by startLevel; the bonus schedule and the bonus round under way are in GameState.
    void startLevel();
    void changeLevel(bool up, bool skipAwards);
    void endLevelEarly();
    static int16_t coinsForLevel(int32_t level);
    bool isExperimentLevel(int32_t level) const;
    bool experimentPieceOnField() const;

    // =====================================================================
    // --- game/movement.cpp: the player, walls and warps ---
    // =====================================================================
    // Lifetimes: the run. The player's square and pace are set by createRobot as each game starts
    // (the square again after every hit), the rest as the player moves; the normal pace, the wall
    // bumps and the crash count and limit are in GameState.
    int16_t intPlayerX = -10, intPlayerY = -10;
    std::string strDirection;            // latest movement request, even if refused
    std::string strLastStep;             // latest step or warp taken
    int16_t intPlayerStepDelay = 130;
    int64_t sngPlayerLastStep = 0;       // wall clock: the first step after a pause is not held back
    bool blnCtrlHeld = false;
    std::array<plat::SoundRef, 5> arrApproachSounds{};  // "approach1".."approach4" at 1..4
    void movePlayer(const std::string& direction);
    void checkCoinPickup();
    void wallCrash();
    void wallWarp(const std::string& direction);
    void approachCue(const std::string& direction);
    void playWalkFast();
    void loadApproachCues();

    // =====================================================================
    // --- game/input.cpp: keyboard and joystick devices ---
    // =====================================================================
    // Lifetimes: the run; the joystick is set up again, or let go, as each game starts.
    plat::Keyboard* objKeyboard = nullptr;   // the system keyboard (owned by the platform)
    std::array<uint8_t, 256> arrKeyState{};
    bool blnKeyboardLost = false;
    std::unique_ptr<plat::Joystick> objJoystick;  // the first attached controller
    int32_t objJoyList = 0;              // controllers attached at set-up
    plat::JoyState udtJoyState;
    int32_t lngJoyEvent = 0;             // non-zero while change notifications are taken
    bool blnJoystick = false;            // a controller is attached and set up for this game
    bool blnJoystickLost = false;
    std::array<bool, 19> arrJoyInput{};  // 0..14 buttons 1..15, 15 up, 16 down, 17 left, 18 right
    int16_t intJoyIndex = 0;
    // The fourteen joystick functions: the input mapped to each (-1 none) and its action flag.
    int16_t intJoyMapUp = 15, intJoyMapDown = 16, intJoyMapLeft = 17, intJoyMapRight = 18;
    int16_t intJoyMapEndLevel = 0, intJoyMapNeutralize = 1, intJoyMapWallFusion = 2;
    int16_t intJoyMapCollect = 3, intJoyMapOilSlick = 4, intJoyMapPause = 5;
    int16_t intJoyMapScoreInfo = 6, intJoyMapCoinsInfo = 7, intJoyMapInventory = 8, intJoyMapTime = 9;
    bool blnJoyUp = false, blnJoyDown = false, blnJoyLeft = false, blnJoyRight = false;
    bool blnJoyEndLevel = false, blnJoyNeutralize = false, blnJoyWallFusion = false;
    bool blnJoyCollect = false, blnJoyOilSlick = false, blnJoyPause = false;
    bool blnJoyScoreInfo = false, blnJoyCoinsInfo = false, blnJoyInventory = false, blnJoyTime = false;
    void setUpKeyboard();
    void loadJoystickMap();
    void setUpJoystick();
    void releaseJoystick();
    void DirectXEvent8_DXCallback(int32_t eventid);
    bool readInputDevices();

    // =====================================================================
    // --- game/controls.cpp: the input step, key events, the pause ---
    // =====================================================================
    // Lifetimes: the run.
    bool blnHeldHighScore = false, blnHeldEndLevel = false, blnHeldTime = false;
    bool blnHeldNeutralize = false, blnHeldCollect = false, blnHeldWallFusion = false;
    bool blnHeldOilSlick = false, blnHeldCoinMode = false, blnHeldScoreInfo = false;
    bool blnHeldEscape = false, blnHeldPause = false, blnHeldPosition = false, blnHeldInventory = false;
    bool blnKeysFromBefore = false;   // keys down before play began or resumed: they act when pressed anew
    keymap::KeyMap arrGameKeys = keymap::defaultKeyMap();   // each function's keys; read at start-up, for the run
    int64_t sngScoreInfoTick = -1000000000;   // wall clock (the key acts in the pause): the last score request
    bool blnPauseRearmed = false;        // the joystick's pause was released since the last toggle
    bool blnResume = false;              // leave the pause loop
    bool blnPauseKeyHeld = false;        // P went down (to pause, resume or in any mode) and is not yet released
    int64_t lngResumeTick = 0;           // wall clock: when the last pause ended
    void inputStep();
    bool keyHeld(keymap::GameKey function) const;          // one of the function's keys is down
    bool isKeyOf(keymap::GameKey function, int virtualKey) const;  // a key event came from one of them
    void sayScoreAndLevel();             // the score key: the score, then the level
    void onKeyDown(int virtualKey, int shift) override;
    void onKeyUp(int virtualKey, int shift) override;
    void onJoystickChanged() override;
    void onCloseRequested() override;    // the window was closed: the next yield ends the program
    bool blnCloseRequested = false;      // set by that handler, acted on by the yield
    void pauseGame();
    void stopObjectSounds();
    void restoreObjectSounds();          // the field's loops play on after the pause or the question
    void setPauseMusic(bool on);

    // =====================================================================
    // --- game/bank.cpp: the sound bank and its channels ---
    // =====================================================================
    // Lifetimes: the run; lngMusicVolume is taken from the options at start-up and as each game starts.
    // The channels: prompts, the speech queue, the music, the pause music, the game's music.
    plat::SoundRef objSayBuffer, objSpeechBuffer, objMusicBuffer, objPauseMusic, objGameMusic;
    bool blnGameMusicLoaded = false;     // "clatterbox" is in objGameMusic
    int32_t lngMusicVolume = 0;          // hundredths of a decibel, -3000..0
    int64_t sngVolumeTick = 0;           // wall clock (the keys act in the pause): the last volume step

    // One slot for every sound of the start-up list (the tables keep their own).
    plat::SoundRef objBeatHighSound, objWackBulletsSound, objOnSound, objOffSound;
    plat::SoundRef objCoinSound, objTickSound, objOiltickSound, objExplodeSound;  // positional templates of the pools
    plat::SoundRef objEnoughCoinsSound, objNoItemsSound, objFusionSound, objCollectSound, objNeutralizeSound;
    plat::SoundRef objSayFusionSound, objSayCollectSound, objSayNeutralizeSound, objSayOilSlickSound;
    plat::SoundRef objExperimentMistakeSound;
    std::array<plat::SoundRef, 6> arrPieceSounds{};  // "piece1".."piece5", positional; 0 unused
    plat::SoundRef objPermaspeedSound, objKbEnemySound, objKBOilSound, objEnemyScreamSound, objEnemyDieSound;
    plat::SoundRef objKbRocketSound, objKbShotSound, objKbBombSound;
    plat::SoundRef objGetCoinSound, objWalkFastSound, objSmashSound, objWallWarpSound;
    plat::SoundRef objGoodItemSound, objBadItemSound;  // positional templates of the board items
    plat::SoundRef objBeatLevelSound, objDropLevelSound, objLoseHealthSound;
    plat::SoundRef objGoodGetSound, objBadGetSound, objGoodGoneSound, objBadGoneSound;
    plat::SoundRef objGoodWarnSound, objBadWarnSound;

    bool fileExists(const std::string& path);
    // Loads the recording called name into slot (replacing and silencing what it held);
    // a missing recording ends the program after a message box.
    void loadSound(const std::string& name, plat::SoundRef& slot, bool is3D = false);
    // A sound of the bank: positioned or plain as the sound table (recordings.tsv) says.
    void loadBankSound(const std::string& name, plat::SoundRef& slot);
    void reportOwnSounds();   // start-up: what became of each file of the player's sounds folder
    // A new source on a loaded sound's samples; one the device cannot make ends the
    // program as a recording it refuses does.
    plat::SoundRef duplicateSound(const plat::SoundBuffer& source);
    static plat::SoundKind soundKindOf(std::string_view name);  // speech unless an effect or music
    static bool isPositioned(std::string_view name);  // a 3d row of the sound table
    // The words of a speech recording, from the sound table; none for any other name.
    static std::optional<std::string_view> spokenTextOf(std::string_view name);
    // The speech rate, in percent of the recorded speed (one of kSpeechRates): speech is
    // stretched to it as it is loaded, effects and music never. Lasts the run, as do the
    // stretched recordings kept for the next load and the slots that hold speech.
    int16_t intSpeechRate = kNormalSpeechRate;
    StretchedSpeech objStretchedSpeech;
    // Every slot loadSound filled with speech, and how: after a change of rate or voice,
    // reloadSpeechSlots loads again each that still holds it and no longer sounds as chosen.
    struct SpeechSlot {
        std::string name;
        bool is3D = false;
        bool ownVoice = false;   // said by the synthesizer, else a recording...
        int16_t rate = 0;        // ...stretched to this rate
    };
    std::map<plat::SoundRef*, SpeechSlot> mapSpeechSlots;
    void setSpeechRate(int16_t percent);  // every slot holding recorded speech is loaded again at it
    void speechAtRate(const std::string& path, plat::WaveData& wave);  // wave, read from path, at the rate
    void loadFirstSounds();              // start-up: "beatHigh" .. "explode", before the pools
    void loadSoundBank();                // start-up: the rest of the list, while the introduction plays
    void loadGameMusic();                // "clatterbox" into objGameMusic, once
    void playSound(const std::string& name);     // the prompt channel, returns at once
    void playAndWait(const std::string& name);   // the prompt channel, returns when it ends
    void playBreakable(const std::string& name, int16_t minSeconds);  // a key ends it after minSeconds
    void playOnce(const plat::SoundRef& slot);   // stop, rewind, play once
    void stopAndRewind(const plat::SoundRef& slot);
    void setMusic(bool on);
    void stepMusicVolume(bool up);
    void clearField();                   // silences the field and empties its tables
    // Visits every sound of the field, in one order: each coin, mover and board item, the
    // fusion's loop (as a plat::SoundRef&), each timed effect (good then bad of each kind),
    // each bomb and oil slick. visit needs an overload for each (see Overloaded), so a
    // new table added here must be handled by every walk: clearing the field, the pause
    // and its end, and releasing the pools.
    template <class Visit>
    void forEachFieldSound(Visit&& visit);

    // =====================================================================
    // --- game/positional.cpp: positional sound and the coin sonar ---
    // =====================================================================
    // Lifetimes: the coin table lasts the run (clearField empties it); the sonar's mode, its sweep
    // size and whether a sweep is under way are in GameState; the sweep's entries below are set
    // as it runs.
    std::array<CoinSlot, kCoinSlots + 1> arrCoins{};
    std::array<int16_t, kCoinSlots + 1> arrCoinSweep{};  // coin indexes of the sweep, nearest first
    int16_t intSweepCount = 0;
    int16_t intSweepIndex = 0;           // next entry of the sweep to ping
    int64_t sngSweepTick = 0;            // wall clock: the latest ping; 0: the next may follow at once
    float soundX(int16_t x) const;       // a cell's x as heard: mirrored when the speakers are swapped
    void placeSound3D(const plat::SoundRef& sound, int16_t x, int16_t y);  // a source on a cell
    void placeListener();
    void placeCoin(int16_t i);
    void pingCoin(int16_t i);
    int16_t placeCoins(int16_t count);   // returns how many found a free slot (the table holds 50)
    bool coinAt(int16_t x, int16_t y);
    int16_t firstFreeCoin();             // 0 when all 50 are active
    bool isCoinOutOfRange(int16_t i);
    void buildCoinSweep();
    bool anySweepCoinPlaying();
    void runCoinSonar();
    void placeAllCoins();
    void startCoinLoops();
    void stopCoinLoops();
    void toggleCoinMode();
    void updateCoinPitches();            // coins below the player's row sound lower
    void updateItemPitches();

    // =====================================================================
    // --- game/speech.cpp: the speech queue and spoken numbers ---
    // =====================================================================
    // Lifetimes: the run.
    std::array<std::string, kSpeechQueueSize + 1> arrSpeechQueue{};  // entries 1..intSpeechCount, head at 1
    int16_t intSpeechCount = 0;
    bool blnSpeechStarted = false;       // the speech channel has played at least once
    int32_t lngNumberToSay = 0;
    void queueSpeech(const std::string& name);
    void dequeueSpeech();
    void stopSpeech();
    void pumpSpeech();                   // starts the next entry when the channel is free
    void sayNumber(bool digitByDigit);   // queues lngNumberToSay in words or digit by digit (numbers.h)
    void sayLevel();
    void sayCoinsRemaining();
    void sayHealth();
    void sayScoreEntry(int32_t points, int32_t level);

    // =====================================================================
    // --- game/voice.cpp: speech through the player's own synthesizer ---
    // =====================================================================
    // Lifetimes: the run.
    // For the run. While the option is on and the synthesizer answers, every speech
    // recording is said by it as text, and the speech queue's pieces as one sentence;
    // effects and music stay recordings.
    bool blnOwnVoice = false;            // speech goes to the player's synthesizer
    plat::Voice* objVoice = nullptr;     // that synthesizer, while blnOwnVoice
    bool ownVoiceOn();                   // false (and the recordings again) once it went away
    void requeueAsRecordings();
    bool speaksInOwnVoice(std::string_view name);  // the synthesizer says this recording
    // ... in this slot: positioned speech and the music channel's placeholder stay recorded.
    bool slotInOwnVoice(const std::string& name, const plat::SoundRef& slot, bool is3D);
    plat::SoundRef spokenSound(std::string_view text, const std::string& name);
    static std::string spokenSentence(const std::vector<std::string>& names);
    void reloadSpeechSlots();            // the speech slots again, in the voice and at the rate now chosen

    // =====================================================================
    // --- game/menus.cpp: the menu engine and the main menu ---
    // =====================================================================
    // Lifetimes: the run.
    bool blnKeyWaiting = false;          // a key ended a breakable prompt
    int32_t lngKeyWaiting = 0;           // its virtual-key code
    bool blnSpaceWaiting = false;
    bool blnExitKeyWaiting = false;      // that key was one of the exit function's keys
    bool blnMenuUp = false, blnMenuDown = false, blnMenuHome = false, blnMenuEnd = false;
    bool blnMenuSelect = false, blnMenuEscape = false, blnMenuYes = false, blnMenuNo = false;
    bool blnMenuMoved = false;           // the selection changed and must be spoken
    void clearMenuKeys();
    // Up, Down, Home and End by the engine's rules; true when the selection moved.
    bool moveMenuSelection(int16_t& selection, int16_t lastItem);
    // After a breakable item: turns the key that cut it short into a menu flag; true when it did.
    bool takeKeyAhead(int16_t selection, int16_t lastItem, bool withEnter);
    // The engine's loop from selection over items 1..lastItem: speaks each new selection,
    // Escape chooses the last item; returns the selection once chosen(selection) is true.
    int16_t runMenu(int16_t selection, int16_t lastItem, const std::function<void(int16_t)>& speak,
                    const std::function<bool(int16_t)>& chosen);
    void mainMenu();                     // never returns: quit ends the program
    void confirmExit();                  // Escape during play

    // =====================================================================
    // --- game/options.cpp: the option menus and the speaker test ---
    // =====================================================================
    // Lifetimes: the run.
    std::array<std::string, kLearnSoundSlots + 1> arrLearnSound{}, arrLearnDescription{};  // entries 1..intLearnCount
    int16_t intLearnCount = 0;
    bool difficultyMenu();               // true when cancelled
    void optionsMenu();
    void learnSoundsMenu();
    void speakerTest();
    void buildLearnSounds();
    void addLearnSound(const std::string& description, const std::string& sample);
    bool toggleOption(int16_t option);   // 1 music, 2 all coins, 3 auto post, 4 auto stats
    void sayOnOff(bool value);
    bool toggleHeadphones();             // the options menu's headphones item; the new state
    // The options menu's own-voice item: the new state; when no synthesizer answers,
    // "ownVoiceNotAvailable" is spoken and the recordings stay.
    bool toggleOwnVoice();
    // The options menu's volume items: one step softer, from the softest back to full;
    // the new level is spoken at it.
    int16_t stepKindVolume(plat::SoundKind kind);
    // The options menu's speech rate item: the next faster rate, from the fastest back to
    // the recorded one, spoken at the new rate.
    int16_t stepSpeechRate();

    // =====================================================================
    // --- game/settings.cpp: the options and speaker setting files ---
    // =====================================================================
    // Lifetimes: the run.
    bool blnBackgroundMusic = true, blnAllCoins = false, blnUseJoystick = true;
    bool blnAutoPost = false, blnAutoStats = false;
    int32_t lngSavedVolume = 0;          // the music volume of the options file
    bool blnSwapSpeakers = false;        // left and right reversed
    bool blnHeadphones = false;          // headphone (HRTF) rendering, kept in the per-user settings store
    void readOptions();
    void writeOptions();
    void readSpeakerSetting();
    void writeSpeakerSetting(bool correct);  // "y" when the speakers are the right way round
    void readHeadphoneSetting();         // start-up: the stored choice, when the sound system allows it
    void readKeyMap();                   // start-up: the [keys] section; what is left out is said
    void writeHeadphoneSetting();
    // Start-up: the stored own-voice choice. True when it is on and no synthesizer answers:
    // the recordings are kept for this run (start-up says so), the choice stays stored.
    bool readOwnVoiceSetting();
    void writeOwnVoiceSetting();
    // The volume of speech, effects and music, kept in the per-user settings store: level
    // 1 to 10, in tenths of full loudness (10 = as recorded), on top of each sound's own
    // volume; the music's also on top of the music volume of the options file.
    std::array<int16_t, 3> arrKindLevels{10, 10, 10};  // indexed by plat::SoundKind
    void readKindVolumes();              // start-up: the stored levels, applied at once
    void writeKindVolume(plat::SoundKind kind);
    void applyKindVolume(plat::SoundKind kind);
    void readSpeechRate();               // start-up, before any speech is loaded
    void writeSpeechRate();
    // A file of the program folder, whole; nothing when it is missing, is no normal file,
    // cannot be read or is longer than `largest` bytes.
    std::optional<std::string> readProgramFile(std::string_view name, size_t largest = gamefiles::kLargestSmallFile);
    bool writeProgramFile(std::string_view name, std::string_view contents);   // whole or not at all

    // =====================================================================
    // --- game/robot.cpp: the robot and the mover table ---
    // =====================================================================
    // Lifetimes: the mover table lasts the run (clearField empties it); the robot's hits left are
    // in GameState.
    std::array<Mover, kMoverSlots + 1> arrMovers{};   // slot 1 is the robot; 0 and 30 stay unused
    // A new mover in the lowest free slot below 30; does nothing when none is free.
    void createMover(int16_t x, int16_t y, double stepDelay, int16_t kind,
                     int16_t targetX, int16_t targetY);
    int16_t firstFreeMover();            // lowest inactive slot 1..30, or 0
    void removeMover(int16_t slot);
    void positionMover(int16_t slot);    // places the step sound (and the robot's speed-up loop)
    void playStepSound(int16_t slot);
    void stepMovers();                   // one step for every mover whose delay has passed
    void chooseRobotTarget();            // the player, or an item the robot goes for
    int16_t nearestRobotItem();          // nearest board item other than a piece, or 0
    void createRobot();                  // game start: the field, the player's corner, mover 1
    void restartMusic();
    int16_t robotBaseStepDelay();        // 920, 770, 620 by difficulty
    double robotStepDelayForLevel(int32_t level);
    int16_t robotToughness();            // oil hits survived, drawn by difficulty
    void robotHitByOil();
    void moveRobotHome();                // the robot back at (W/2, H/2)
    int16_t halfWidth() const;           // W/2 rounded half to even (10)
    int16_t halfHeight() const;          // H/2 rounded half to even (10)

    // =====================================================================
    // --- game/weapons.cpp: rocket, shots and bombs ---
    // =====================================================================
    // Lifetimes: the bomb table and the shot clock last the run (clearField empties the table;
    // blnBlasted is cleared as a mine field begins); the bomb counts are in GameState, the shot
    // interval and the blast range in LevelState.
    std::array<Bomb, kBombSlots + 1> arrBombs{};     // at most 49 lie at once; slot 50 stays unused
    int64_t sngLastShotTime = 0;         // wall clock: the robot's latest shot; one may come right after a pause
    bool blnBlasted = false;             // a bomb of the mine field went off in range
    bool levelHasRocket();
    void setUpRocket();                  // level start: create the rocket or set its pace
    double rocketStepDelayForLevel(int32_t level);
    void newRocketTarget(int16_t slot);  // a square more than 5 away on both axes
    int16_t findNthRocket(int16_t n);    // slot of the n-th rocket, or 0
    int32_t pickEither(int32_t first, int32_t second, int32_t threshold);
    void throwRocketBack(int16_t slot);  // a rocket that hit the player goes back to x = W/2
    bool robotCanShoot();
    void drawShotInterval();
    double drawShotStepDelay();
    void robotShoots();                  // the per-pass shot timer
    void scatterBombs(int32_t count, bool mineField);
    int16_t firstFreeBomb();             // lowest inactive slot 1..50, or 0
    void tickBombs();                    // the per-pass fuse check
    int16_t randomFieldX();              // Int(Rnd x W) + 1 - W/2: -9..10
    int16_t randomFieldY();

    // =====================================================================
    // --- game/hazards.cpp: the hazard zone, contact and health loss ---
    // =====================================================================
    // Lifetimes: the zone is a timed effect (effects.cpp); the hits taken are in GameState.
    // The one entry for damage; index is the mover slot for "rocket" and "shot",
    // the distance for "bomb", 0 otherwise. Ends the game at 0 health or below.
    void loseHealth(Cause cause, int16_t index);
    void checkCollisions();              // the per-pass contact check
    void resetAfterHit();                // the player back at the start corner
    void createHazard();                 // the robot's hazard zone (bad effect 2)
    void tickHazard();                   // the zone's warning and end

    // =====================================================================
    // --- game/gameover.cpp: game over and the local top ten ---
    // =====================================================================
    // Lifetimes: the run; intFiledPosition is set as each game's score is filed.
    // The local top ten: [position 1..10, 11 the score being filed][field 1 score,
    // 2 level][difficulty 1..3]; index 0 of every dimension is unused.
    gamefiles::HighScoreTable arrHighScores{};
    int16_t intFiledPosition = 0;        // where this game's score was filed, 0 when it was not
    void createHighScoreFile();          // 30 lines "0,0" when "highscor.dat" is missing
    void readHighScores();               // a damaged or short file reads as an empty table
    void writeHighScores();              // 60 lines, one value each
    void fileHighScore();                // sorts this game's score into its difficulty's list
    [[noreturn]] void gameOver();        // the end of a game; unwinds with GameEnded
    void scoresMenu(bool remote);        // the top-ten menu of the current difficulty

    // =====================================================================
    // --- game/stats.cpp: the statistics report ---
    // =====================================================================
    void writeStatsReport();             // the new report on top of "stats.txt" and the clipboard
    void writeStatsFile();               // strStats on top of the older reports kept
    void statsLine(const std::string& text);
    std::string durationText(int64_t seconds);
    std::string percentText(int32_t part, int32_t whole);
    int64_t secondsSinceGameStart();

    // =====================================================================
    // --- game/items.cpp: items on the field and their effects ---
    // =====================================================================
    // Lifetimes: the board table and the streak's times last the run (clearField empties the
    // table); the counts, the streak's length and the armor are in GameState, the nasty-item
    // clock in LevelState.
    std::array<BoardItem, kItemSlots + 1> arrBoardItems{};   // slots 1..39 hold items; pieces may also use 40
    std::array<int64_t, kStreakSlots + 1> arrStreakTimes{};   // game times of recent coins, entries 1..intStreakNext-1
    void createItem(bool good);
    int16_t firstFreeItemSlot();         // lowest inactive slot 1..40, else 0
    bool isSquareTaken(int16_t x, int16_t y);
    void pickUpItems(bool byPlayer);
    int16_t drawItemKind(bool good);     // the effect kind, drawn at the moment of taking
    void applyItem(bool byPlayer, bool good, int16_t kind, int16_t pieceNumber);   // kind: a GoodItem or BadItem
    void recordCoinForStreak();
    int32_t streakWindow();              // ms within which a streak's coins must fall
    int16_t coinsForStreak();            // coins that make a streak on this level
    int32_t badItemWait();               // ms until the next nasty item, drawn
    void scheduleNextBadItem();
    void badItemTimer();
    void spawnCoins();                   // the coin-spawn good item
    void stealTime();                    // the stolen-time nasty item
    void dropLevel();                    // the drop-level nasty item

    // =====================================================================
    // --- game/tools.cpp: the experiment and the carried tools ---
    // =====================================================================
    // Lifetimes: the run. A new game sets the first three tools and keeps the oil slicks carried;
    // the experiment below is set as its pieces are laid out; its timer is in LevelState.
    std::array<int32_t, 5> arrTools{};   // 1 neutralizers, 2 wall fusions, 3 collectors, 4 oil slicks
    int16_t intPieceCount = 0, intNextPiece = 0;
    bool blnAscending = true;
    bool blnExperimentLost = false;      // a mistake ended the experiment laid out last
    void placeExperimentPieces();
    void takePiece(int16_t pieceNumber);
    void experimentMistake();
    void completeExperiment(bool ascending);
    void useNeutralizer();
    void useWallFusion();
    void useCollector();
    void playNoItems();
    void sayToolName(int32_t tool);
    void reportInventory(bool stopSpeechFirst);

    // =====================================================================
    // --- game/effects.cpp: timed effects ---
    // =====================================================================
    // Lifetimes: the run. A new game ends every effect of kinds 1..6 (only their blnActive: the
    // sounds stay); the wall fusion under way is in GameState.
    KindTable<GoodItem, TimedEffect> arrGoodEffects{};
    KindTable<BadItem, TimedEffect> arrBadEffects{};
    // Wall clock: the last pitch update of each loop.
    KindTable<GoodItem, int64_t> arrGoodRampTicks{};
    KindTable<BadItem, int64_t> arrBadRampTicks{};
    int64_t sngFusionExpiry = 0;         // game time
    bool blnFusionWarned = false;
    int64_t sngFusionRampTick = 0;       // wall clock, as the ramp ticks above
    plat::SoundRef objFusionLoop;        // "fusion", looped while the wall fusion runs
    void startPlayerSpeedup();
    void startInvisibility();
    void startRobotSpeedup();
    void extendExpiry(int64_t& expiry, int64_t dose);
    void rampEffectPitch(const TimedEffect& effect);
    void rampLoopPitch(plat::SoundBuffer* loop, int64_t expiry);
    void tickGoodEffects();
    void tickBadEffects();

    // =====================================================================
    // --- game/oil.cpp: oil slicks ---
    // =====================================================================
    // Lifetimes: the slick table lasts the run (clearField empties it); the count lying is in GameState.
    std::array<OilSlick, kOilSlots + 1> arrOilSlicks{};   // at most 29 lie at once
    void useOilSlick();
    bool canPlaceOil(int16_t n);
    bool roomForOil(int16_t x, int16_t y);     // true when a slick already lies there
    int16_t firstFreeOilSlot();
    void placeOilSlick();
    void tickOilSlicks();

    // =====================================================================
    // --- game/awards.cpp: level completion awards ---
    // =====================================================================
    void awardLevel();
    int16_t timeBonusTier(double elapsedMs);   // 1..4, or 0 for none
    int32_t timeBonusPoints(int16_t tier, double elapsedMs);
    static int32_t goodItemReward(int32_t goodItems);

    // =====================================================================
    // --- game/bonus.cpp: bonus rounds ---
    // =====================================================================
    // Lifetimes: the run; the round's clock is set as it starts. The round's length and the power
    // surge are in GameState.
    int64_t lngBonusStart = 0;           // game time at which the round's clock started
    void coinShower();
    void mineField();
    void waitForSpeech();
    void bombWave(int32_t wave);
    void endBonusRound();
    void beginBonusPlay();               // the clock starts with the player in its corner
    void announceBonusPoints(int32_t scoreBefore);
    void leaveBonusRound();              // restores the field and starts the next level

    // =====================================================================
    // --- game/codes.cpp: typed codes and cheats ---
    // =====================================================================
    // Lifetimes: the run; resetCheats clears the table and lngCheatsUsed as the main menu begins.
    struct Cheat {
        std::string strCode;             // the word to type
        std::string strDescription;      // its line in the codes file
        bool blnActive = false;          // a switch is on
        int16_t intProgress = 1;         // position of the next expected character, from 1
    };
    // Indexes of arrCheats by what they do.
    static constexpr int cheatHealthBonus = 1, cheatDoubleTime = 2, cheatHeadStart = 3,
                         cheatMoreHealth = 4, cheatNastyItems = 5, cheatJumping = 6,
                         cheatGoodItem = 7, cheatBonusRound = 8, cheatBullets = 9,
                         cheatInvisible = 10, cheatFreeCrash = 11, cheatTwoGoodItems = 12;
    std::array<Cheat, kCheatCount + 1> arrCheats{};
    int16_t intGoodItemsTyped = 0;       // good items the code asked for; the next yield makes them
    bool cheatOn(int index) const { return arrCheats[index].blnActive; }
    void resetCheats();
    void typeCheatKey(int keyCode);
    bool cheatAllowed(int index);
    void markBonusRound();               // the bonus-round code
    void wackBullets();
    void writeCheatsFile();

    // =====================================================================
    // --- game/submission.cpp: score submission and the player profile ---
    // =====================================================================
    // Lifetimes: the run.
    std::unique_ptr<brindleScore> objScore;   // the scoreboard client, for the whole run
    // Start-up: without "config.dat" says "sayConfigFirst" and ends the program; otherwise
    // creates and unlocks objScore.
    void checkProfile();
    void storeGameScore();               // game over: this game's score becomes the pending score
    void sendScoreMenu(bool automatic);  // the send-score dialogue: main menu false, automatic posting true
    std::string statsUploadPath();       // "brindleclatterboxstats" in the system folder
    void readProfile();                  // gives "config.dat"'s name, e-mail and country to objScore
    bool waitForYesOrNo();               // yields until Y or N is pressed; true for Y
    // The remote top ten that scoresMenu(true) speaks: fetches the list of lngDifficulty;
    // when offline or without a reply says "sayNotConnected", sets "menu" and returns false.
    bool fetchRemoteTop10();
    int32_t remoteTopScore(int16_t position);  // 0 past the entries the server returned
    int32_t remoteTopLevel(int16_t position);
};

// One callable from several lambdas, each taking one kind of record.
template <class... Lambdas>
struct Overloaded : Lambdas... {
    using Lambdas::operator()...;
};
template <class... Lambdas>
Overloaded(Lambdas...) -> Overloaded<Lambdas...>;   // for compilers without aggregate deduction

template <class Visit>
void frmMain::forEachFieldSound(Visit&& visit) {
    for (int16_t i = 1; i <= kCoinSlots; ++i) visit(arrCoins[i]);
    for (int16_t i = 1; i <= kMoverSlots; ++i) visit(arrMovers[i]);
    for (int16_t i = 1; i <= kItemSlots; ++i) visit(arrBoardItems[i]);
    visit(objFusionLoop);
    for (int16_t kind = 1; kind <= kTimedEffectKinds; ++kind) {
        visit(arrGoodEffects[GoodItem{kind}]);
        visit(arrBadEffects[BadItem{kind}]);
    }
    for (int16_t i = 1; i <= kBombSlots; ++i) visit(arrBombs[i]);
    for (int16_t i = 1; i <= kOilSlots; ++i) visit(arrOilSlicks[i]);
}
