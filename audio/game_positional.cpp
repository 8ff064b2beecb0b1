// Positional sound: the listener on the player's cell, the coins, the coin sonar and the pitch cue.
#include "game/frmMain.h"

float frmMain::soundX(int16_t x) const { return blnSwapSpeakers ? -x : x; }
void frmMain::placeSound3D(const plat::SoundRef& sound, int16_t x, int16_t y) {}
void frmMain::placeListener() {}
void frmMain::placeCoin(int16_t i) {}
void frmMain::pingCoin(int16_t i) {}
void frmMain::placeCoins(int16_t count) {}
bool frmMain::coinAt(int16_t x, int16_t y) { return false; }
int16_t frmMain::firstFreeCoin() { return 0; }
bool frmMain::isCoinOutOfRange(int16_t i) { return true; }
void frmMain::buildCoinSweep() {}
bool frmMain::anySweepCoinPlaying() { return false; }
void frmMain::runCoinSonar() {}
void frmMain::placeAllCoins() {}
void frmMain::startCoinLoops() {}
void frmMain::stopCoinLoops() {}
void frmMain::toggleCoinMode() {}
void frmMain::updateCoinPitches() {}
void frmMain::updateItemPitches() {}
