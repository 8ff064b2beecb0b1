// clatterbox-message: the game's message helper. Shows one message in a window that
// screen readers read and exits with the answer (see message_helper.h). The game starts
// it for each message and waits for it, so the game itself needs no toolkit.
#include "platform/message/message_helper.h"
#include "platform/message/qt_message_box.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace helper = plat::message_helper;

namespace {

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
