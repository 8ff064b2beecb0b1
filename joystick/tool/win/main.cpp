// The joystick set-up tool on Windows: maps joystick buttons and stick directions to the
// game's functions and saves them as joystick.dat beside the game.
#include "joystick/tool/about.h"
#include "joystick/tool/toolmachine.h"
#include "joystick/tool/win/frmJoystick.h"

namespace {

constexpr plat::ProgramHelp kHelp = tool::toolHelp(
    "Files:\n"
    "  Installed, joystick.dat is kept in %APPDATA%\\Clatterbox, beside the game's other files;\n"
    "  a portable copy keeps it in its own folder.\n"
    "\n"
    "Environment:\n"
    "  CLATTERBOX_HOME  keep joystick.dat, and read the tones, in this folder\n");

}  // namespace

int main(int argc, char** argv) {
    if (const plat::CommandLine line = plat::readCommandLine(argc, argv, kHelp); line.endWith) return *line.endWith;
    const auto machine = tool::makeRealToolMachine();
    tool::frmJoystick form(*machine);
    if (!form.hwnd || !form.logic.formLoad()) return form.hwnd ? form.logic.exitCode() : 1;
    form.startLoop();
    return form.runLoop();
}
