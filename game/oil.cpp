// Oil slicks: laying them ahead of the player and springing them on the player or the robot.

#include "game/frmMain.h"

void frmMain::useOilSlick() {}
bool frmMain::canPlaceOil(int16_t n) { return false; }
bool frmMain::roomForOil(int16_t x, int16_t y) { return false; }
int16_t frmMain::firstFreeOilSlot() { return 0; }
void frmMain::placeOilSlick() {}
void frmMain::tickOilSlicks() {}
