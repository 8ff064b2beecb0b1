// The game window: the whole game state and every operation of the game.
// This header is the directory; each section names the file that implements it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"

class brindleScore;

// Ends the program from anywhere (quit, a missing recording, a failed profile
// check, a damaged mapping file); caught in main, which runs the shutdown.
struct ProgramExit {};

// Ends the running game after its game-over sequence; caught where the main
// menu started the game, so that many games never deepen the stack.
struct GameEnded {};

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
    double sngLastStep = 0;     // tick of the latest step
    std::string strTag;         // "enemy", "rocket", "shoot"
    int16_t intKind = 0;        // 1 robot, 2 rocket, 3 shot
    int64_t lngFrozenUntil = 0; // tick until which the mover stands still
};

struct BoardItem {
    int16_t intX = 0, intY = 0;
    bool blnActive = false;
    plat::SoundRef objSound;
    int16_t intKind = 0;        // 0 until taken, then the drawn kind 1..6; 10 an experiment piece
    int16_t intPieceNumber = 0;
    bool blnGood = false;
    int32_t lngBaseFrequency = 0;
};

struct Bomb {
    int16_t intX = 0, intY = 0;
    bool blnActive = false;
    plat::SoundRef objTickSound;   // a duplicate of "tick"
    plat::SoundRef objBlastSound;  // a duplicate of "explode"
    double sngFuseTime = 0;
};

struct OilSlick {
    int16_t intX = 0, intY = 0;
    bool blnActive = false;
    plat::SoundRef objSound;    // its looping "oiltick" duplicate
    double sngExpiry = 0;
};

struct TimedEffect {
    plat::SoundRef objAnnounce;
    plat::SoundRef objLoop;
    bool blnActive = false;
    bool blnWarned = false;
    double sngExpiry = 0;
    int16_t intCentreX = 0, intCentreY = 0, intRadius = 0;  // the hazard zone
};

struct LevelLogEntry {
    int32_t lngLevel = 0;       // entry 0: the index of the entry being written
    std::string strText;
};

class frmMain : public plat::WindowEvents {
public:
    explicit frmMain(plat::Platform& platform);
    ~frmMain() override;

    plat::Platform& platform;

    // =====================================================================
    // --- game/state.cpp: the shared state and its small operations ---
    // =====================================================================
    std::string strMode;                 // "play sound", "play breakable sound", "menu", "game", "pause game"
    int32_t lngDifficulty = 1;           // 1 Easy, 2 Normal, 3 Crazy
    int32_t lngLevel = 1;                // 1..200
    int32_t lngScore = 0;                // never below 0
    int32_t lngHealth = 0;               // the game ends at 0 or below
    int32_t lngCheatsUsed = 0;           // non-zero marks the score as made with cheats
    bool blnBeatHigh = false;            // "beatHigh" has been played in this game
    int16_t intLevelsDropped = 0;        // levels lost to the drop-level item, added in the speed formulas
    int16_t intFieldWidth = 20, intFieldHeight = 20;

    std::mt19937 rng;                    // one generator, seeded once
    void seedRandom(uint32_t seed);
    int32_t randomBetween(int32_t low, int32_t high);
    double rnd();                        // uniform in [0, 1)
    void waitSeconds(double s);
    void addScore(int32_t n);
    void subtractScore(int32_t n);
    void addToLevelLog(const std::string& text);
    void addToPreviousLevelLog(const std::string& text);
    int64_t tick();                      // the platform's millisecond clock
    void doEvents();                     // the yield

    // The level log: entry 0 holds the index being written.
    std::array<LevelLogEntry, 201> arrLevelLog{};

    // Statistics of the game
    plat::DateTime dtmGameStart;
    std::string strStats;
    int32_t lngMoves = 0, lngWallCrashes = 0;
    int32_t lngGoodItemsCreated = 0, lngGoodItemsCollected = 0, lngGoodItemsStolen = 0;
    int32_t lngBadItemsCreated = 0, lngBadItemsDisarmed = 0, lngBadItemsTriggered = 0;

    // =====================================================================
    // --- game/startup.cpp: start-up and shutdown ---
    // =====================================================================
    std::string strSystemFolder;
    void formLoad();                     // the window's Load event: start-up, then the main menu
    void formUnload();                   // the window's Unload event: shutdown
    void readSystemFolder();
    void makeSoundPools();
    void releaseSoundPools();

    // =====================================================================
    // --- game/gameloop.cpp: the game and its passes ---
    // =====================================================================
    void startGame();

    // =====================================================================
    // --- game/levels.cpp: level set-up and progression ---
    // =====================================================================
    double sngLevelStart = 0;            // the steal-time item moves it 30000 back
    int16_t intCoinsNeeded = 0;
    int16_t intCoinsCollected = 0;
    int32_t lngCoinQuota = 0;
    std::array<bool, 201> arrBonusAfter{};
    bool blnBonusRound = false;
    void startLevel();
    void changeLevel();
    void endLevelEarly();

    // =====================================================================
    // --- game/movement.cpp: the player, walls and warps ---
    // =====================================================================
    int16_t intPlayerX = -10, intPlayerY = -10;
    std::string strDirection;            // latest movement request, even if refused
    std::string strLastStep;             // latest step or warp taken
    int16_t intPlayerStepDelay = 130;
    int16_t intNormalStepDelay = 130;
    double sngPlayerLastStep = 0;
    bool blnCtrlHeld = false;
    int32_t lngWallBumps = 0;
    int32_t lngCrashCount = 0, lngCrashLimit = 30;
    void movePlayer(const std::string& direction);
    void checkCoinPickup();

    // =====================================================================
    // --- game/input.cpp: keyboard and joystick devices ---
    // =====================================================================
    std::array<uint8_t, 256> arrKeyState{};
    bool blnKeyboardLost = false;
    bool blnJoystick = false;
    bool blnJoystickLost = false;
    std::array<bool, 19> arrJoyInput{};
    void setUpKeyboard();
    void loadJoystickMap();
    void setUpJoystick();
    void releaseJoystick();
    void DirectXEvent8_DXCallback(int32_t eventid);
    bool readInputDevices();

    // =====================================================================
    // --- game/controls.cpp: the input step, key events, the pause ---
    // =====================================================================
    void inputStep();
    void onKeyDown(int virtualKey, int shift) override;
    void onKeyUp(int virtualKey, int shift) override;
    void onJoystickChanged() override;
    void pauseGame(bool fromKeyboard);
    void stopObjectSounds();
    void restoreObjectSounds(double elapsed);
    void setPauseMusic(bool on);

    // =====================================================================
    // --- audio/game_bank.cpp: the sound bank and its channels ---
    // =====================================================================
    plat::SoundRef objSayBuffer, objSpeechBuffer, objMusicBuffer, objPauseMusic, objGameMusic;
    bool blnGameMusicLoaded = false;
    int32_t lngMusicVolume = 0;          // hundredths of a decibel, -3000..0
    double sngVolumeTick = 0;

    // =====================================================================
    // --- audio/game_positional.cpp: positional sound and the coin sonar ---
    // =====================================================================
    std::array<CoinSlot, 51> arrCoins{};

    // =====================================================================
    // --- audio/game_speech.cpp: the speech queue and spoken numbers ---
    // =====================================================================
    std::array<std::string, 51> arrSpeechQueue{};
    int16_t intSpeechCount = 0;
    int32_t lngNumberToSay = 0;
    std::string strNumberDigits;

    // =====================================================================
    // --- game/menus.cpp: the menu engine and the main menu ---
    // =====================================================================
    bool blnKeyWaiting = false;
    int32_t lngKeyWaiting = 0;
    bool blnSpaceWaiting = false;
    bool blnMenuUp = false, blnMenuDown = false, blnMenuHome = false, blnMenuEnd = false;
    bool blnMenuSelect = false, blnMenuEscape = false, blnMenuYes = false, blnMenuNo = false;
    bool blnMenuMoved = false;
    void mainMenu();

    // =====================================================================
    // --- game/options.cpp: the option menus and the speaker test ---
    // =====================================================================

    // =====================================================================
    // --- game/settings.cpp: the options and speaker setting files ---
    // =====================================================================
    bool blnBackgroundMusic = true, blnAllCoins = false, blnUseJoystick = false;
    bool blnAutoPost = false, blnAutoStats = false;
    int32_t lngSavedVolume = 0;
    bool blnSwapSpeakers = false;

    // =====================================================================
    // --- game/robot.cpp: the robot and the mover table ---
    // =====================================================================
    std::array<Mover, 31> arrMovers{};   // slot 1 is the robot
    int16_t intRobotHitsLeft = 0;        // oil-slick hits the robot still survives

    // =====================================================================
    // --- game/weapons.cpp: rocket, shots and bombs ---
    // =====================================================================
    std::array<Bomb, 51> arrBombs{};
    int32_t lngBombsOnBoard = 0;
    double sngLastShotTime = 0, sngShotInterval = 0;
    int16_t intBlastRange = 1;
    bool blnBlasted = false;
    int32_t lngBombsAvoided = 0;

    // =====================================================================
    // --- game/hazards.cpp: the hazard zone, contact and health loss ---
    // =====================================================================
    int32_t lngHitsTaken = 0;

    // =====================================================================
    // --- game/gameover.cpp: game over and the local top ten ---
    // =====================================================================

    // =====================================================================
    // --- game/stats.cpp: the statistics report ---
    // =====================================================================

    // =====================================================================
    // --- game/items.cpp: items on the field and their effects ---
    // =====================================================================
    std::array<BoardItem, 41> arrBoardItems{};
    int32_t lngItemsOnBoard = 0, lngPiecesOnBoard = 0;
    int32_t lngGoodItemsThisLevel = 0;
    int32_t lngBadItemsThisLevel = 0;
    double sngNextBadItemTime = 0;
    std::array<int32_t, 21> arrStreakTimes{};
    int16_t intStreakNext = 0;
    bool blnArmor = false;

    // =====================================================================
    // --- game/tools.cpp: the experiment and the carried tools ---
    // =====================================================================
    std::array<int32_t, 5> arrTools{};   // 1 neutralizers, 2 wall fusions, 3 collectors, 4 oil slicks
    bool blnNoExperiment = false, blnExperimentArmed = false;
    int64_t lngExperimentStart = 0, lngExperimentDelay = 0;
    int16_t intPieceCount = 0, intNextPiece = 0;
    bool blnAscending = true;

    // =====================================================================
    // --- game/effects.cpp: timed effects ---
    // =====================================================================
    std::array<TimedEffect, 11> arrGoodEffects{}, arrBadEffects{};
    bool blnWallFusion = false;
    double sngFusionExpiry = 0;
    bool blnFusionWarned = false;
    double sngFusionRampTick = 0;
    plat::SoundRef objFusionLoop;

    // =====================================================================
    // --- game/oil.cpp: oil slicks ---
    // =====================================================================
    std::array<OilSlick, 31> arrOilSlicks{};
    int32_t lngOilSlicksDown = 0;

    // =====================================================================
    // --- game/awards.cpp: level completion awards ---
    // =====================================================================

    // =====================================================================
    // --- game/bonus.cpp: bonus rounds ---
    // =====================================================================
    int64_t lngBonusStart = 0, lngBonusLength = 20000;
    int32_t lngPowerSurgeMs = 0;

    // =====================================================================
    // --- game/codes.cpp: typed codes and cheats ---
    // =====================================================================

    // =====================================================================
    // --- scoreboard/submission.cpp: score submission and the player profile ---
    // =====================================================================
    std::unique_ptr<brindleScore> objScore;   // the scoreboard client, for the whole run
};
