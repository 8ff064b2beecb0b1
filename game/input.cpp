// The keyboard and the joystick: set-up, reading, and the joystick mapping.
#include "game/frmMain.h"

void frmMain::setUpKeyboard() {}
void frmMain::loadJoystickMap() {}
void frmMain::setUpJoystick() {}
void frmMain::releaseJoystick() {}
void frmMain::DirectXEvent8_DXCallback(int32_t eventid) {}
bool frmMain::readInputDevices() { return true; }
