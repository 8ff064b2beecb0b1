// The player's steps, wall crashes, wall warps, approach cues and coin pick-up.
#include "game/frmMain.h"

void frmMain::movePlayer(const std::string& direction) { strDirection = direction; }
void frmMain::checkCoinPickup() {}
void frmMain::wallCrash() {}
void frmMain::wallWarp(const std::string& direction) {}
void frmMain::approachCue(const std::string& direction) {}
void frmMain::playWalkFast() {}
void frmMain::loadApproachCues() {}
