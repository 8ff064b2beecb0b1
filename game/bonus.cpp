// Bonus rounds: the coin shower and the mine field that follow every level ending in 5.

#include "game/frmMain.h"

namespace {

// The bonus round's own entry of the level log: -1 coin shower, -2 mine field.
void openBonusLogEntry(frmMain& game, int32_t kind) {
    int32_t index = game.arrLevelLog[0].lngLevel;
    if (index < 1 || index >= static_cast<int32_t>(game.arrLevelLog.size())) return;
    LevelLogEntry& entry = game.arrLevelLog[index];
    entry.lngLevel = kind;
    entry.strText.clear();
}

}  // namespace

// Twenty seconds to gather as many coins as possible; every fifth is worth 25000 points,
// and gathering them all lengthens every later speed-up and invisibility by 10 seconds.
void frmMain::coinShower() {
    openBonusLogEntry(*this, -1);
    int32_t scoreBefore = lngScore;
    intCoinsCollected = 0;

    const auto coins = static_cast<int16_t>(difficulty::kShowerCoins(lngDifficulty));
    placeCoins(coins);
    intCoinsNeeded = coins;
    lngCoinQuota = coinsForLevel(lngLevel);

    waitForSpeech();
    playBreakable("collectInfo", 5);

    beginBonusPlay();
    if (!blnNearestCoins) startCoinLoops();
    checkCoinPickup();
    updateCoinPitches();

    WaitingLoop loop(*this);
    while (!timeReached(lngBonusStart + lngBonusLength) && intCoinsCollected != intCoinsNeeded) {
        inputStep();
        if (blnNearestCoins) runCoinSonar(); else placeAllCoins();
        pumpSpeech();
        loop.doEvents();
    }

    clearField();
    announceBonusPoints(scoreBefore);

    std::string collected = std::to_string(intCoinsCollected);
    std::string points = std::to_string(lngNumberToSay);
    if (intCoinsCollected == intCoinsNeeded) {
        addToLevelLog("You collected " + collected + " coins, obtained " + points +
                      " points, and got an item power surge!");
        lngPowerSurgeMs += 10000;
        playAndWait("itemPowerSurge");
    } else {
        addToLevelLog("You collected " + collected + " coins and obtained " + points + " points");
    }

    leaveBonusRound();
}

// Twenty seconds of falling bomb waves: surviving is worth 300000 points, and every bomb
// that goes off out of range 150 more. A blast in range ends the round, costing nothing.
void frmMain::mineField() {
    openBonusLogEntry(*this, -2);
    blnBlasted = false;
    lngBombsAvoided = 0;
    int32_t scoreBefore = lngScore;
    int64_t nextWaveAfter = 1000;
    int32_t wave = 0;

    waitForSpeech();
    playBreakable("avoidInfo", 5);

    beginBonusPlay();

    // The first wave falls a second into the round, however long the explanation took.
    int64_t lastWaveFromStart = 0;
    const int64_t interval = difficulty::kWaveEveryMs(lngDifficulty);
    WaitingLoop loop(*this);
    while (!timeReached(lngBonusStart + lngBonusLength) && !blnBlasted) {
        inputStep();
        if (timePassed(lngBonusStart + lastWaveFromStart + nextWaveAfter)) {
            nextWaveAfter = interval;
            lastWaveFromStart = tick() - lngBonusStart;
            bombWave(++wave);
        }
        tickBombs();
        pumpSpeech();
        loop.doEvents();
    }

    clearField();
    if (!blnBlasted) addScore(300000);
    addScore(150 * lngBombsAvoided);
    announceBonusPoints(scoreBefore);

    std::string avoided = std::to_string(lngBombsAvoided);
    std::string points = std::to_string(lngNumberToSay);
    if (blnBlasted)
        addToLevelLog("You avoided " + avoided + " bombs before getting blasted, and obtained " + points + " points");
    else
        addToLevelLog("You avoided " + avoided + " bombs, and did not get blown up! You received a cool " + points +
                      " points");

    leaveBonusRound();
}

// The round starts: the player in its corner, the clock running.
void frmMain::beginBonusPlay() {
    strMode = Mode::Game;
    lngBonusStart = tick();
    intPlayerX = -10;
    intPlayerY = -10;
    placeListener();
}

// A second after the field falls silent, the points the round brought are spoken.
void frmMain::announceBonusPoints(int32_t scoreBefore) {
    waitSeconds(1);
    lngNumberToSay = lngScore - scoreBefore;
    stopSpeech();
    sayNumber(false);
    queueSpeech("sayPoints");
    waitForSpeech();
}

// The field restored, the next level starts.
void frmMain::leaveBonusRound() {
    endBonusRound();
    if (blnJoystick && objJoystick) objJoystick->poll();   // a failed poll is of no matter here
    changeLevel(true, false);
}

// Lets the queued announcements play to their end.
void frmMain::waitForSpeech() {
    WaitingLoop loop(*this);
    do {
        pumpSpeech();
        loop.doEvents();
    } while ((objSpeechBuffer && objSpeechBuffer->isPlaying()) || intSpeechCount > 0);
}

// Later waves are bigger; Normal and Crazy add a little chance to each.
void frmMain::bombWave(int32_t wave) {
    const difficulty::WaveSize& size = difficulty::kWaveBombs(lngDifficulty);
    const auto grown = static_cast<int32_t>(wave * size.perWave);
    scatterBombs(grown + drawIn(size.extra), true);
}

// The field back for play: the game's music again, an empty field, the player in its
// corner and the robot in its own.
void frmMain::endBonusRound() {
    if (blnBackgroundMusic && objGameMusic) {
        if (objMusicBuffer) objMusicBuffer->stop();
        objMusicBuffer = objDS->duplicate(*objGameMusic);
    }
    setMusic(true);
    clearField();
    intPlayerX = -10;
    intPlayerY = -10;
    createMover(halfWidth(), halfHeight(), robotBaseStepDelay(), kMoverRobot, 0, 0);
}
