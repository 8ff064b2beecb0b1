// The awards for a beaten level: time bonus, good-item reward and health bonus.

#include "game/frmMain.h"

void frmMain::awardLevel() {}
int16_t frmMain::timeBonusTier(double elapsedMs) { return 0; }
int32_t frmMain::timeBonusPoints(int16_t tier, double elapsedMs) { return 0; }
int32_t frmMain::goodItemReward(int32_t goodItems) { return 0; }
