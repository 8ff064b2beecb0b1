// Typed codes: the twelve hidden words, their switches and actions, and the codes file.

#include "game/frmMain.h"

void frmMain::resetCheats() {}
void frmMain::typeCheatKey(int keyCode) {}
bool frmMain::cheatAllowed(int index) { return false; }
void frmMain::wackBullets() {}
void frmMain::writeCheatsFile() {}
