// A game: its reset, and the pass that gives every part of the game one turn.
#include "game/frmMain.h"

void frmMain::newGame() {}
void frmMain::gamePass() { doEvents(); }
void frmMain::startGame() {
    newGame();
    for (;;) gamePass();
}
