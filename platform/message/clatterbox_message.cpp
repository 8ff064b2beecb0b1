// clatterbox-message: the game's message helper. Shows one message in a window that
// screen readers read and exits with the answer (see message_helper.h). The game starts
// it for each message and waits for it, so the game itself needs no toolkit.
#include "platform/command_line.h"
#include "platform/message/message_helper.h"
#include "platform/message/qt_message_box.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace helper = plat::message_helper;

namespace {

constexpr plat::ProgramHelp kHelp{
    .buildName = "clatterbox-message",
    .usage = "none|information|critical ok|yesno TITLE TEXT",
    .about = "Shows one message of Clatterbox in a window that screen readers read, and ends when it is\n"
             "answered. The game starts it from its own folder for each message that stops it.\n",
    .details = "Exit status:\n"
               "  10  answered OK\n"
               "  11  answered Yes\n"
               "  12  answered No\n"
               "  2   the arguments did not name an icon and buttons\n"
               "  3   no display to show the window on\n",
    .arguments = 4,
};

// Qt ends the program outright when it finds no display; the caller has other ways.
bool displayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // A message of four arguments is shown whatever its words; anything else may ask for
    // the help or the version.
    if (argc != 5) {
        if (const plat::CommandLine line = plat::readCommandLine(argc, argv, kHelp); line.endWith) return *line.endWith;
    }
    const auto icon = argc == 5 ? helper::iconFromWord(argv[1]) : std::nullopt;
    const auto buttons = argc == 5 ? helper::buttonsFromWord(argv[2]) : std::nullopt;
    if (!icon || !buttons) {
        std::fprintf(stderr, "usage: %s none|information|critical ok|yesno TITLE TEXT\n", argv[0]);
        return helper::kBadCall;
    }
    if (!displayNamed()) return helper::kNoDisplay;
    const QString title = QString::fromUtf8(argv[3]);
    const QString text = QString::fromUtf8(argv[4]);

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("clatterbox-message"));
    return helper::statusOf(plat::showQtMessageBox(text, title, *icon, *buttons, false, nullptr));
}
