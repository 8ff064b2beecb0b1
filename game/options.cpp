// The option menus: difficulty, options, sound learning and the speaker test.
#include "game/frmMain.h"

bool frmMain::difficultyMenu() { return true; }
void frmMain::optionsMenu() {}
void frmMain::learnSoundsMenu() {}
void frmMain::speakerTest() {}
void frmMain::buildLearnSounds() {}
void frmMain::addLearnSound(const std::string& description, const std::string& sample) {}
bool frmMain::toggleOption(int16_t option) { return false; }
void frmMain::sayOnOff(bool value) {}
