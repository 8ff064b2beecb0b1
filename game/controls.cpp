// The input step, the window's key events and the pause.
#include "game/frmMain.h"

#include "platform/keycodes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using namespace plat;
using keymap::GameKey;

namespace {

// A once-per-press row: fires when held, in a fitting mode, with its latch clear, and
// sets the latch; any pass with the key (and its joystick function) up clears it.
bool firesOnce(bool held, bool modeFits, bool& latch) {
    if (!held) {
        latch = false;
        return false;
    }
    if (!modeFits || latch) return false;
    latch = true;
    return true;
}

}  // namespace

// Every game key, in a fixed order; several may act in one pass. Run by the game
// loop, the bonus rounds and the pause loop.
void frmMain::inputStep() {
    if (!readInputDevices()) return;
    const auto down = [this](GameKey function) { return keyHeld(function); };
    // Keys down before play began or resumed (a menu's keys, the answer to the exit
    // question) are taken as pressed already: they act only when pressed anew.
    const bool acting = !std::exchange(blnKeysFromBefore, false);
    const auto firesOnce = [acting](bool held, bool modeFits, bool& latch) {
        return ::firesOnce(held, modeFits || !acting, latch) && acting;
    };
    const bool playing = strMode == Mode::Game;
    const bool inPlay = playing || strMode == Mode::PauseGame;

    blnCtrlHeld = down(GameKey::BasePace);

    if (firesOnce(down(GameKey::HighScore), true, blnHeldHighScore) && inPlay) {
        lngNumberToSay = arrHighScores[1][1][std::clamp(lngDifficulty, 1, 3)];
        stopSpeech();
        sayNumber(false);
    }

    // Only the first held direction counts, in the order right, left, up, down.
    const bool right = down(GameKey::MoveRight) || blnJoyRight, left = down(GameKey::MoveLeft) || blnJoyLeft;
    const bool up = down(GameKey::MoveUp) || blnJoyUp, downward = down(GameKey::MoveDown) || blnJoyDown;
    if (right) movePlayer("right");
    else if (left) movePlayer("left");
    else if (up) movePlayer("up");
    else if (downward) movePlayer("down");
    else if (arrGoodEffects[GoodItem::Speedup].blnActive) stopAndRewind(objWalkFastSound);

    if (firesOnce(down(GameKey::EndLevel) || blnJoyEndLevel, playing, blnHeldEndLevel)) endLevelEarly();
    if (firesOnce(down(GameKey::Time) || blnJoyTime, true, blnHeldTime) && inPlay) {
        const DateTime now = platform.currentDateTime();
        stopSpeech();
        lngNumberToSay = now.hour;
        sayNumber(false);
        lngNumberToSay = now.minute;
        sayNumber(false);
    }
    if (firesOnce(down(GameKey::Neutralize) || blnJoyNeutralize, playing, blnHeldNeutralize)) useNeutralizer();
    if (firesOnce(down(GameKey::Collect) || blnJoyCollect, playing, blnHeldCollect)) useCollector();
    if (firesOnce(down(GameKey::WallFusion) || blnJoyWallFusion, playing, blnHeldWallFusion)) useWallFusion();
    if (firesOnce(down(GameKey::OilSlick) || blnJoyOilSlick, playing, blnHeldOilSlick)) useOilSlick();
    if (down(GameKey::MusicLouder)) stepMusicVolume(true);
    if (down(GameKey::MusicSofter)) stepMusicVolume(false);
    if (firesOnce(down(GameKey::CoinMode), playing, blnHeldCoinMode)) toggleCoinMode();

    constexpr GameKey sweepKeys[] = {GameKey::Sonar1, GameKey::Sonar2, GameKey::Sonar3, GameKey::Sonar4,
                                     GameKey::Sonar5};
    for (int16_t size = 1; size <= 5; ++size) {
        if (!down(sweepKeys[size - 1])) continue;
        intSweepSize = size;
        blnSweeping = false;
        break;
    }

    if (firesOnce(down(GameKey::ScoreAndLevel) || blnJoyScoreInfo, true, blnHeldScoreInfo))
        sayScoreAndLevel();
    // The coins-and-health key shares its latch with the menus' select flag.
    if (firesOnce(down(GameKey::CoinsAndHealth) || blnJoyCoinsInfo, true, blnMenuSelect)) {
        sayCoinsRemaining();
        sayHealth();
    }
    if (firesOnce(down(GameKey::Exit), true, blnHeldEscape)) confirmExit();
    if (firesOnce(down(GameKey::Pause) || blnJoyPause, strMode == Mode::Game, blnHeldPause)) pauseGame();

    // The joystick's pause function, released and pressed again, ends a pause.
    if (!down(GameKey::Pause) && !blnJoyPause) {
        blnPauseRearmed = true;
        blnHeldPause = false;
    }
    if (blnJoyPause && blnPauseRearmed && !blnHeldPause) {
        blnHeldPause = true;
        blnPauseRearmed = false;
        blnResume = true;
    }

    if (firesOnce(down(GameKey::Position), true, blnHeldPosition)) {
        stopSpeech();
        lngNumberToSay = static_cast<int32_t>(std::nearbyint(intPlayerX + intFieldWidth / 2.0));
        sayNumber(false);
        lngNumberToSay = static_cast<int32_t>(std::nearbyint(intPlayerY + intFieldHeight / 2.0));
        sayNumber(false);
    }
    if (firesOnce(down(GameKey::Inventory) || blnJoyInventory, inPlay, blnHeldInventory)) reportInventory(true);
}

bool frmMain::keyHeld(GameKey function) const {
    for (uint8_t dik : arrGameKeys[int(function)])
        if (dik != 0 && arrKeyState[dik] != 0) return true;
    return false;
}

// The function's keys are places on the keyboard; a key event carries what the player's
// layout puts there.
bool frmMain::isKeyOf(GameKey function, int virtualKey) const {
    if (!objKeyboard) return false;
    for (uint8_t dik : arrGameKeys[int(function)])
        if (dik != 0 && objKeyboard->virtualKeyAt(dik) == virtualKey) return true;
    return false;
}

// The score in words, or digit by digit when asked again within half a second; then the level.
void frmMain::sayScoreAndLevel() {
    stopSpeech();
    lngNumberToSay = lngScore;
    sayNumber(sngScoreInfoTick >= tick(Clock::Wall) - 500);
    sngScoreInfoTick = tick(Clock::Wall);
    queueSpeech("sayPoints");
    sayLevel();
}

void frmMain::onKeyDown(int virtualKey, int shift) {
    if (strMode == Mode::PlayBreakableSound) {
        blnKeyWaiting = true;
        lngKeyWaiting = virtualKey;
        blnExitKeyWaiting = isKeyOf(GameKey::Exit, virtualKey);
        if (virtualKey == VK_TAB) {
            lngKeyWaiting = shift == ShiftKey ? VK_UP : VK_DOWN;
        } else if (virtualKey == VK_SPACE) {
            lngKeyWaiting = VK_RETURN;
            blnSpaceWaiting = true;
        }
    }
    typeCheatKey(virtualKey);
    if (strMode == Mode::Menu) {
        const bool backTab = virtualKey == VK_TAB && shift == ShiftKey;
        if (virtualKey == VK_DOWN || (virtualKey == VK_TAB && !backTab)) blnMenuDown = true;
        if (virtualKey == VK_UP || backTab) blnMenuUp = true;
        if (virtualKey == VK_RETURN || virtualKey == VK_SPACE) blnMenuSelect = true;
        if (virtualKey == VK_HOME) blnMenuHome = true;
        if (virtualKey == VK_END) blnMenuEnd = true;
        if (virtualKey == VK_ESCAPE) blnMenuEscape = true;
        if (virtualKey == 'Y') blnMenuYes = true;
        if (virtualKey == 'N') blnMenuNo = true;
    }
    // P is followed in every mode, so that a press and release that both fall within one
    // pass (the pass then sees P down and pauses) leaves P free to end the pause.
    if (isKeyOf(GameKey::Pause, virtualKey)) {
        if ((strMode == Mode::PauseGame || strMode == Mode::PlaySound) && !blnPauseKeyHeld) blnResume = true;
        blnPauseKeyHeld = true;
    }
}

void frmMain::onKeyUp(int virtualKey, int shift) {
    if (isKeyOf(GameKey::Pause, virtualKey)) blnPauseKeyHeld = false;
}

void frmMain::onJoystickChanged() {
    if (lngJoyEvent != 0) DirectXEvent8_DXCallback(lngJoyEvent);
}

// Closing the window ends the program from whatever loop runs, through the Unload event:
// the game's yield ends it once the platform has returned.
void frmMain::onCloseRequested() { blnCloseRequested = true; }

// The pause: the field falls silent, the pause music plays, and the game clock stands
// still until P (pressed anew) or the joystick's pause function ends it. The key events
// of P say whether the P that paused is still held.
void frmMain::pauseGame() {
    const Mode mode = strMode;
    if (!timeReached(lngResumeTick + 200, Clock::Wall)) return;
    stopGameClock();
    strMode = Mode::PauseGame;
    stopObjectSounds();
    setMusic(false);
    setPauseMusic(true);
    blnResume = false;
    WaitingLoop loop(*this);
    while (!blnResume) {
        inputStep();
        pumpSpeech();
        loop.doEvents();
    }
    lngResumeTick = tick(Clock::Wall);
    strMode = mode;
    startGameClock();
    restoreObjectSounds();
    setPauseMusic(false);
    setMusic(true);
}

void frmMain::setPauseMusic(bool on) {
    if (!objPauseMusic) return;
    if (on) {
        objPauseMusic->setVolume(lngMusicVolume);
        objPauseMusic->play(true);
    } else {
        objPauseMusic->stop();
        objPauseMusic->setCurrentPosition(0);
    }
}

// Stops (without rewinding) every sound of the field, in use or not. A bomb's blast
// plays out.
void frmMain::stopObjectSounds() {
    const auto stop = [](const SoundRef& sound) {
        if (sound) sound->stop();
    };
    forEachFieldSound(Overloaded{
        [&](CoinSlot& coin) { stop(coin.objBuffer); },
        [&](Mover& mover) { stop(mover.objSound); },
        [&](BoardItem& item) { stop(item.objSound); },
        [&](SoundRef& fusionLoop) { stop(fusionLoop); },
        [&](TimedEffect& effect) { stop(effect.objLoop); },
        [&](Bomb& bomb) { stop(bomb.objTickSound); },
        [&](OilSlick& slick) { stop(slick.objSound); },
    });
}

// Plays the field's loops on from where they stopped. The game clock stood still meanwhile,
// so no stored time needs moving. The movers' sounds play again at their next step.
void frmMain::restoreObjectSounds() {
    const auto resume = [](const SoundRef& sound) {
        if (sound) sound->play(true);
    };
    if (!blnNearestCoins) startCoinLoops();
    forEachFieldSound(Overloaded{
        [](CoinSlot&) {},   // started above, with the sonar's choice of coins
        [](Mover&) {},      // sound again at their next step
        [&](BoardItem& item) {
            if (item.blnActive) resume(item.objSound);
        },
        [&](SoundRef& fusionLoop) {
            if (blnWallFusion) resume(fusionLoop);
        },
        [&](TimedEffect& effect) {
            if (effect.blnActive) resume(effect.objLoop);
        },
        [&](Bomb& bomb) {
            if (bomb.blnActive) resume(bomb.objTickSound);
        },
        [&](OilSlick& slick) {
            if (slick.blnActive) resume(slick.objSound);
        },
    });
}
