// The settings files: "options.dat" and "speaker setting.dat", in the sequential text form.
#include "game/frmMain.h"

#include "audio/wavefile.h"

#include <algorithm>
#include <cmath>
#include <charconv>

namespace {

const char* const kOptionsFile = "options.dat";
const char* const kSpeakerFile = "speaker setting.dat";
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

std::string booleanText(bool value) { return value ? "#TRUE#" : "#FALSE#"; }

}  // namespace

// Values up to the next comma or line end, leading spaces skipped; an empty last line
// gives no value.
std::vector<std::string> frmMain::splitSequentialValues(std::string_view text) {
    std::vector<std::string> values;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        size_t end = at;
        while (end < text.size() && text[end] != ',' && text[end] != '\r' && text[end] != '\n') ++end;
        values.emplace_back(text.substr(at, end - at));
        while (!values.back().empty() && values.back().back() == ' ') values.back().pop_back();
        at = end;
        if (at < text.size() && text[at] == ',') {
            ++at;
            if (at == text.size()) values.emplace_back();
        } else {
            // A line end: CR LF, a lone LF or a lone CR.
            if (at < text.size() && text[at] == '\r') ++at;
            if (at < text.size() && text[at] == '\n') ++at;
        }
    }
    return values;
}

bool frmMain::parseSequentialBoolean(std::string_view value, bool& result) {
    if (value != "#TRUE#" && value != "#FALSE#") return false;
    result = value == "#TRUE#";
    return true;
}

bool frmMain::parseSequentialNumber(std::string_view value, int32_t& result) {
    const char* last = value.data() + value.size();
    const auto [end, error] = std::from_chars(value.data(), last, result);
    return !value.empty() && error == std::errc() && end == last;
}

// A missing file gives the defaults; so does a damaged one (too few values, or a value
// of the wrong kind), rather than half-read options.
void frmMain::readOptions() {
    blnBackgroundMusic = true;
    blnAllCoins = false;
    blnAutoPost = false;
    blnAutoStats = false;
    blnUseJoystick = true;
    lngSavedVolume = 0;

    std::vector<uint8_t> bytes;
    const std::string path = plat::joinPath(platform.programFolder(), kOptionsFile);
    if (!fileExists(path) || !readWholeFile(path, bytes)) return;
    const std::vector<std::string> values =
        splitSequentialValues(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (values.size() < 6) return;
    bool flags[5] = {};
    int32_t volume = 0;
    for (int k = 0; k < 5; ++k) {
        if (!parseSequentialBoolean(values[k], flags[k])) return;
    }
    if (!parseSequentialNumber(values[5], volume)) return;
    blnBackgroundMusic = flags[0];
    blnAllCoins = flags[1];
    blnAutoPost = flags[2];
    blnAutoStats = flags[3];
    blnUseJoystick = flags[4];
    lngSavedVolume = std::clamp(volume, -3000, 0);
}

// Line 6 is the working volume, so a volume set during play is kept.
void frmMain::writeOptions() {
    std::string text;
    for (bool flag : {blnBackgroundMusic, blnAllCoins, blnAutoPost, blnAutoStats, blnUseJoystick}) {
        text += booleanText(flag) + "\r\n";
    }
    text += std::to_string(lngMusicVolume) + "\r\n";
    plat::writeFileAtomic(plat::joinPath(platform.programFolder(), kOptionsFile), text);
}

// Only exactly "n" reverses the speakers; a missing or empty file leaves them as they are made.
void frmMain::readSpeakerSetting() {
    blnSwapSpeakers = false;
    std::vector<uint8_t> bytes;
    const std::string path = plat::joinPath(platform.programFolder(), kSpeakerFile);
    if (!fileExists(path) || !readWholeFile(path, bytes)) return;
    const std::vector<std::string> values =
        splitSequentialValues(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    blnSwapSpeakers = !values.empty() && values[0] == "n";
}

void frmMain::writeSpeakerSetting(bool correct) {
    plat::writeFileAtomic(plat::joinPath(platform.programFolder(), kSpeakerFile), correct ? "y\r\n" : "n\r\n");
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

void frmMain::readOwnVoiceSetting() {
    if (platform.getSetting(kSettingsApp, kSoundSection, kOwnVoiceKey, "0") != "1") return;
    objVoice = platform.voice();
    blnOwnVoice = objVoice != nullptr;
    if (!blnOwnVoice) playAndWait("ownVoiceNotAvailable");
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
        int32_t level = kFullLevel;
        if (!parseSequentialNumber(text, level) || level < 1 || level > kFullLevel) level = kFullLevel;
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
    int32_t percent = kNormalSpeechRate;
    const std::string text = platform.getSetting(kSettingsApp, kSoundSection, kSpeechRateKey, "");
    if (!parseSequentialNumber(text, percent) || !isSpeechRate(percent)) percent = kNormalSpeechRate;
    setSpeechRate(static_cast<int16_t>(percent));
}

void frmMain::writeSpeechRate() {
    platform.saveSetting(kSettingsApp, kSoundSection, kSpeechRateKey, std::to_string(intSpeechRate));
}
