// Start-up and shutdown: the platform objects, the sound pools, the settings, the menu.
#include "game/frmMain.h"

void frmMain::formLoad() {}
void frmMain::formUnload() {}
void frmMain::readSystemFolder() { strSystemFolder = platform.systemFolder(); }
void frmMain::makeSoundPools() {}
void frmMain::releaseSoundPools() {}
void frmMain::fatalStart() { throw ProgramExit{}; }
