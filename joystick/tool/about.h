// What the joystick tool says of itself in its --help, the same on every system but for
// where its file is kept.
#pragma once

#include "platform/command_line.h"

#include <string_view>

namespace tool {

inline constexpr std::string_view kAbout =
    "The joystick set-up tool of the audio game Clatterbox: maps a game controller's buttons\n"
    "and stick directions to the game's fourteen functions and tests the stick's calibration\n"
    "by sound. Up and Down pick a function, a button press maps it, Save writes joystick.dat\n"
    "where the game reads it at its next start. It needs a graphical display and a\n"
    "controller plugged in; its window is read by screen readers.\n";

// The --help of the tool, with the files and environment of its system in `details`.
constexpr plat::ProgramHelp toolHelp(std::string_view details, int arguments = 0) {
    return {.buildName = "joystick", .usage = "[--help] [--version]", .about = kAbout, .details = details,
            .arguments = arguments};
}

}  // namespace tool
