// The spoken menu engine, the main menu and the exit confirmation.
#include "game/frmMain.h"

void frmMain::clearMenuKeys() {}
bool frmMain::moveMenuSelection(int16_t& selection, int16_t lastItem) { return false; }
bool frmMain::takeKeyAhead(int16_t selection, int16_t lastItem, bool withEnter) { return false; }
void frmMain::mainMenu() {}
void frmMain::confirmExit() {}
