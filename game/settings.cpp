// The settings: "options.dat" and "speaker setting.dat" in the program folder, and the
// choices kept in the per-user settings store.
#include "game/frmMain.h"

#include "game/sequential.h"

#include <cmath>

namespace {

// The headphone choice lives in the per-user settings store, so that the options file
// keeps its six lines.
const char* const kSettingsApp = "clatterbox";
const char* const kSoundSection = "sound";
const char* const kKeysSection = "keys";
const char* const kHeadphonesKey = "headphones";
const char* const kOwnVoiceKey = "own voice";
// The volume level of each kind of sound, in the order of plat::SoundKind.
const char* const kKindVolumeKeys[] = {"speech volume", "effects volume", "music volume"};
constexpr int16_t kFullLevel = 10;
const char* const kSpeechRateKey = "speech rate";  // percent of the recorded speed

}  // namespace

std::optional<std::string> frmMain::readProgramFile(std::string_view name, size_t largest) {
    return plat::readWholeFile(plat::joinPath(platform.programFolder(), name), largest);
}

bool frmMain::writeProgramFile(std::string_view name, std::string_view contents) {
    return plat::writeFileAtomic(plat::joinPath(platform.programFolder(), name), contents);
}

// A missing file gives the defaults; so does a damaged one, rather than half-read options.
void frmMain::readOptions() {
    gamefiles::Options options;
    if (const std::optional<std::string> text = readProgramFile(gamefiles::kOptionsFile))
        options = gamefiles::parseOptionsText(*text).value.value_or(gamefiles::Options{});
    blnBackgroundMusic = options.blnBackgroundMusic;
    blnAllCoins = options.blnAllCoins;
    blnAutoPost = options.blnAutoPost;
    blnAutoStats = options.blnAutoStats;
    blnUseJoystick = options.blnUseJoystick;
    lngSavedVolume = options.lngSavedVolume;
}

// Line 6 is the working volume, so a volume set during play is kept.
void frmMain::writeOptions() {
    writeProgramFile(gamefiles::kOptionsFile,
                     gamefiles::formatOptionsFile({blnBackgroundMusic, blnAllCoins, blnAutoPost, blnAutoStats,
                                                   blnUseJoystick, lngMusicVolume}));
}

// A missing or empty file leaves the speakers as they are made.
void frmMain::readSpeakerSetting() {
    const std::optional<std::string> text = readProgramFile(gamefiles::kSpeakerFile);
    blnSwapSpeakers = text && gamefiles::parseSpeakerText(*text);
}

void frmMain::writeSpeakerSetting(bool correct) {
    writeProgramFile(gamefiles::kSpeakerFile, gamefiles::formatSpeakerFile(correct));
}

// A stored choice the sound system refuses now (no headphone rendering here) leaves it off
// for this run and stays stored for the next.
void frmMain::readHeadphoneSetting() {
    blnHeadphones = platform.getSetting(kSettingsApp, kSoundSection, kHeadphonesKey, "0") == "1";
    if (blnHeadphones && !(objDS && objDS->setHeadphoneMode(true))) blnHeadphones = false;
}

// The player's own keys for the functions of play; an entry that cannot be used is said
// aloud and on the terminal, and its function keeps the design's keys.
void frmMain::readKeyMap() {
    const keymap::ParsedKeys parsed = keymap::parseKeySection(platform.getSettingSection(kSettingsApp, kKeysSection));
    arrGameKeys = parsed.keys;
    for (const std::string& problem : parsed.problems) platform.notice(problem);
}

bool frmMain::readOwnVoiceSetting() {
    if (platform.getSetting(kSettingsApp, kSoundSection, kOwnVoiceKey, "0") != "1") return false;
    objVoice = platform.voice();
    blnOwnVoice = objVoice != nullptr;
    return !blnOwnVoice;
}

void frmMain::writeOwnVoiceSetting() {
    platform.saveSetting(kSettingsApp, kSoundSection, kOwnVoiceKey, blnOwnVoice ? "1" : "0");
}

void frmMain::writeHeadphoneSetting() {
    platform.saveSetting(kSettingsApp, kSoundSection, kHeadphonesKey, blnHeadphones ? "1" : "0");
}

// A level that is not a whole number from 1 to 10 is full loudness: never silence by accident.
void frmMain::readKindVolumes() {
    for (size_t kind = 0; kind < arrKindLevels.size(); ++kind) {
        const std::string text = platform.getSetting(kSettingsApp, kSoundSection, kKindVolumeKeys[kind], "");
        int32_t level = sequential::parseNumber(text).value_or(kFullLevel);
        if (level < 1 || level > kFullLevel) level = kFullLevel;
        arrKindLevels[kind] = static_cast<int16_t>(level);
        applyKindVolume(static_cast<plat::SoundKind>(kind));
    }
}

void frmMain::writeKindVolume(plat::SoundKind kind) {
    const auto index = static_cast<size_t>(kind);
    platform.saveSetting(kSettingsApp, kSoundSection, kKindVolumeKeys[index], std::to_string(arrKindLevels[index]));
}

// Level n is n tenths of full amplitude: 20 log10(n / 10) decibels.
void frmMain::applyKindVolume(plat::SoundKind kind) {
    if (!objDS) return;
    const double level = arrKindLevels[static_cast<size_t>(kind)];
    objDS->setKindVolume(kind, static_cast<int32_t>(std::lround(2000.0 * std::log10(level / kFullLevel))));
}

// Only a rate the menu offers is taken; anything else is the recorded speed.
void frmMain::readSpeechRate() {
    const std::string text = platform.getSetting(kSettingsApp, kSoundSection, kSpeechRateKey, "");
    int32_t percent = sequential::parseNumber(text).value_or(kNormalSpeechRate);
    if (!isSpeechRate(percent)) percent = kNormalSpeechRate;
    setSpeechRate(static_cast<int16_t>(percent));
}

void frmMain::writeSpeechRate() {
    platform.saveSetting(kSettingsApp, kSoundSection, kSpeechRateKey, std::to_string(intSpeechRate));
}
