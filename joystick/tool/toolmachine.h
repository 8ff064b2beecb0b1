// What the joystick tool asks of the machine: the joysticks, the sound device, a clock,
// its folder and its message boxes. The program wires the real pieces; tests give their
// own (a virtual joystick, the loopback sound device, a clock they move, scripted answers).
#pragma once

#include "platform/platform.h"
#include "platform/real.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tool {

class ToolMachine {
public:
    virtual ~ToolMachine() = default;
    virtual plat::JoystickSystem* joysticks() = 0;   // null when the joystick subsystem cannot start
    virtual plat::SoundDevice* sound() = 0;          // null when the sound device cannot start
    virtual int64_t nowMs() = 0;                     // milliseconds since the tool started
    virtual std::string programFolder() = 0;         // where joystick.dat is kept
    // Where the tones are looked for, in order: the player's own sounds, then the shipped ones.
    virtual std::vector<std::string> recordingFolders() { return {programFolder()}; }
    // A modal message box (texts in UTF-8); an empty title shows the program's own title.
    // With Yes and No buttons, defaultNo makes No the button that Enter presses.
    virtual plat::MessageResult messageBox(const std::string& text, const std::string& title, plat::MessageIcon icon,
                                           plat::MessageButtons buttons, bool defaultNo = false) = 0;
};

// The real machine: SDL's joysticks, OpenAL Soft's default device, the system's message
// boxes (showToolMessage), and the game's folders (see plat::programFolders).
std::unique_ptr<ToolMachine> makeRealToolMachine();

// The message box of the window's toolkit, over the tool's active window: Qt's on Linux,
// MessageBoxW on Windows.
plat::MessageResult showToolMessage(const std::string& text, const std::string& title, plat::MessageIcon icon,
                                    plat::MessageButtons buttons, bool defaultNo);

}  // namespace tool
