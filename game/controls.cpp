// The input step, the window's key events and the pause.
#include "game/frmMain.h"

void frmMain::inputStep() {}
void frmMain::onKeyDown(int virtualKey, int shift) {}
void frmMain::onKeyUp(int virtualKey, int shift) {}
void frmMain::onJoystickChanged() {}
void frmMain::pauseGame(bool fromKeyboard) {}
void frmMain::stopObjectSounds() {}
void frmMain::restoreObjectSounds(double elapsed) {}
void frmMain::setPauseMusic(bool on) {}
