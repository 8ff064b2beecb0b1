// Starting a level, changing level and ending a level early.
#include "game/frmMain.h"

#include <cmath>
#include <string>

int16_t frmMain::coinsForLevel(int32_t level) {
    if (level <= 8) return 20;
    if (level <= 18) return 30;
    return 35;
}

// From level 3: even levels on Easy, multiples of 3 on Normal and Crazy.
bool frmMain::isExperimentLevel(int32_t level) const {
    if (level < 3) return false;
    return lngDifficulty == 1 ? level % 2 == 0 : level % 3 == 0;
}

bool frmMain::experimentPieceOnField() const {
    for (int i = 1; i <= kItemSlots; ++i)
        if (arrBoardItems[i].blnActive && arrBoardItems[i].intKind == kPieceKind) return true;
    return false;
}

// Clears LevelState at once, then sets it up for lngLevel.
void frmMain::startLevel() {
    clearGroup<LevelState>();
    lngNumberToSay = lngLevel;
    queueSpeech("sayLevel");
    sayNumber(false);
    arrMovers[1].intStepDelay = static_cast<int16_t>(std::nearbyint(robotStepDelayForLevel(lngLevel)));

    const int16_t coins = coinsForLevel(lngLevel);
    placeCoins(coins);
    intCoinsNeeded = coins;
    lngCoinQuota = coins;

    drawShotInterval();
    setUpRocket();
    sngLevelStart = tick();
    scheduleNextBadItem();
    intBlastRange = static_cast<int16_t>(lngDifficulty == 3 ? 3 : lngDifficulty == 2 ? 2 : 1);

    // No new experiment while a piece of an earlier one still lies on the field.
    blnNoExperiment = experimentPieceOnField() || !isExperimentLevel(lngLevel);
    if (!blnNoExperiment) {
        lngExperimentStart = tick();
        blnExperimentArmed = true;
        lngExperimentDelay = randomBetween(40000, 120000);
    }

    strMode = Mode::Game;
    placeListener();
    if (!blnNearestCoins) startCoinLoops();
    checkCoinPickup();  // a coin that landed under the player is taken at once
    updateCoinPitches();
    updateItemPitches();
}

// Beating a level (up) or losing one to the drop-level item. A bonus round due after
// the level replaces the change; it calls here again when it is over.
void frmMain::changeLevel(bool up, bool skipAwards) {
    nextLevelLogEntry(lngLevel);
    if (up) {
        playOnce(objBeatLevelSound);
        if (!skipAwards && !blnBonusRound) awardLevel();
        if (arrBonusAfter[lngLevel]) {
            arrBonusAfter[lngLevel] = false;
            blnBonusRound = true;
            if (blnBackgroundMusic) loadSound("backgroundBonus", objMusicBuffer);
            setMusic(true);
            clearField();
            if (randomBetween(1, 2) == 1) coinShower();
            else mineField();
            return;
        }
        blnBonusRound = false;
        if (lngLevel < 200) ++lngLevel;  // beating level 200 plays it again
    } else {
        playOnce(objDropLevelSound);
        if (lngLevel > 1) --lngLevel;
    }
    arrLevelLog[arrLevelLog[0].lngLevel].lngLevel = lngLevel;
    startLevel();
}

// The end-level key: with at most two of the level's own coins left, the level ends;
// without awards unless the quota was already reached.
void frmMain::endLevelEarly() {
    if (blnBonusRound || lngCoinQuota - intCoinsCollected > 2) return;
    for (int i = 1; i <= kCoinSlots; ++i) {
        if (arrCoins[i].objBuffer) arrCoins[i].objBuffer->stop();
        arrCoins[i].blnActive = false;
    }
    if (intCoinsCollected >= lngCoinQuota) {
        changeLevel(true, false);
    } else {
        addToLevelLog("You copped out and beat the level with " +
                      std::to_string(lngCoinQuota - intCoinsCollected) + " coins remaining.");
        changeLevel(true, true);
    }
}
