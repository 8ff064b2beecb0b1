// What costs the player health: contact with the movers, the hazard zone, and the loss itself.
#include "game/frmMain.h"

void frmMain::loseHealth(const std::string&, int16_t) {}
void frmMain::checkCollisions() {}
void frmMain::resetAfterHit() {}
void frmMain::createHazard() {}
void frmMain::tickHazard() {}
