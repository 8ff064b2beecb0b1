// The game program: opens the window, runs the start-up and the menus, then shuts down.
#include "game/frmMain.h"

int main() { return 0; }
