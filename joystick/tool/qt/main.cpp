// The joystick set-up tool: maps joystick buttons and stick directions to the game's
// functions and saves them as joystick.dat beside the game.
#include "joystick/tool/about.h"
#include "joystick/tool/qt/frmJoystick.h"
#include "joystick/tool/toolmachine.h"

#include <QApplication>

namespace {

// Qt reads its own arguments (such as -platform), so the tool lets any through.
constexpr plat::ProgramHelp kHelp = tool::toolHelp(
    "Files:\n"
    "  Installed, joystick.dat is kept in $XDG_DATA_HOME/clatterbox (~/.local/share/clatterbox),\n"
    "  beside the game's other files; run from the build tree, in the program's own folder.\n"
    "\n"
    "Environment:\n"
    "  CLATTERBOX_HOME  keep joystick.dat, and read the tones, in this folder\n",
    plat::kAnyArguments);

}  // namespace

int main(int argc, char** argv) {
    if (const plat::CommandLine line = plat::readCommandLine(argc, argv, kHelp); line.endWith) return *line.endWith;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("joystick"));
    // The tool ends through Save, Exit or an error, never because a message box closed.
    QApplication::setQuitOnLastWindowClosed(false);

    const auto machine = tool::makeRealToolMachine();
    tool::frmJoystick form(*machine);
    QObject::connect(&form, &tool::frmJoystick::ended, &app, [&form] { QApplication::exit(form.logic.exitCode()); });
    if (!form.logic.formLoad()) return form.logic.exitCode();
    form.startLoop();
    return QApplication::exec();
}
