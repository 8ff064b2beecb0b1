// The sound bank: loading recordings into slots, the prompt channel, the music and clearing the field.
#include "game/frmMain.h"

#include "audio/ownsounds.h"
#include "audio/soundfile.h"
#include "recordings/table.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

namespace {

// A recording that is there but cannot be played: the player hears nothing of the
// game without it, so the program says so and ends.
[[noreturn]] void rejectRecording(plat::Platform& platform) {
    platform.messageBox("error", "Clatterbox", plat::MessageIcon::None, plat::MessageButtons::Ok);
    throw ProgramExit{};
}

// What each item kind says as it is taken, in the order they are loaded.
// sound names
constexpr std::pair<GoodItem, const char*> kGoodItemAnnouncements[] = {
    {GoodItem::Speedup, "userSpeedup"}, {GoodItem::Health, "userHealth"},   {GoodItem::Points, "userPoints"},
    {GoodItem::Invisibility, "userInvisible"}, {GoodItem::Armor, "userSafe"}, {GoodItem::CoinSpawn, "userSpawn"},
    {GoodItem::Piece, "experimentPiece"},
};
// sound names
constexpr std::pair<BadItem, const char*> kBadItemAnnouncements[] = {
    {BadItem::RobotSpeedup, "enemySpeedup"}, {BadItem::Hazard, "hazard"},       {BadItem::StealTime, "stealTime"},
    {BadItem::Bombs, "bombs"},               {BadItem::DropLevel, "stealLevel"}, {BadItem::Nothing, "enemyLaugh"},
};

}  // namespace

// True when path names a normal file.
bool frmMain::fileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

namespace {

const recordings::Recording* findRecording(std::string_view name) {
    const auto found = std::ranges::find(recordings::kRecordings, name, &recordings::Recording::name);
    return found == std::end(recordings::kRecordings) ? nullptr : &*found;
}

}  // namespace

// A name outside the table (a prompt made on the spot, a test's recording) speaks.
plat::SoundKind frmMain::soundKindOf(std::string_view name) {
    const recordings::Recording* recording = findRecording(name);
    if (!recording) return plat::SoundKind::Speech;
    switch (recording->kind) {
        case recordings::Kind::Music: return plat::SoundKind::Music;
        case recordings::Kind::Effect: return plat::SoundKind::Effect;
        case recordings::Kind::Speech: break;
    }
    return plat::SoundKind::Speech;
}

std::optional<std::string_view> frmMain::spokenTextOf(std::string_view name) {
    const recordings::Recording* recording = findRecording(name);
    if (!recording || recording->kind != recordings::Kind::Speech) return std::nullopt;
    return recording->words;
}

bool frmMain::isPositioned(std::string_view name) {
    const recordings::Recording* recording = findRecording(name);
    return recording && recording->positioned;
}

void frmMain::loadBankSound(const std::string& name, plat::SoundRef& slot) {
    loadSound(name, slot, isPositioned(name));
}

// A player's own recording takes the place of the shipped one; when it cannot be played,
// the shipped one is played instead, so a bad file of theirs never ends the game.
void frmMain::loadSound(const std::string& name, plat::SoundRef& slot, bool is3D) {
    doEvents();
    const plat::SoundKind kind = soundKindOf(name);
    const bool ownVoice = slotInOwnVoice(name, slot, is3D);
    // Each slot that holds speech is remembered, so that a change of rate or voice reaches it.
    if (kind == plat::SoundKind::Speech)
        mapSpeechSlots.insert_or_assign(&slot, SpeechSlot{name, is3D, ownVoice, intSpeechRate});
    else
        mapSpeechSlots.erase(&slot);
    if (ownVoice) {
        plat::SoundRef spoken = spokenSound(*spokenTextOf(name), name);
        if (slot) slot->stop();
        slot = std::move(spoken);
        return;
    }
    const std::vector<plat::RecordingFile> files = plat::findRecordingFiles(platform.recordingFolders(), name);
    if (files.empty()) {
        platform.messageBox("File " + name + " not found. Please contact Brindle Games support",
                            "Error", plat::MessageIcon::Critical, plat::MessageButtons::Ok);
        throw ProgramExit{};
    }
    plat::SoundDevice* device = platform.sound();
    plat::SoundRef buffer;
    // A positioned sound has one voice: a player's stereo file for it is mixed down.
    const SoundChannels channels = is3D ? SoundChannels::Mono : SoundChannels::MonoOrStereo;
    for (const plat::RecordingFile& file : files) {
        plat::WaveData wave;
        if (!device || !readRecording(file, channels, wave)) continue;
        if (kind == plat::SoundKind::Speech) speechAtRate(plat::joinPath(file.folder, file.fileName), wave);
        buffer = device->createBuffer(wave, is3D ? plat::BufferKind::Positional : plat::BufferKind::Plain, name);
        if (buffer) break;
    }
    if (!buffer) rejectRecording(platform);
    buffer->setSoundKind(kind);
    // Releasing a buffer silences it: whatever the slot held stops here.
    if (slot) slot->stop();
    slot = std::move(buffer);
}

// The player's sounds folder, checked file by file as loading takes each: the report in the
// folder lists every file used and every one passed over with its reason, and the same lines
// go to standard error when a file was passed over. A folder with nothing in it keeps no
// report (one left from before is removed).
void frmMain::reportOwnSounds() {
    const std::vector<std::string> folders = platform.recordingFolders();
    if (folders.size() < 2) return;
    const std::string& folder = folders.front();
    const std::vector<OwnSoundFile> files =
        checkOwnSounds(folder, [](std::string_view name) { return findRecording(name) != nullptr; });
    const std::string report = plat::joinPath(folder, kOwnSoundsReport);
    if (files.empty()) {
        std::error_code ignored;
        std::filesystem::remove(report, ignored);
        return;
    }
    std::string text;
    for (const std::string& line : ownSoundsReport(files)) text += line + "\n";
    plat::writeFileAtomic(report, text);
    if (anyPassedOver(files)) std::fputs(("Your sounds in " + folder + ":\n" + text).c_str(), stderr);
}

// Speech is played at the speech rate: stretched when first loaded, then from memory.
void frmMain::speechAtRate(const std::string& path, plat::WaveData& wave) {
    plat::WaveData stretched;
    if (objStretchedSpeech.stretch(path, wave, intSpeechRate, stretched)) wave = std::move(stretched);
}

// Speech already loaded was stretched to the old rate: each slot that still holds it is
// loaded again, so the whole game speaks at the new rate from here on.
void frmMain::setSpeechRate(int16_t percent) {
    if (percent == intSpeechRate) return;
    intSpeechRate = percent;
    reloadSpeechSlots();
}

plat::SoundRef frmMain::duplicateSound(const plat::SoundBuffer& source) {
    plat::SoundRef copy = objDS ? objDS->duplicate(source) : nullptr;
    if (!copy) rejectRecording(platform);
    return copy;
}

// Start-up, before the sound pools are made from the positional templates.
void frmMain::loadFirstSounds() {
    loadBankSound("beatHigh", objBeatHighSound);
    loadBankSound("wackBullets", objWackBulletsSound);
    loadBankSound("on", objOnSound);
    loadBankSound("off", objOffSound);
    loadBankSound("coin", objCoinSound);
    loadBankSound("tick", objTickSound);
    loadBankSound("oiltick", objOiltickSound);
    loadBankSound("explode", objExplodeSound);
}

// Start-up, while the introduction plays: every other sound the field and the tables use.
void frmMain::loadSoundBank() {
    loadBankSound("enoughCoins", objEnoughCoinsSound);
    loadBankSound("noItems", objNoItemsSound);
    loadBankSound("fusion", objFusionSound);
    loadBankSound("collect", objCollectSound);
    loadBankSound("neutralize", objNeutralizeSound);
    loadBankSound("sayFusion", objSayFusionSound);
    loadBankSound("sayCollect", objSayCollectSound);
    loadBankSound("sayNeutralize", objSayNeutralizeSound);
    loadBankSound("sayOilSlick", objSayOilSlickSound);
    loadBankSound("experimentMistake", objExperimentMistakeSound);
    loadBankSound("piece1", arrPieceSounds[1]);
    loadBankSound("piece2", arrPieceSounds[2]);
    loadBankSound("piece3", arrPieceSounds[3]);
    loadBankSound("piece4", arrPieceSounds[4]);
    loadBankSound("piece5", arrPieceSounds[5]);
    loadBankSound("permaspeed", objPermaspeedSound);
    loadBankSound("kbEnemy", objKbEnemySound);
    loadBankSound("KBOil", objKBOilSound);
    loadBankSound("enemyScream", objEnemyScreamSound);
    loadBankSound("enemyDie", objEnemyDieSound);
    loadBankSound("kbRocket", objKbRocketSound);
    loadBankSound("kbShot", objKbShotSound);
    loadBankSound("kbBomb", objKbBombSound);
    // The music and speech channels hold a placeholder until they are first used.
    loadSound("1", objMusicBuffer);
    loadSound("backgroundPause", objPauseMusic);
    loadSound("1", objSpeechBuffer);
    loadBankSound("getCoin", objGetCoinSound);
    loadBankSound("walkFast", objWalkFastSound);
    loadBankSound("smash", objSmashSound);
    loadBankSound("wallWarp", objWallWarpSound);
    loadBankSound("goodItem", objGoodItemSound);
    loadBankSound("badItem", objBadItemSound);
    loadBankSound("beatLevel", objBeatLevelSound);
    loadBankSound("dropLevel", objDropLevelSound);
    loadBankSound("loseHealth", objLoseHealthSound);
    loadBankSound("goodGet", objGoodGetSound);
    loadBankSound("badGet", objBadGetSound);
    loadBankSound("goodGone", objGoodGoneSound);
    loadBankSound("badGone", objBadGoneSound);
    loadBankSound("goodWarn", objGoodWarnSound);
    loadBankSound("badWarn", objBadWarnSound);
    for (const auto& [kind, name] : kGoodItemAnnouncements) loadBankSound(name, arrGoodEffects[kind].objAnnounce);
    loadBankSound("walkSpeedup", arrGoodEffects[GoodItem::Speedup].objLoop);
    loadBankSound("walkInvisible", arrGoodEffects[GoodItem::Invisibility].objLoop);
    // A second "fusion" of its own: the loop of the wall fusion at work.
    loadBankSound("fusion", objFusionLoop);
    for (const auto& [kind, name] : kBadItemAnnouncements) loadBankSound(name, arrBadEffects[kind].objAnnounce);
    loadBankSound("speedupEnemy", arrBadEffects[BadItem::RobotSpeedup].objLoop);
    loadBankSound("hazardLoop", arrBadEffects[BadItem::Hazard].objLoop);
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
    strMode = Mode::PlayBreakableSound;
    const int64_t limit = int64_t{minSeconds} * 1000;   // on the wall clock: a wait for the player
    loadSound(name, objSayBuffer);
    blnKeyWaiting = false;
    const int64_t started = tick(Clock::Wall);
    objSayBuffer->play(false);
    WaitingLoop loop(*this);
    for (;;) {
        loop.doEvents();
        if (blnKeyWaiting && timePassed(started + limit, Clock::Wall)) break;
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
    if (!timePassed(sngVolumeTick + 50, Clock::Wall)) return;
    sngVolumeTick = tick(Clock::Wall);
    if (up) {
        if (lngMusicVolume >= 0) return;
        lngMusicVolume += 50;
    } else {
        if (lngMusicVolume < -2999) return;
        lngMusicVolume -= 50;
    }
    const plat::SoundRef& music = strMode == Mode::Game ? objMusicBuffer : objPauseMusic;
    if (music) music->setVolume(lngMusicVolume);
}

// Between games, levels and bonus rounds. The coins are stopped but not rewound: the
// coin sounds restart them.
void frmMain::clearField() {
    stopAndRewind(objBeatLevelSound);
    const auto stop = [](const plat::SoundRef& sound) {
        if (sound) sound->stop();
    };
    forEachFieldSound(Overloaded{
        [&](CoinSlot& coin) {
            stop(coin.objBuffer);
            coin.blnActive = false;
        },
        [&](Mover& mover) {
            stop(mover.objSound);
            mover.blnActive = false;
        },
        [&](BoardItem& item) {
            stop(item.objSound);
            item.blnActive = false;
        },
        // The loops are stopped and rewound below, after the one-shot cues.
        [](plat::SoundRef&) {},
        [](TimedEffect&) {},
        [&](Bomb& bomb) {
            stop(bomb.objTickSound);
            stop(bomb.objBlastSound);
            bomb.blnActive = false;
        },
        [&](OilSlick& slick) {
            stop(slick.objSound);
            slick.blnActive = false;
        },
    });
    lngItemsOnBoard = 0;
    lngPiecesOnBoard = 0;
    lngBombsOnBoard = 0;
    lngOilSlicksDown = 0;
    for (const plat::SoundRef* cue : {&objWalkFastSound, &objGoodGoneSound, &objBadGoneSound, &objGoodWarnSound,
                                      &objBadWarnSound, &objGoodGetSound, &objBadGetSound}) {
        stopAndRewind(*cue);
    }
    for (auto* effects : {&arrGoodEffects.entries, &arrBadEffects.entries}) {
        for (int i = 1; i <= kTimedEffectKinds; ++i) {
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
