// The option menus: difficulty, options, sound learning and the speaker test.
#include "game/frmMain.h"

#include <array>
#include <utility>

namespace {

// sound names
const std::array<const char*, 4> kDifficultyItems = {"dif1", "dif2", "dif3", "returnToMenu"};

// sound names
const std::array<const char*, 10> kOptionItems = {"backgroundMusic", "allCoins",     "autoPost",
                                                  "autoStats",       "headphones",   "speechVolume",
                                                  "effectsVolume",   "musicLevel",   "speechRate",
                                                  "ownVoice"};
// The kinds of sound whose volumes follow the switches, items 6 to 8.
constexpr int16_t kFirstVolumeItem = 6;
constexpr int16_t kLastVolumeItem = 8;
constexpr plat::SoundKind kVolumeKinds[] = {plat::SoundKind::Speech, plat::SoundKind::Effect, plat::SoundKind::Music};
constexpr int16_t kSpeechRateItem = 9;
constexpr int16_t kOwnVoiceItem = 10;

// What a speech rate is called, as it is spoken (at that rate).
std::string speechRateName(int16_t percent) { return "rate" + std::to_string(percent); }

// What each sound of the game means: the description spoken, then the sound itself.
// sound names
const std::array<std::pair<const char*, const char*>, 13> kLearnSounds = {{
    {"sayCoin", "coin"},
    {"sayCoinGrab", "getCoin"},
    {"sayRobot", "enemy"},
    {"sayRocket", "rocket"},
    {"sayShoot", "shoot"},
    {"sayHazard", "hazardLoop"},
    {"sayGoodItem", "goodItem"},
    {"sayBadItem", "badItem"},
    {"sayUserGrab", "goodGet"},
    {"sayRobotGrab", "badGet"},
    {"sayFusionMenu", "fusion"},
    {"sayEnemyScreams", "enemyScream"},
    {"sayEnemyDies", "enemyDie"},
}};

}  // namespace

// Before a game or a top ten; sets lngDifficulty unless the player goes back.
bool frmMain::difficultyMenu() {
    clearMenuKeys();
    playBreakable("difficultyArrows", 0);
    strMode = Mode::Menu;
    playSound("dif1");
    const int16_t choice = runMenu(
        1, 4, [this](int16_t item) { playSound(kDifficultyItems[item - 1]); }, [](int16_t) { return true; });
    if (choice == 4) return true;
    lngDifficulty = choice;
    return false;
}

void frmMain::optionsMenu() {
    clearMenuKeys();
    playBreakable("optionsArrows", 0);
    strMode = Mode::Menu;
    // The first pass moves from nothing to the first option, which speaks it.
    blnMenuDown = true;
    // Item 5, headphone sound, follows the four options of the options file; then the
    // three volumes, each spoken as its level, the speech rate, spoken at itself, and the
    // player's own voice.
    const bool* const values[] = {&blnBackgroundMusic, &blnAllCoins, &blnAutoPost, &blnAutoStats, &blnHeadphones};
    constexpr int16_t kReturn = kOwnVoiceItem + 1;
    runMenu(
        0, kReturn,
        [&](int16_t item) {
            if (item == kReturn) {
                playSound("returnToMenu");
                return;
            }
            playBreakable(kOptionItems[item - 1], 0);
            strMode = Mode::Menu;
            // A key pressed during the name skips its state.
            if (takeKeyAhead(item, kReturn, true)) return;
            if (item == kOwnVoiceItem) {
                sayOnOff(blnOwnVoice);
            } else if (item == kSpeechRateItem) {
                playSound(speechRateName(intSpeechRate));
            } else if (item >= kFirstVolumeItem) {
                playSound(std::to_string(arrKindLevels[static_cast<size_t>(kVolumeKinds[item - kFirstVolumeItem])]));
            } else {
                sayOnOff(*values[item - 1]);
            }
        },
        [this](int16_t item) {
            if (item == kReturn) return true;
            if (item == kOwnVoiceItem) toggleOwnVoice();
            else if (item == kSpeechRateItem) stepSpeechRate();
            else if (item >= kFirstVolumeItem && item <= kLastVolumeItem) stepKindVolume(kVolumeKinds[item - kFirstVolumeItem]);
            else if (item == 5) toggleHeadphones();
            else toggleOption(item);
            return false;
        });
    objSayBuffer->stop();
    writeOptions();
    if (blnBackgroundMusic && !blnGameMusicLoaded) loadGameMusic();
}

void frmMain::learnSoundsMenu() {
    clearMenuKeys();
    playBreakable("soundArrows", 0);
    strMode = Mode::Menu;
    blnMenuDown = true;
    const int16_t last = static_cast<int16_t>(intLearnCount + 1);
    runMenu(
        0, last,
        [&](int16_t item) {
            if (item == last) {
                playSound("returnToMenu");
                return;
            }
            playBreakable(arrLearnDescription[item], 0);
            strMode = Mode::Menu;
            if (!takeKeyAhead(item, last, false)) playSound(arrLearnSound[item]);
        },
        [last](int16_t item) { return item == last; });
}

// Left, then right, each at a fixed pan; Y or N during the samples answers at once.
void frmMain::speakerTest() {
    blnMenuYes = false;
    blnMenuNo = false;
    const std::pair<const char*, int32_t> samples[] = {{"leftSpeaker", -10000}, {"rightSpeaker", 10000}};
    for (const auto& [name, pan] : samples) {
        if (blnMenuYes || blnMenuNo) break;
        loadSound(name, objSayBuffer);
        objSayBuffer->setPan(pan);
        objSayBuffer->play(false);
        WaitingLoop loop(*this);
        while (objSayBuffer->isPlaying() && !blnMenuYes && !blnMenuNo) loop.doEvents();
    }
    playSound("askCorrectSpeakers");
    WaitingLoop loop(*this);
    while (!blnMenuYes && !blnMenuNo) loop.doEvents();
    writeSpeakerSetting(blnMenuYes);
    playBreakable("speakerSettingSaved", 0);
}

void frmMain::buildLearnSounds() {
    intLearnCount = 0;
    for (const auto& [description, sample] : kLearnSounds) addLearnSound(description, sample);
}

// The table holds 40 entries; one more is not taken.
void frmMain::addLearnSound(const std::string& description, const std::string& sample) {
    if (intLearnCount >= kLearnSoundSlots) return;
    ++intLearnCount;
    arrLearnDescription[intLearnCount] = description;
    arrLearnSound[intLearnCount] = sample;
}

// The option becomes its opposite and its new state is spoken; music starts or stops at once.
bool frmMain::toggleOption(int16_t option) {
    bool* const values[] = {&blnBackgroundMusic, &blnAllCoins, &blnAutoPost, &blnAutoStats};
    if (option < 1 || option > 4) return false;
    bool& value = *values[option - 1];
    value = !value;
    sayOnOff(value);
    if (option == 1) setMusic(value);
    return value;
}

// Headphone rendering on or off at once, and kept; when the sound system refuses it,
// "headphonesNotAvailable" is spoken and it stays off.
bool frmMain::toggleHeadphones() {
    const bool wanted = !blnHeadphones;
    if (objDS && objDS->setHeadphoneMode(wanted)) {
        blnHeadphones = wanted;
        writeHeadphoneSetting();
        sayOnOff(wanted);
    } else {
        blnHeadphones = false;
        if (objDS) objDS->setHeadphoneMode(false);
        playSound("headphonesNotAvailable");
    }
    return blnHeadphones;
}

// Speech moves to the player's synthesizer, or back to the recordings, at once, and the
// choice is kept. The new state is said in the new voice.
bool frmMain::toggleOwnVoice() {
    if (blnOwnVoice) {
        blnOwnVoice = false;
        objVoice = nullptr;
    } else {
        objVoice = platform.voice();
        blnOwnVoice = objVoice != nullptr;
        if (!blnOwnVoice) {
            playSound("ownVoiceNotAvailable");
            return false;
        }
    }
    // Whatever the old voice was saying goes with it.
    stopSpeech();
    reloadSpeechSlots();
    writeOwnVoiceSetting();
    sayOnOff(blnOwnVoice);
    return blnOwnVoice;
}

// Each press one tenth softer, and from the softest back to full. The level is spoken;
// effects also sound a coin grab, so the new effects volume is heard (the menu music
// plays on, and the spoken level is itself speech).
int16_t frmMain::stepKindVolume(plat::SoundKind kind) {
    int16_t& level = arrKindLevels[static_cast<size_t>(kind)];
    level = level <= 1 ? 10 : static_cast<int16_t>(level - 1);
    applyKindVolume(kind);
    writeKindVolume(kind);
    playSound(std::to_string(level));
    if (kind == plat::SoundKind::Effect && objGetCoinSound) {
        stopAndRewind(objGetCoinSound);
        objGetCoinSound->play(false);
    }
    return level;
}

// The new rate is heard at once: its name is spoken at it, and every spoken line after.
int16_t frmMain::stepSpeechRate() {
    setSpeechRate(nextSpeechRate(intSpeechRate));
    writeSpeechRate();
    playSound(speechRateName(intSpeechRate));
    return intSpeechRate;
}

void frmMain::sayOnOff(bool value) {
    if (value) {
        playSound("on");
    } else {
        playSound("off");
    }
}
