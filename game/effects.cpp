// Timed effects: the speed-ups, invisibility and the wall fusion, their rising pitch,
// warnings and ends.

#include "game/frmMain.h"

#include <cmath>

namespace {

constexpr int64_t kRampMs = 8000;       // the loop rises during the last 8 seconds
constexpr int64_t kWarnMs = 2000;       // the warning plays 2 seconds before the end
constexpr int64_t kRampEveryMs = 200;   // pitch updates at most this often
constexpr int64_t kBaseHz = 22050;

}  // namespace

// A dose taken while the effect runs adds a full dose to the time left.
void frmMain::extendExpiry(int64_t& expiry, int64_t dose) {
    const int64_t now = tick();
    expiry = expiry > now ? expiry + dose : now + dose;
}

// 130 -> 100 -> 80 -> 60 -> 40: the first dose takes 30 off the normal pace, later ones 20.
void frmMain::startPlayerSpeedup() {
    TimedEffect& effect = arrGoodEffects[GoodItem::Speedup];
    effect.blnWarned = false;
    effect.blnActive = true;
    if (effect.objLoop) effect.objLoop->play(true);
    intPlayerStepDelay = static_cast<int16_t>(intPlayerStepDelay - (intPlayerStepDelay == intNormalStepDelay ? 30 : 20));
    if (intPlayerStepDelay < 40) intPlayerStepDelay = 40;
    extendExpiry(effect.sngExpiry, 15000 + int64_t{lngPowerSurgeMs});
}

void frmMain::startInvisibility() {
    TimedEffect& effect = arrGoodEffects[GoodItem::Invisibility];
    effect.blnWarned = false;
    effect.blnActive = true;
    if (effect.objLoop) effect.objLoop->play(true);
    extendExpiry(effect.sngExpiry, 15000 + int64_t{lngPowerSurgeMs});
}

// The loop follows the robot (positionMover keeps it on the robot's square); the robot's
// pace has no lower limit.
void frmMain::startRobotSpeedup() {
    TimedEffect& effect = arrBadEffects[BadItem::RobotSpeedup];
    effect.blnWarned = false;
    effect.blnActive = true;
    Mover& robot = arrMovers[1];
    if (effect.objLoop) {
        placeSound3D(effect.objLoop, robot.intX, robot.intY);
        effect.objLoop->play(true);
    }
    auto levelPace = static_cast<int16_t>(std::lrint(robotStepDelayForLevel(lngLevel)));
    robot.intStepDelay = static_cast<int16_t>(robot.intStepDelay - (robot.intStepDelay == levelPace ? 30 : 20));
    extendExpiry(effect.sngExpiry, 15000);
}

void frmMain::rampEffectPitch(const TimedEffect& effect) {
    rampLoopPitch(effect.objLoop.get(), effect.sngExpiry);
}

// 22050 Hz until the last 8 seconds, then rising 1 Hz per millisecond towards 30050.
void frmMain::rampLoopPitch(plat::SoundBuffer* loop, int64_t expiry) {
    if (!loop) return;
    const int64_t now = tick();
    if (expiry - kRampMs >= now) {
        loop->setFrequency(kBaseHz);
        return;
    }
    loop->setFrequency(static_cast<uint32_t>(kBaseHz + (kRampMs - (expiry - now))));
}

void frmMain::tickGoodEffects() {
    if (blnWallFusion) {
        if (timePassed(sngFusionRampTick + kRampEveryMs, Clock::Wall)) {
            sngFusionRampTick = tick(Clock::Wall);
            rampLoopPitch(objFusionLoop.get(), sngFusionExpiry);
        }
        if (!blnFusionWarned && timeReached(sngFusionExpiry - kWarnMs)) {
            blnFusionWarned = true;
            playOnce(objGoodWarnSound);
        }
        if (timeReached(sngFusionExpiry)) {
            blnWallFusion = false;
            stopAndRewind(objFusionLoop);
            playOnce(objGoodGoneSound);
        }
    }

    for (GoodItem kind : {GoodItem::Speedup, GoodItem::Invisibility}) {
        TimedEffect& effect = arrGoodEffects[kind];
        if (!effect.blnActive) continue;
        if (timePassed(arrGoodRampTicks[kind] + kRampEveryMs, Clock::Wall)) {
            arrGoodRampTicks[kind] = tick(Clock::Wall);
            rampEffectPitch(effect);
        }
        if (!effect.blnWarned && timeReached(effect.sngExpiry - kWarnMs)) {
            effect.blnWarned = true;
            playOnce(objGoodWarnSound);
        }
        if (timeReached(effect.sngExpiry)) {
            if (kind == GoodItem::Speedup) stopAndRewind(objWalkFastSound);
            effect.blnActive = false;
            if (kind == GoodItem::Speedup) intPlayerStepDelay = intNormalStepDelay;
            stopAndRewind(effect.objLoop);
            playOnce(objGoodGoneSound);
        }
    }
}

// The robot's speed-up, then the hazard zone, the bombs and the oil slicks.
void frmMain::tickBadEffects() {
    TimedEffect& effect = arrBadEffects[BadItem::RobotSpeedup];
    if (effect.blnActive) {
        if (timePassed(arrBadRampTicks[BadItem::RobotSpeedup] + kRampEveryMs, Clock::Wall)) {
            arrBadRampTicks[BadItem::RobotSpeedup] = tick(Clock::Wall);
            rampEffectPitch(effect);
        }
        if (!effect.blnWarned && timeReached(effect.sngExpiry - kWarnMs)) {
            effect.blnWarned = true;
            playOnce(objBadWarnSound);
        }
        if (timeReached(effect.sngExpiry)) {
            effect.blnActive = false;
            arrMovers[1].intStepDelay = static_cast<int16_t>(std::lrint(robotStepDelayForLevel(lngLevel)));
            stopAndRewind(effect.objLoop);
            playOnce(objBadGoneSound);
        }
    }
    tickHazard();
    tickBombs();
    tickOilSlicks();
}
