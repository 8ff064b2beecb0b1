// The keyboard and the joystick: set-up, reading, and the joystick mapping.
#include "game/frmMain.h"

#include "joystick/mapfile.h"

void frmMain::setUpKeyboard() {
    objKeyboard = platform.keyboard();
    if (!objKeyboard) fatalStart("The keyboard could not be opened, so Clatterbox cannot be played. The program will now exit.");
    objKeyboard->acquire();  // a failure here is retried through the lost flag after a failed read
}

// The mapping file "joystick.dat" beside the program; without it, the defaults.
// A damaged file ends the program with a message (also put on the clipboard).
void frmMain::loadJoystickMap() {
    const joymap::ReadResult file =
        joymap::readMapFile(plat::joinPath(platform.programFolder(), joymap::kFileName));
    std::string message;
    if (file.status == joymap::ReadStatus::Repeated) {
        message = "An error has been detected with the joystick data. Please run the Joystick "
                  "Configuration Utility again";
    } else if (file.status != joymap::ReadStatus::Ok && file.status != joymap::ReadStatus::Missing) {
        message = "Error " + std::to_string(file.errorNumber) + ": " + file.description +
                  " while loading joystick configuration.";
    }
    if (!message.empty()) {
        platform.setClipboardText(message);
        platform.messageBox(message, "Clatterbox", plat::MessageIcon::Critical, plat::MessageButtons::Ok);
        throw ProgramExit{};
    }
    const joymap::Mapping& v = file.values;  // the defaults when the file is missing
    intJoyMapUp = v[0];
    intJoyMapDown = v[1];
    intJoyMapLeft = v[2];
    intJoyMapRight = v[3];
    intJoyMapEndLevel = v[4];
    intJoyMapNeutralize = v[5];
    intJoyMapWallFusion = v[6];
    intJoyMapCollect = v[7];
    intJoyMapOilSlick = v[8];
    intJoyMapPause = v[9];
    intJoyMapScoreInfo = v[10];
    intJoyMapCoinsInfo = v[11];
    intJoyMapInventory = v[12];
    intJoyMapTime = v[13];
}

// A controller that is listed but cannot be opened is played without, as if none were attached.
void frmMain::setUpJoystick() {
    blnJoystick = false;
    objJoyList = platform.joystickCount();
    if (objJoyList > 0) blnJoystick = true;
    lngJoyEvent = 1;  // change notifications are taken from now on
    if (!blnJoystick) return;
    objJoystick = platform.openJoystick(0);
    if (!objJoystick) {
        blnJoystick = false;
        return;
    }
    objJoystick->setDeadZone(plat::JoyAxis::X, 1000);
    objJoystick->setDeadZone(plat::JoyAxis::Y, 1000);
    objJoystick->setSaturation(plat::JoyAxis::X, 9500);
    objJoystick->setSaturation(plat::JoyAxis::Y, 9500);
    objJoystick->setRange(0, 10000);
    objJoystick->acquire();
    if (!blnJoystickLost) objJoystick->poll();
}

// With the joystick option off, a connected controller does nothing in the game.
void frmMain::releaseJoystick() {
    lngJoyEvent = 0;
    if (objJoystick) objJoystick->unacquire();
    blnJoystick = false;
    arrJoyInput.fill(false);
    blnJoyUp = blnJoyDown = blnJoyLeft = blnJoyRight = false;
    blnJoyEndLevel = blnJoyNeutralize = blnJoyWallFusion = blnJoyCollect = blnJoyOilSlick = false;
    blnJoyPause = blnJoyScoreInfo = blnJoyCoinsInfo = blnJoyInventory = blnJoyTime = false;
}

// The joystick read: the 19 inputs from the device's state, then the fourteen action
// flags from the mapping, recomputed from scratch on every read.
void frmMain::DirectXEvent8_DXCallback(int32_t eventid) {
    if (!blnJoystick || !objJoystick) return;
    const auto lost = [this](plat::InputResult result) {
        if (result == plat::InputResult::InputLost || result == plat::InputResult::NotAcquired)
            blnJoystickLost = true;
    };
    if (blnJoystickLost) {
        const plat::InputResult acquired = objJoystick->acquire();
        if (acquired != plat::InputResult::Ok) return lost(acquired);
    }
    struct Function {
        int16_t frmMain::*mapping;
        bool frmMain::*flag;
    };
    static constexpr Function functions[] = {
        {&frmMain::intJoyMapUp, &frmMain::blnJoyUp},
        {&frmMain::intJoyMapDown, &frmMain::blnJoyDown},
        {&frmMain::intJoyMapLeft, &frmMain::blnJoyLeft},
        {&frmMain::intJoyMapRight, &frmMain::blnJoyRight},
        {&frmMain::intJoyMapEndLevel, &frmMain::blnJoyEndLevel},
        {&frmMain::intJoyMapNeutralize, &frmMain::blnJoyNeutralize},
        {&frmMain::intJoyMapWallFusion, &frmMain::blnJoyWallFusion},
        {&frmMain::intJoyMapCollect, &frmMain::blnJoyCollect},
        {&frmMain::intJoyMapOilSlick, &frmMain::blnJoyOilSlick},
        {&frmMain::intJoyMapPause, &frmMain::blnJoyPause},
        {&frmMain::intJoyMapScoreInfo, &frmMain::blnJoyScoreInfo},
        {&frmMain::intJoyMapCoinsInfo, &frmMain::blnJoyCoinsInfo},
        {&frmMain::intJoyMapInventory, &frmMain::blnJoyInventory},
        {&frmMain::intJoyMapTime, &frmMain::blnJoyTime},
    };
    for (const Function& f : functions) this->*f.flag = false;
    const plat::InputResult read = objJoystick->readState(udtJoyState);
    if (read != plat::InputResult::Ok) return lost(read);

    for (intJoyIndex = 0; intJoyIndex <= 14; ++intJoyIndex)
        arrJoyInput[intJoyIndex] = udtJoyState.buttons[intJoyIndex] != 0;
    for (int direction = 15; direction <= 18; ++direction) arrJoyInput[direction] = false;
    if (udtJoyState.x < 3000) arrJoyInput[17] = true;
    else if (udtJoyState.x > 7000) arrJoyInput[18] = true;
    if (udtJoyState.y < 3000) arrJoyInput[15] = true;
    else if (udtJoyState.y > 7000) arrJoyInput[16] = true;

    for (const Function& f : functions) {
        const int16_t input = this->*f.mapping;
        if (input >= 0 && input <= 18 && arrJoyInput[input]) this->*f.flag = true;
    }
}

// The first stage of every input step; false when the keyboard could not be read,
// which ends the step.
bool frmMain::readInputDevices() {
    if (!objKeyboard) return false;
    if (blnKeyboardLost) {
        blnKeyboardLost = false;
        if (objKeyboard->acquire() != plat::InputResult::Ok) {
            blnKeyboardLost = true;
            return false;
        }
    }
    if (objKeyboard->readState(arrKeyState) != plat::InputResult::Ok) {
        blnKeyboardLost = true;
        return false;
    }
    if (blnJoystickLost) {
        DirectXEvent8_DXCallback(lngJoyEvent);
        blnJoystickLost = false;
    }
    if (blnJoystick && objJoystick) objJoystick->poll();
    return true;
}
