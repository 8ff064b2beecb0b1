// Typed codes: the twelve hidden words, their switches and actions, and the codes file.

#include "game/frmMain.h"

namespace {

struct CheatRow {
    const char* code;
    const char* description;
    Mode mode;               // the mode in which the code can be typed
};

constexpr CheatRow kCheats[kCheatCount + 1] = {
    {"", "", Mode::None},
    {"37vigourstage", "Obtain health bonuses on a level, even if you lost health", Mode::Menu},
    {"twinclockx48", "Gives you double the standard time for obtaining time bonuses", Mode::Menu},
    {"earlyboon", "Starts you off with special items", Mode::Menu},
    {"plus47vigour", "Start the game with more health", Mode::Menu},
    {"vexvexvex", "Makes nasty items appear like crazy", Mode::Menu},
    {"upupaway", "Gives you jumping ability with the tab key", Mode::Menu},
    {"treat", "While paused, spawns a good item for you to pick up", Mode::PauseGame},
    {"hi37hi", "Makes a bonus round after you beat the current level", Mode::Game},
    {"41zap", "Causes all robot bullets to vanish", Mode::Game},
    {"wvkpj", "Makes you invisible", Mode::Game},
    {"so4qbem", "Causes smashing into walls not to take off health or points", Mode::Game},
    {"352fine", "Dispatches two good items instead of one", Mode::Game},
};

// The character a key types for the codes: the key code read as a character, in lower
// case. So keypad 1..9 (97..105) read as a..i, keypad 0 (96) as a grave accent and
// F1..F11 (112..122) as p..z, while the main keyboard gives letters and digits.
char keyCharacter(int keyCode) {
    if (keyCode < 1 || keyCode > 127) return '\0';
    char c = static_cast<char>(keyCode);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return c;
}

}  // namespace

// Every code off and at its start; codes typed at the menu apply to the next game only.
void frmMain::resetCheats() {
    for (int index = 1; index <= kCheatCount; ++index) {
        Cheat& cheat = arrCheats[index];
        cheat.strCode = kCheats[index].code;
        cheat.strDescription = kCheats[index].description;
        cheat.blnActive = false;
        cheat.intProgress = 1;
    }
    lngCheatsUsed = 0;
}

bool frmMain::cheatAllowed(int index) {
    return strMode == kCheats[index].mode;
}

// Every key moves each code on by one letter or sends it back to its start; a wrong key
// is not taken as a fresh first letter.
void frmMain::typeCheatKey(int keyCode) {
    char c = keyCharacter(keyCode);
    bool continuedCode = false;
    for (int index = 1; index <= kCheatCount; ++index) {
        Cheat& cheat = arrCheats[index];
        if (cheat.strCode.empty() || !cheatAllowed(index) || c == '\0' ||
            c != cheat.strCode[cheat.intProgress - 1]) {
            cheat.intProgress = 1;
            continue;
        }
        continuedCode = continuedCode || cheat.intProgress > 1;
        ++cheat.intProgress;
        if (cheat.intProgress <= static_cast<int16_t>(cheat.strCode.size())) continue;

        cheat.intProgress = 1;
        switch (index) {
            case cheatGoodItem:
                ++lngCheatsUsed;
                playOnce(objOnSound);
                ++intGoodItemsTyped;   // made by the game's yield: an item may end the level, even the game
                break;
            case cheatBonusRound:
                ++lngCheatsUsed;
                playOnce(objOnSound);
                markBonusRound();
                break;
            case cheatBullets:
                ++lngCheatsUsed;
                playOnce(objWackBulletsSound);
                wackBullets();
                break;
            case cheatInvisible:
                ++lngCheatsUsed;
                startInvisibility();
                break;
            default:   // a switch
                if (cheat.blnActive) {
                    cheat.blnActive = false;
                    playOnce(objOffSound);
                    if (index <= cheatJumping) --lngCheatsUsed;
                } else {
                    cheat.blnActive = true;
                    ++lngCheatsUsed;
                    playOnce(objOnSound);
                }
                break;
        }
    }
    // A pause key typed inside a code (P in "wvkpj", "41zap") is a letter, not the pause:
    // pausing would change the mode and lose the code half-way. So is a letter the player
    // gave to the exit question.
    if (continuedCode && isKeyOf(keymap::GameKey::Pause, keyCode)) blnHeldPause = true;
    if (continuedCode && isKeyOf(keymap::GameKey::Exit, keyCode)) blnHeldEscape = true;
}

// A bonus round after the current level. Typed during a bonus round, it marks the level
// that follows the round, so that two rounds never follow each other; at level 200,
// which only repeats, that leaves nothing to mark.
void frmMain::markBonusRound() {
    const int32_t level = blnBonusRound ? lngLevel + 1 : lngLevel;
    if (level >= 1 && level <= kLevelSlots) arrBonusAfter[level] = true;
}

// Every shot of the robot vanishes at once.
void frmMain::wackBullets() {
    for (int16_t slot = 1; slot <= kMoverSlots; ++slot)
        if (arrMovers[slot].blnActive && arrMovers[slot].intKind == kMoverShot) removeMover(slot);
}

// Written for a player who reached 2,000,000 points on Normal: every code but the jumping one.
void frmMain::writeCheatsFile() {
    const std::string crlf = "\r\n";
    std::string text = "***Clatterbox Cheats and Easter Eggs" + crlf + crlf +
                       "Keep in mind that when you use an easter egg or cheat, you cannot post the score from "
                       "that game to the Brindle score server." + crlf + crlf +
                       "Type the following at the game's main menu before starting a game:" + crlf;
    for (int index = 1; index <= 5; ++index)
        text += std::string(kCheats[index].code) + ": " + kCheats[index].description + crlf;
    text += crlf + "The following cheats are to be used during actual game play:" + crlf;
    for (int index = 7; index <= 12; ++index)
        text += std::string(kCheats[index].code) + ": " + kCheats[index].description + crlf;
    plat::writeFileAtomic(plat::joinPath(platform.programFolder(), "game_cheats.txt"), text);
}
