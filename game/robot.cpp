// The robot "1D1 bot" and the mover table: creation, target choice, pace and stepping.
#include "game/frmMain.h"

void frmMain::createMover(int16_t, int16_t, double, int16_t, int16_t, int16_t) {}
int16_t frmMain::firstFreeMover() { return 0; }
void frmMain::removeMover(int16_t) {}
void frmMain::positionMover(int16_t) {}
void frmMain::playStepSound(int16_t) {}
void frmMain::stepMovers() {}
void frmMain::chooseRobotTarget() {}
int16_t frmMain::nearestRobotItem() { return 0; }
void frmMain::createRobot() {}
void frmMain::restartMusic() {}
int16_t frmMain::robotBaseStepDelay() { return 0; }
double frmMain::robotStepDelayForLevel(int32_t) { return 0; }
int16_t frmMain::robotToughness() { return 0; }
void frmMain::robotHitByOil() {}
void frmMain::moveRobotHome() {}
int16_t frmMain::halfWidth() const { return 10; }
int16_t frmMain::halfHeight() const { return 10; }
