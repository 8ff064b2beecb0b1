// The sound bank: loading recordings into slots, the prompt channel, the music and clearing the field.
#include "game/frmMain.h"

#include "audio/wavefile.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace {

// A recording that is there but cannot be played: the player hears nothing of the
// game without it, so the program says so and ends.
[[noreturn]] void rejectRecording(plat::Platform& platform) {
    platform.messageBox("error", "Clatterbox", plat::MessageIcon::None, plat::MessageButtons::Ok);
    throw ProgramExit{};
}

}  // namespace

// True when path names a normal file.
bool frmMain::fileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

namespace {

// The recordings that are not speech; every other recording speaks.
// sound names
constexpr std::string_view kEffectSounds[] = {
    "coin", "tick", "oiltick", "explode", "fusion", "collect", "neutralize", "piece1", "piece2", "piece3",
    "piece4", "piece5", "enemyScream", "enemyDie", "getCoin", "walkFast", "smash", "wallWarp", "goodItem",
    "badItem", "beatLevel", "dropLevel", "loseHealth", "goodGet", "badGet", "goodGone", "badGone",
    "goodWarn", "badWarn", "walkSpeedup", "walkInvisible", "enemyLaugh", "speedupEnemy", "hazardLoop",
    "approach1", "approach2", "approach3", "approach4", "enemy", "rocket", "shoot", "tone1", "tone2"};
// sound names
constexpr std::string_view kMusicSounds[] = {"backgroundPause", "clatterbox", "menuBackground",
                                             "backgroundBonus", "gameIntro", "gameOver"};

}  // namespace

plat::SoundKind frmMain::soundKindOf(std::string_view name) {
    if (std::ranges::find(kMusicSounds, name) != std::end(kMusicSounds)) return plat::SoundKind::Music;
    if (std::ranges::find(kEffectSounds, name) != std::end(kEffectSounds)) return plat::SoundKind::Effect;
    return plat::SoundKind::Speech;
}

void frmMain::loadSound(const std::string& name, plat::SoundRef& slot, bool is3D) {
    doEvents();
    const std::string folder = platform.programFolder();
    plat::WaveData wave;
    bool read = false;
    // A plain recording wins over a scrambled one of the same name.
    if (fileExists(plat::joinPath(folder, name + ".wav"))) {
        read = readWaveFile(folder, name + ".wav", true, wave);
    } else if (fileExists(plat::joinPath(folder, name + ".brindle"))) {
        read = readWaveFile(folder, name + ".brindle", false, wave);
    } else {
        platform.messageBox("File " + name + " not found. Please contact Brindle Games support",
                            "Error", plat::MessageIcon::Critical, plat::MessageButtons::Ok);
        throw ProgramExit{};
    }
    if (!read) rejectRecording(platform);

    plat::SoundDevice* device = platform.sound();
    plat::SoundRef buffer;
    if (device) {
        buffer = device->createBuffer(wave, is3D ? plat::BufferKind::Positional : plat::BufferKind::Plain,
                                      name);
    }
    if (!buffer) rejectRecording(platform);
    buffer->setSoundKind(soundKindOf(name));
    // Releasing a buffer silences it: whatever the slot held stops here.
    if (slot) slot->stop();
    slot = std::move(buffer);
}

plat::SoundRef frmMain::duplicateSound(const plat::SoundBuffer& source) {
    plat::SoundRef copy = objDS ? objDS->duplicate(source) : nullptr;
    if (!copy) rejectRecording(platform);
    return copy;
}

// Start-up, before the sound pools are made from the positional templates.
void frmMain::loadFirstSounds() {
    loadSound("beatHigh", objBeatHighSound);
    loadSound("wackBullets", objWackBulletsSound);
    loadSound("on", objOnSound);
    loadSound("off", objOffSound);
    loadSound("coin", objCoinSound, true);
    loadSound("tick", objTickSound, true);
    loadSound("oiltick", objOiltickSound, true);
    loadSound("explode", objExplodeSound, true);
}

// Start-up, while the introduction plays: every other sound the field and the tables use.
void frmMain::loadSoundBank() {
    loadSound("enoughCoins", objEnoughCoinsSound);
    loadSound("noItems", objNoItemsSound);
    loadSound("fusion", objFusionSound);
    loadSound("collect", objCollectSound);
    loadSound("neutralize", objNeutralizeSound);
    loadSound("sayFusion", objSayFusionSound);
    loadSound("sayCollect", objSayCollectSound);
    loadSound("sayNeutralize", objSayNeutralizeSound);
    loadSound("sayOilSlick", objSayOilSlickSound);
    loadSound("experimentMistake", objExperimentMistakeSound);
    loadSound("piece1", arrPieceSounds[1], true);
    loadSound("piece2", arrPieceSounds[2], true);
    loadSound("piece3", arrPieceSounds[3], true);
    loadSound("piece4", arrPieceSounds[4], true);
    loadSound("piece5", arrPieceSounds[5], true);
    loadSound("permaspeed", objPermaspeedSound);
    loadSound("kbEnemy", objKbEnemySound);
    loadSound("KBOil", objKBOilSound);
    loadSound("enemyScream", objEnemyScreamSound);
    loadSound("enemyDie", objEnemyDieSound);
    loadSound("kbRocket", objKbRocketSound);
    loadSound("kbShot", objKbShotSound);
    loadSound("kbBomb", objKbBombSound);
    // The music and speech channels hold a placeholder until they are first used.
    loadSound("1", objMusicBuffer);
    loadSound("backgroundPause", objPauseMusic);
    loadSound("1", objSpeechBuffer);
    loadSound("getCoin", objGetCoinSound);
    loadSound("walkFast", objWalkFastSound);
    loadSound("smash", objSmashSound);
    loadSound("wallWarp", objWallWarpSound);
    loadSound("goodItem", objGoodItemSound, true);
    loadSound("badItem", objBadItemSound, true);
    loadSound("beatLevel", objBeatLevelSound);
    loadSound("dropLevel", objDropLevelSound);
    loadSound("loseHealth", objLoseHealthSound);
    loadSound("goodGet", objGoodGetSound);
    loadSound("badGet", objBadGetSound);
    loadSound("goodGone", objGoodGoneSound);
    loadSound("badGone", objBadGoneSound);
    loadSound("goodWarn", objGoodWarnSound);
    loadSound("badWarn", objBadWarnSound);
    loadSound("userSpeedup", arrGoodEffects[1].objAnnounce);
    loadSound("userHealth", arrGoodEffects[2].objAnnounce);
    loadSound("userPoints", arrGoodEffects[3].objAnnounce);
    loadSound("userInvisible", arrGoodEffects[4].objAnnounce);
    loadSound("userSafe", arrGoodEffects[5].objAnnounce);
    loadSound("userSpawn", arrGoodEffects[6].objAnnounce);
    loadSound("experimentPiece", arrGoodEffects[10].objAnnounce);
    loadSound("walkSpeedup", arrGoodEffects[1].objLoop);
    loadSound("walkInvisible", arrGoodEffects[4].objLoop);
    // A second "fusion" of its own: the loop of the wall fusion at work.
    loadSound("fusion", objFusionLoop);
    loadSound("enemySpeedup", arrBadEffects[1].objAnnounce);
    loadSound("hazard", arrBadEffects[2].objAnnounce);
    loadSound("stealTime", arrBadEffects[3].objAnnounce);
    loadSound("bombs", arrBadEffects[4].objAnnounce);
    loadSound("stealLevel", arrBadEffects[5].objAnnounce);
    loadSound("enemyLaugh", arrBadEffects[6].objAnnounce);
    loadSound("speedupEnemy", arrBadEffects[1].objLoop, true);
    loadSound("hazardLoop", arrBadEffects[2].objLoop, true);
}

void frmMain::loadGameMusic() {
    loadSound("clatterbox", objGameMusic);
    blnGameMusicLoaded = true;
}

// The prompt channel is emptied first, so a new prompt silences the one before.
void frmMain::playSound(const std::string& name) {
    loadSound(name, objSayBuffer);
    objSayBuffer->play(false);
}

void frmMain::playAndWait(const std::string& name) {
    loadSound(name, objSayBuffer);
    objSayBuffer->play(false);
    WaitingLoop loop(*this);
    do {
        loop.doEvents();
    } while (objSayBuffer->isPlaying());
}

// A key pressed before minSeconds have passed is remembered and ends the prompt once
// they have; the key stays in lngKeyWaiting for the menu that follows.
void frmMain::playBreakable(const std::string& name, int16_t minSeconds) {
    strMode = "play breakable sound";
    const int64_t limit = int64_t{minSeconds} * 1000;
    loadSound(name, objSayBuffer);
    blnKeyWaiting = false;
    const int64_t started = tick();
    objSayBuffer->play(false);
    WaitingLoop loop(*this);
    for (;;) {
        loop.doEvents();
        if (blnKeyWaiting && timePassed(static_cast<double>(started + limit))) break;
        if (!objSayBuffer->isPlaying()) break;
    }
    objSayBuffer->stop();
}

void frmMain::playOnce(const plat::SoundRef& slot) {
    if (!slot) return;
    slot->stop();
    slot->setCurrentPosition(0);
    slot->play(false);
}

void frmMain::stopAndRewind(const plat::SoundRef& slot) {
    if (!slot) return;
    slot->stop();
    slot->setCurrentPosition(0);
}

// The music plays only while the background-music option is on.
void frmMain::setMusic(bool on) {
    if (!objMusicBuffer) return;
    if (on && blnBackgroundMusic) {
        objMusicBuffer->setVolume(lngMusicVolume);
        objMusicBuffer->play(true);
    } else {
        stopAndRewind(objMusicBuffer);
    }
}

// One step of 50 hundredths of a decibel, at most one step in any 50 ms, within -3000..0.
void frmMain::stepMusicVolume(bool up) {
    if (!timePassed(sngVolumeTick + 50)) return;
    sngVolumeTick = static_cast<double>(tick());
    if (up) {
        if (lngMusicVolume >= 0) return;
        lngMusicVolume += 50;
    } else {
        if (lngMusicVolume < -2999) return;
        lngMusicVolume -= 50;
    }
    const plat::SoundRef& music = strMode == "game" ? objMusicBuffer : objPauseMusic;
    if (music) music->setVolume(lngMusicVolume);
}

// Between games, levels and bonus rounds. The coins are stopped but not rewound: the
// coin sounds restart them.
void frmMain::clearField() {
    stopAndRewind(objBeatLevelSound);
    for (int i = 1; i <= 50; ++i) {
        if (arrCoins[i].objBuffer) arrCoins[i].objBuffer->stop();
        arrCoins[i].blnActive = false;
    }
    for (int i = 1; i <= 30; ++i) {
        if (arrMovers[i].objSound) arrMovers[i].objSound->stop();
        arrMovers[i].blnActive = false;
    }
    for (int i = 1; i <= 40; ++i) {
        if (arrBoardItems[i].objSound) arrBoardItems[i].objSound->stop();
        arrBoardItems[i].blnActive = false;
    }
    lngItemsOnBoard = 0;
    lngPiecesOnBoard = 0;
    for (int i = 1; i <= 50; ++i) {
        if (arrBombs[i].objTickSound) arrBombs[i].objTickSound->stop();
        if (arrBombs[i].objBlastSound) arrBombs[i].objBlastSound->stop();
        arrBombs[i].blnActive = false;
    }
    lngBombsOnBoard = 0;
    for (int i = 1; i <= 30; ++i) {
        if (arrOilSlicks[i].objSound) arrOilSlicks[i].objSound->stop();
        arrOilSlicks[i].blnActive = false;
    }
    lngOilSlicksDown = 0;
    for (const plat::SoundRef* cue : {&objWalkFastSound, &objGoodGoneSound, &objBadGoneSound, &objGoodWarnSound,
                                      &objBadWarnSound, &objGoodGetSound, &objBadGetSound}) {
        stopAndRewind(*cue);
    }
    for (auto* effects : {&arrGoodEffects, &arrBadEffects}) {
        for (int i = 1; i <= 6; ++i) {
            TimedEffect& effect = (*effects)[i];
            stopAndRewind(effect.objLoop);
            effect.blnActive = false;
            stopAndRewind(effect.objAnnounce);
        }
    }
    stopAndRewind(objFusionLoop);
    intPlayerStepDelay = intNormalStepDelay;
    blnWallFusion = false;
}
