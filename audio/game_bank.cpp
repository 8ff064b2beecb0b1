// The sound bank: loading recordings into slots, the prompt channel, the music and clearing the field.
#include "game/frmMain.h"

bool frmMain::fileExists(const std::string& path) { return false; }
void frmMain::loadSound(const std::string& name, plat::SoundRef& slot, bool is3D) {}
void frmMain::loadFirstSounds() {}
void frmMain::loadSoundBank() {}
void frmMain::loadGameMusic() {}
void frmMain::playSound(const std::string& name) {}
void frmMain::playAndWait(const std::string& name) {}
void frmMain::playBreakable(const std::string& name, int16_t minSeconds) {}
void frmMain::playOnce(const plat::SoundRef& slot) {}
void frmMain::stopAndRewind(const plat::SoundRef& slot) {}
void frmMain::setMusic(bool on) {}
void frmMain::stepMusicVolume(bool up) {}
void frmMain::clearField() {}
