// The settings files: "options.dat" and "speaker setting.dat".
#include "game/frmMain.h"

void frmMain::readOptions() {}
void frmMain::writeOptions() {}
void frmMain::readSpeakerSetting() {}
void frmMain::writeSpeakerSetting(bool correct) {}
