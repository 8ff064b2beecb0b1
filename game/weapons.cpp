// The robot's weapons: the roaming rocket, the shots toward the player's side, and bombs.
#include "game/frmMain.h"

bool frmMain::levelHasRocket() { return false; }
void frmMain::setUpRocket() {}
double frmMain::rocketStepDelayForLevel(int32_t) { return 0; }
void frmMain::newRocketTarget(int16_t) {}
int16_t frmMain::findNthRocket(int16_t) { return 0; }
int32_t frmMain::pickEither(int32_t first, int32_t, int32_t) { return first; }
void frmMain::throwRocketBack(int16_t) {}
bool frmMain::robotCanShoot() { return false; }
void frmMain::drawShotInterval() {}
double frmMain::drawShotStepDelay() { return 10; }
void frmMain::robotShoots() {}
void frmMain::scatterBombs(int32_t, bool) {}
int16_t frmMain::firstFreeBomb() { return 0; }
void frmMain::tickBombs() {}
int16_t frmMain::randomFieldX() { return 0; }
int16_t frmMain::randomFieldY() { return 0; }
