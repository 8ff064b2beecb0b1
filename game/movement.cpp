// The player's steps, wall crashes, wall warps, approach cues and coin pick-up.
#include "game/frmMain.h"

#include <cstdlib>

namespace {

// One cell in the direction: "right" +x, "left" -x, "down" +y, "up" -y.
void stepBy(const std::string& direction, int& x, int& y) {
    if (direction == "right") ++x;
    else if (direction == "left") --x;
    else if (direction == "down") ++y;
    else if (direction == "up") --y;
}

}  // namespace

// Asked on every pass while a direction is held; the step delay, not the pass rate,
// sets the pace. Ctrl keeps the normal pace while a speed-up acts.
void frmMain::movePlayer(const std::string& direction) {
    strDirection = direction;
    if (strMode != Mode::Game) return;
    const int16_t delay = blnCtrlHeld ? intNormalStepDelay : intPlayerStepDelay;
    if (!timePassed(sngPlayerLastStep + delay, Clock::Wall)) return;

    int x = intPlayerX, y = intPlayerY;
    stepBy(direction, x, y);
    if (isInsideField(x, y)) {
        intPlayerX = static_cast<int16_t>(x);
        intPlayerY = static_cast<int16_t>(y);
        sngPlayerLastStep = tick(Clock::Wall);
        strLastStep = direction;
        if (arrGoodEffects[GoodItem::Speedup].blnActive) playWalkFast();
        checkCoinPickup();
        pickUpItems(true);
        placeListener();
        approachCue(direction);
        updateCoinPitches();
        updateItemPitches();
        lngWallBumps = 0;
        ++lngMoves;
    } else if (blnWallFusion) {
        wallWarp(direction);
        sngPlayerLastStep = tick(Clock::Wall);
        strLastStep = direction;
        checkCoinPickup();
        pickUpItems(true);
        placeListener();
        updateCoinPitches();
        updateItemPitches();
        lngWallBumps = 0;
    } else {
        // A bump: the player stays, and the next pass may try again at once. A crash that
        // costs health is a hit like any other: it sends the player to the start corner,
        // with the listener and the coins' pitches, and the player stays there. Put back
        // beside the wall, they would hear the field from the corner while standing at the
        // wall, and this would be the one hit that does not send the player back to the start.
        ++lngWallBumps;
        wallCrash();
    }
}

// Only the first bump of a run against the wall is a crash.
void frmMain::wallCrash() {
    if (lngWallBumps != 1) return;
    if (!blnBonusRound && !cheatOn(cheatFreeCrash)) {
        ++lngWallCrashes;
        if (!blnArmor) {
            subtractScore(100);
            ++lngCrashCount;
            if (lngCrashCount > lngCrashLimit) {
                lngCrashCount = 0;
                loseHealth(Cause::Edge, 0);
            }
        }
    }
    playOnce(objSmashSound);
}

// The wall fusion carries the player across to the opposite wall.
void frmMain::wallWarp(const std::string& direction) {
    playOnce(objWallWarpSound);
    const int16_t halfW = static_cast<int16_t>(intFieldWidth / 2);
    const int16_t halfH = static_cast<int16_t>(intFieldHeight / 2);
    if (direction == "up") intPlayerY = halfH;
    else if (direction == "down") intPlayerY = static_cast<int16_t>(-halfH);
    else if (direction == "left") intPlayerX = halfW;
    else if (direction == "right") intPlayerX = static_cast<int16_t>(-halfW);
}

// Cue 1: the wall is directly ahead; cues 2 to 4: one to three free cells before it.
void frmMain::approachCue(const std::string& direction) {
    const int halfW = intFieldWidth / 2, halfH = intFieldHeight / 2;
    int distance = 100;
    if (direction == "up") distance = std::abs(-halfH - intPlayerY);
    else if (direction == "down") distance = std::abs(halfH - intPlayerY);
    else if (direction == "left") distance = std::abs(-halfW - intPlayerX);
    else if (direction == "right") distance = std::abs(halfW - intPlayerX);
    const int cue = distance + 1;
    if (cue >= 1 && cue <= 4) playOnce(arrApproachSounds[cue]);
}

// Plays on without rewinding; the input step rewinds it when no direction is held.
void frmMain::playWalkFast() {
    if (objWalkFastSound) objWalkFastSound->play(false);
}

void frmMain::loadApproachCues() {
    loadBankSound("approach1", arrApproachSounds[1]);
    loadBankSound("approach2", arrApproachSounds[2]);
    loadBankSound("approach3", arrApproachSounds[3]);
    loadBankSound("approach4", arrApproachSounds[4]);
}

void frmMain::checkCoinPickup() {
    bool taken = false;
    for (int i = 1; i <= kCoinSlots; ++i) {
        CoinSlot& coin = arrCoins[i];
        if (!coin.blnActive || coin.intX != intPlayerX || coin.intY != intPlayerY) continue;
        coin.blnActive = false;
        stopAndRewind(coin.objBuffer);
        ++intCoinsCollected;
        taken = true;
        if (intCoinsCollected >= lngCoinQuota && !blnBonusRound) playOnce(objEnoughCoinsSound);
        if (!blnBonusRound) {
            addScore(1000);
            recordCoinForStreak();
        } else if (intCoinsCollected % 5 == 0) {
            addScore(25000);
        }
    }
    if (!taken) return;
    playOnce(objGetCoinSound);
    if (intCoinsCollected == intCoinsNeeded && !blnBonusRound) changeLevel(true, false);
}
