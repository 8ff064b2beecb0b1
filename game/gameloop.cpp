// A game: its reset, and the pass that gives every part of the game one turn.
#include "game/frmMain.h"

// Runs until the game ends: game over unwinds from inside a pass to whoever
// started the game, so nothing of this game stays on the stack.
void frmMain::startGame() {
    newGame();
    for (;;) gamePass();
}

// A game starts from GameState{} and GameStatistics{}, each cleared at once; what follows
// from the difficulty, the cheats and the options is set after the clearing.
void frmMain::newGame() {
    strMode = Mode::Game;
    startGameClock();
    lngMusicVolume = lngSavedVolume;
    if (blnUseJoystick) setUpJoystick();
    else releaseJoystick();

    clearGroup<GameState>();
    intRobotHitsLeft = robotToughness();
    // A bonus round follows every level whose number ends in 5.
    for (int level = 1; level <= kLevelSlots; ++level) arrBonusAfter[level] = level % 5 == 0 && level % 10 != 0;
    // The oil slicks carried stay from the last game; the other tools start afresh.
    const int32_t startingTools = cheatOn(cheatHeadStart) ? 10 : 0;
    for (int tool = 1; tool <= 3; ++tool) arrTools[tool] = startingTools;
    lngHealth = cheatOn(cheatMoreHealth) ? 200 : 100;
    lngCrashLimit = difficulty::kCrashLimit(lngDifficulty);
    blnNearestCoins = !blnAllCoins;
    // The effects' sounds last the run; only whether each acts starts afresh.
    for (int16_t kind = 1; kind <= kTimedEffectKinds; ++kind) {
        arrGoodEffects[GoodItem{kind}].blnActive = false;
        arrBadEffects[BadItem{kind}].blnActive = false;
    }

    if (blnBackgroundMusic) {
        if (!blnGameMusicLoaded) loadGameMusic();
        if (objGameMusic) objMusicBuffer = objDS->duplicate(*objGameMusic);
    }

    readSpeakerSetting();
    createRobot();
    startLevel();
    loadApproachCues();

    // The statistics count from here, once the first level is set up.
    clearGroup<GameStatistics>();
    dtmGameStart = platform.currentDateTime();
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
    if (!arrGoodEffects[GoodItem::Invisibility].blnActive) checkCollisions();  // the invisible player cannot be hit
    tickGoodEffects();
    tickBadEffects();
    badItemTimer();
    robotShoots();
    if (blnExperimentArmed && timePassed(lngExperimentStart + lngExperimentDelay))
        placeExperimentPieces();
    pumpSpeech();
    objGameLoop.doEvents();
}
