// Items on the field: creation, the coin streak, the nasty-item timer, pick-up and effects.

#include "game/frmMain.h"

void frmMain::createItem(bool good) {}
int16_t frmMain::firstFreeItemSlot() { return 0; }
bool frmMain::isSquareTaken(int16_t x, int16_t y) { return false; }
void frmMain::pickUpItems(bool byPlayer) {}
int16_t frmMain::drawItemKind(bool good) { return 6; }
void frmMain::applyItem(bool byPlayer, bool good, int16_t kind, int16_t pieceNumber) {}
void frmMain::recordCoinForStreak() {}
int32_t frmMain::streakWindow() { return 0; }
int16_t frmMain::coinsForStreak() { return 0; }
int32_t frmMain::badItemWait() { return 0; }
void frmMain::scheduleNextBadItem() {}
void frmMain::badItemTimer() {}
void frmMain::spawnCoins() {}
void frmMain::stealTime() {}
void frmMain::dropLevel() {}
