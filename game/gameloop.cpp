// A game: its reset, and the pass that gives every part of the game one turn.
#include "game/frmMain.h"

// Runs until the game ends: game over unwinds from inside a pass to whoever
// started the game, so nothing of this game stays on the stack.
void frmMain::startGame() {
    newGame();
    for (;;) gamePass();
}

void frmMain::newGame() {
    strMode = kModeGame;
    lngMusicVolume = lngSavedVolume;
    if (blnUseJoystick) setUpJoystick();
    else releaseJoystick();
    intRobotHitsLeft = robotToughness();

    blnBeatHigh = false;
    blnBonusRound = false;
    lngPowerSurgeMs = 0;
    lngBombsAvoided = 0;
    lngItemsOnBoard = 0;
    lngPiecesOnBoard = 0;
    lngBombsOnBoard = 0;
    lngOilSlicksDown = 0;

    // A bonus round follows every level whose number ends in 5.
    lngBonusLength = 20000;
    for (int level = 1; level <= kLevelSlots; ++level) arrBonusAfter[level] = level % 5 == 0 && level % 10 != 0;

    // The oil slicks carried stay from the last game; the other tools start afresh.
    const int32_t startingTools = cheatOn(cheatHeadStart) ? 10 : 0;
    for (int tool = 1; tool <= 3; ++tool) arrTools[tool] = startingTools;

    lngHitsTaken = 0;
    lngHealth = cheatOn(cheatMoreHealth) ? 200 : 100;
    intNormalStepDelay = 130;
    lngCrashCount = 0;
    lngCrashLimit = lngDifficulty == 3 ? 5 : lngDifficulty == 2 ? 15 : 30;

    if (blnBackgroundMusic) {
        if (!blnGameMusicLoaded) loadGameMusic();
        if (objGameMusic) objMusicBuffer = objDS->duplicate(*objGameMusic);
    }

    lngWallBumps = 0;
    blnArmor = false;
    lngGoodItemsThisLevel = 0;
    lngLevel = 1;
    intSweepSize = 1;
    blnSweeping = false;
    blnNearestCoins = !blnAllCoins;
    intStreakNext = 1;
    lngScore = 0;
    intLevelsDropped = 0;
    for (int kind = 1; kind <= kTimedEffectKinds; ++kind) {
        arrGoodEffects[kind].blnActive = false;
        arrBadEffects[kind].blnActive = false;
    }
    blnWallFusion = false;

    readSpeakerSetting();
    createRobot();
    startLevel();
    loadApproachCues();

    dtmGameStart = platform.currentDateTime();
    lngMoves = 0;
    lngWallCrashes = 0;
    lngGoodItemsCreated = 0;
    lngGoodItemsCollected = 0;
    lngGoodItemsStolen = 0;
    lngBadItemsCreated = 0;
    lngBadItemsDisarmed = 0;
    lngBadItemsTriggered = 0;
    for (int i = 1; i <= kLevelSlots; ++i) arrLevelLog[i] = LevelLogEntry{};
    arrLevelLog[0].lngLevel = 1;
    arrLevelLog[1].lngLevel = 1;

    // The keyboard is not read in the menus, and a tap counts until the next read: the keys
    // tapped or held there (the Escape that left a menu, the letters of a code) are taken as
    // pressed already, so they act in the game only when pressed anew.
    blnKeysFromBefore = true;
}

void frmMain::gamePass() {
    inputStep();
    if (blnNearestCoins) runCoinSonar();
    else placeAllCoins();
    stepMovers();
    if (!arrGoodEffects[4].blnActive) checkCollisions();  // the invisible player cannot be hit
    tickGoodEffects();
    tickBadEffects();
    badItemTimer();
    robotShoots();
    if (blnExperimentArmed && timePassed(static_cast<double>(lngExperimentStart + lngExperimentDelay)))
        placeExperimentPieces();
    pumpSpeech();
    objGameLoop.doEvents();
}
