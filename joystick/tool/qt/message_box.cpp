// The tool's message boxes on Linux: Qt's, over the tool's window.
#include "joystick/tool/toolmachine.h"

#include "platform/message/qt_message_box.h"

#include <QApplication>

namespace tool {

plat::MessageResult showToolMessage(const std::string& text, const std::string& title, plat::MessageIcon icon,
                                    plat::MessageButtons buttons, bool defaultNo) {
    return plat::showQtMessageBox(QString::fromStdString(text), QString::fromStdString(title), icon, buttons,
                                  defaultNo, QApplication::activeWindow());
}

}  // namespace tool
