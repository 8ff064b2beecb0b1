// Start-up and shutdown: the platform objects, the sound pools, the settings, the menu.
#include "game/frmMain.h"

// The Load event: everything the whole run needs, then the main menu, which returns
// only by ending the program.
void frmMain::formLoad() {
    readSystemFolder();

    // The sound device and the keyboard; without them the game cannot be played.
    objDS = platform.sound();
    if (!objDS) {
        fatalStart("No sound device could be opened, and Clatterbox is played by ear, so it cannot start. "
                   "Check that your speakers or headphones are connected and switched on, then start the "
                   "game again. The program will now exit.");
    }
    readHeadphoneSetting();
    readKindVolumes();
    setUpKeyboard();

    resetCheats();
    // The voice is chosen before the profile check, so that a missing profile is said in
    // it; a missing voice is said only once the game may start, at the player's own rate.
    const bool ownVoiceMissing = readOwnVoiceSetting();
    checkProfile();
    if (ownVoiceMissing) {
        readSpeechRate();
        playAndWait("ownVoiceNotAvailable");
    }

    strMode = Mode::PlaySound;
    loadFirstSounds();
    makeSoundPools(false);

    // The introduction plays while the rest of the bank loads. The stored speech rate is
    // taken only now (unless the missing voice was said at it), so that stretching the
    // first sounds never delays the introduction: they are loaded again at the rate while
    // it plays.
    playSound("gameIntro");
    readSpeechRate();
    intSpeechCount = 0;
    loadSoundBank();
    buildLearnSounds();
    reportOwnSounds();

    if (!fileExists(plat::joinPath(platform.programFolder(), "highscor.dat"))) createHighScoreFile();
    readOptions();
    readKeyMap();
    lngMusicVolume = lngSavedVolume;
    if (blnBackgroundMusic) loadGameMusic();
    readHighScores();
    loadJoystickMap();

    // Any key cuts the rest of the introduction short.
    strMode = Mode::PlayBreakableSound;
    blnKeyWaiting = false;
    WaitingLoop loop(*this);
    while (objSayBuffer && objSayBuffer->isPlaying() && !blnKeyWaiting) loop.doEvents();
    if (objSayBuffer) objSayBuffer->stop();

    mainMenu();
}

// The Unload event: the sound duplicates and the keyboard go before the program ends.
void frmMain::formUnload() {
    releaseSoundPools();
    if (objKeyboard) objKeyboard->unacquire();
}

void frmMain::readSystemFolder() {
    strSystemFolder = platform.systemFolder();
    if (strSystemFolder.size() < 3) {
        platform.messageBox(
            "There was an error starting the program, please try again. The program will now exit.",
            "Error", plat::MessageIcon::None, plat::MessageButtons::Ok);
        throw ProgramExit{};
    }
}

// The fatal sound is heard where some other output still plays it; the message reaches
// a player who hears nothing at all (a screen reader, the terminal). It plays without the
// sound device, so only a plain recording will do.
void frmMain::fatalStart(const std::string& message) {
    for (const plat::RecordingFile& file : plat::findRecordingFiles(platform.recordingFolders(), "sayFatal")) {
        if (file.form != plat::RecordingForm::Wave) continue;
        platform.playFatalSound(plat::joinPath(file.folder, file.fileName));
        break;
    }
    platform.messageBox(message, "Error", plat::MessageIcon::Critical, plat::MessageButtons::Ok);
    throw ProgramExit{};
}

// The duplicates of the bomb, oil-slick and coin tables, made once for every game. A
// table takes a few milliseconds, while a yield with nothing pending may wait one: at
// start-up, 130 such waits would hold back the introduction that follows.
void frmMain::makeSoundPools(bool yieldEverySlot) {
    const auto copyOf = [this](const plat::SoundRef& source) -> plat::SoundRef {
        return source ? objDS->duplicate(*source) : nullptr;
    };
    for (int i = 1; i <= kBombSlots; ++i) {
        arrBombs[i].objTickSound = copyOf(objTickSound);
        arrBombs[i].objBlastSound = copyOf(objExplodeSound);
        if (yieldEverySlot) doEvents();
    }
    if (!yieldEverySlot) doEvents();
    for (int i = 1; i <= kOilSlots; ++i) {
        arrOilSlicks[i].objSound = copyOf(objOiltickSound);
        if (yieldEverySlot) doEvents();
    }
    if (!yieldEverySlot) doEvents();
    for (int i = 1; i <= kCoinSlots; ++i) {
        arrCoins[i].objBuffer = copyOf(objCoinSound);
        if (yieldEverySlot) doEvents();
    }
    if (!yieldEverySlot) doEvents();
}

void frmMain::releaseSoundPools() {
    forEachFieldSound(Overloaded{
        [](CoinSlot& coin) { coin.objBuffer.reset(); },
        [](Mover& mover) { mover.objSound.reset(); },
        [](BoardItem& item) { item.objSound.reset(); },
        [](plat::SoundRef&) {},   // the fusion's loop is a sound of the bank, released with it
        [](TimedEffect& effect) { effect.objLoop.reset(); },
        [](Bomb& bomb) {
            bomb.objTickSound.reset();
            bomb.objBlastSound.reset();
        },
        [](OilSlick& slick) { slick.objSound.reset(); },
    });
}
