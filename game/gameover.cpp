// The end of a game and the local top ten per difficulty ("highscor.dat").
#include "game/frmMain.h"

void frmMain::createHighScoreFile() {}
void frmMain::readHighScores() {}
void frmMain::writeHighScores() {}
void frmMain::fileHighScore() {}
void frmMain::gameOver() { throw GameEnded{}; }
void frmMain::scoresMenu(bool) {}
