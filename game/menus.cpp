// The spoken menu engine, the main menu and the exit confirmation.
#include "game/frmMain.h"

#include "platform/keycodes.h"

#include <array>

namespace {

// sound names
const std::array<const char*, 8> kMainMenuItems = {
    "startGame", "options", "viewLocalTop10", "viewRemoteTop10",
    "sendScore", "learnSounds", "testSpeakers", "quit",
};

}  // namespace

// The Yes and No flags are left alone: the dialogues that read them clear them.
void frmMain::clearMenuKeys() {
    blnMenuDown = false;
    blnMenuMoved = false;
    blnMenuUp = false;
    blnMenuHome = false;
    blnMenuEnd = false;
    blnMenuSelect = false;
    blnMenuEscape = false;
}

// No wrap-around: Up on the first item and Down on the last do nothing and say nothing.
bool frmMain::moveMenuSelection(int16_t& selection, int16_t lastItem) {
    const int16_t before = selection;
    if (blnMenuDown) {
        blnMenuDown = false;
        if (selection < lastItem) ++selection;
    }
    if (blnMenuUp) {
        blnMenuUp = false;
        if (selection > 1) --selection;
    }
    if (blnMenuHome) {
        blnMenuHome = false;
        if (selection > 1) selection = 1;
    }
    if (blnMenuEnd) {
        blnMenuEnd = false;
        if (selection < lastItem) selection = lastItem;
    }
    if (selection == before) return false;
    blnMenuMoved = true;
    return true;
}

// A key that cut a breakable item short acts as if pressed in the menu, when it is a
// move possible from here (or Enter, where the menu takes it); any other key is spent.
bool frmMain::takeKeyAhead(int16_t selection, int16_t lastItem, bool withEnter) {
    if (!blnKeyWaiting) return false;
    blnKeyWaiting = false;
    switch (lngKeyWaiting) {
    case plat::VK_UP:
        if (selection > 1) return blnMenuUp = true;
        break;
    case plat::VK_HOME:
        if (selection > 1) return blnMenuHome = true;
        break;
    case plat::VK_DOWN:
        if (selection < lastItem) return blnMenuDown = true;
        break;
    case plat::VK_END:
        if (selection < lastItem) return blnMenuEnd = true;
        break;
    case plat::VK_RETURN:
        if (withEnter) return blnMenuSelect = true;
        break;
    default:
        break;
    }
    return false;
}

int16_t frmMain::runMenu(int16_t selection, int16_t lastItem, const std::function<void(int16_t)>& speak,
                         const std::function<bool(int16_t)>& chosen) {
    WaitingLoop loop(*this);
    for (;;) {
        moveMenuSelection(selection, lastItem);
        if (blnMenuMoved) {
            blnMenuMoved = false;
            speak(selection);
        }
        if (blnMenuEscape) {
            blnMenuEscape = false;
            selection = lastItem;
            blnMenuSelect = true;
        }
        if (blnMenuSelect) {
            blnMenuSelect = false;
            if (chosen(selection)) {
                // A menu that ends leaves the flag set: in play it is the held Enter's latch,
                // so the Enter that chose a difficulty does not also ask for coins and health.
                blnMenuSelect = true;
                return selection;
            }
        }
        loop.doEvents();
    }
}

// Entered at the end of start-up; a finished game unwinds back here and the menu
// starts afresh with its music. Leaves only by ending the program.
void frmMain::mainMenu() {
    for (;;) {
        loadSound("menuBackground", objMusicBuffer);
        setMusic(true);
        bool gamePlayed = false;
        while (!gamePlayed) {
            strMode = Mode::Menu;
            clearMenuKeys();
            resetCheats();
            playBreakable("arrows", 0);
            strMode = Mode::Menu;
            playSound("startGame");
            const int16_t choice = runMenu(
                1, 8, [this](int16_t item) { playSound(kMainMenuItems[item - 1]); },
                [](int16_t) { return true; });
            switch (choice) {
            case 1:
                if (!difficultyMenu()) {
                    gamePlayed = true;
                    try {
                        startGame();
                    } catch (const GameEnded&) {
                        // game over has run its sequence; the menu starts again
                    }
                }
                break;
            case 2:
                optionsMenu();
                break;
            case 3:
            case 4:
                if (!difficultyMenu()) scoresMenu(choice == 4);
                break;
            case 5:
                sendScoreMenu(false);
                break;
            case 6:
                learnSoundsMenu();
                break;
            case 7:
                speakerTest();
                break;
            default:
                if (objMusicBuffer) objMusicBuffer->stop();
                playBreakable("thanks", 2);
                throw ProgramExit{};
            }
        }
    }
}

// Escape during play: Enter ends the game, any other key but the exit function's own goes
// on with it, and the game clock stands still while the question is asked.
void frmMain::confirmExit() {
    const Mode previousMode = strMode;
    stopGameClock();
    strMode = Mode::PlayBreakableSound;
    blnSpaceWaiting = false;
    stopObjectSounds();
    playSound("confirmExit");
    blnKeyWaiting = false;
    WaitingLoop loop(*this);
    // The exit keys never answer, whatever the player mapped them to: one held on from
    // asking repeats, and its repeats would end the question the player has not yet heard.
    for (;;) {
        loop.doEvents();
        if (!blnKeyWaiting) continue;
        if (!blnExitKeyWaiting) break;
        blnKeyWaiting = false;
    }
    objSayBuffer->stop();
    if (lngKeyWaiting == plat::VK_RETURN && !blnSpaceWaiting) {
        lngHealth = -1;
        loseHealth(Cause::Escape, 0);
        return;
    }
    // The key that answered "go on" is no move of the game: an E or an S held from the
    // answer uses no tool in the passes that follow.
    blnKeysFromBefore = true;
    strMode = previousMode;
    // Asked inside a pause, the game goes on being paused: the field stays silent under the
    // pause music, and the game clock stands still until the pause ends.
    if (previousMode == Mode::PauseGame) return;
    startGameClock();
    restoreObjectSounds();
}
