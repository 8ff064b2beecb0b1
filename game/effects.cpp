// Timed effects: speed-ups, invisibility and the wall fusion, their pitch ramp, warnings and ends.

#include "game/frmMain.h"

void frmMain::startPlayerSpeedup() {}
void frmMain::startInvisibility() {}
void frmMain::startRobotSpeedup() {}
void frmMain::extendExpiry(double& expiry, double dose) {}
void frmMain::rampEffectPitch(bool good, int16_t kind) {}
void frmMain::rampLoopPitch(plat::SoundBuffer* loop, double expiry) {}
void frmMain::tickGoodEffects() {}
void frmMain::tickBadEffects() {}
