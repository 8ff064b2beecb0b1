// The speech queue and spoken numbers: chains of short recordings on their own channel.
#include "game/frmMain.h"

void frmMain::queueSpeech(const std::string& name) {}
void frmMain::dequeueSpeech() {}
void frmMain::stopSpeech() {}
void frmMain::pumpSpeech() {}
void frmMain::sayNumber(bool digitByDigit) {}
void frmMain::sayDigitGroup(int length) {}
void frmMain::sayLevel() {}
void frmMain::sayCoinsRemaining() {}
void frmMain::sayHealth() {}
void frmMain::sayScoreEntry(int32_t points, int32_t level) {}
