// Bonus rounds: the coin shower and the mine field that follow every level ending in 5.

#include "game/frmMain.h"

void frmMain::coinShower() {}
void frmMain::mineField() {}
void frmMain::waitForSpeech() {}
void frmMain::bombWave(int32_t wave) {}
void frmMain::endBonusRound() {}
