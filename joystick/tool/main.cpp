// The joystick set-up tool: maps joystick buttons and stick directions to the game's
// functions and saves them as joystick.dat beside the game.
#include "joystick/tool/frmJoystick.h"
#include "joystick/tool/toolmachine.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("joystick"));
    // The tool ends through Save, Exit or an error, never because a message box closed.
    QApplication::setQuitOnLastWindowClosed(false);

    const auto machine = tool::makeRealToolMachine();
    tool::frmJoystick form(*machine);
    QObject::connect(&form, &tool::frmJoystick::ended, &app, [&form] { QApplication::exit(form.exitCode()); });
    if (!form.formLoad()) return form.exitCode();
    form.startLoop();
    return QApplication::exec();
}
