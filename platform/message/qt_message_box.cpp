// A message box in Qt, named and described for screen readers.
#include "platform/message/qt_message_box.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace plat {
namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MessageResult showQtMessageBox(const QString& text, const QString& title, MessageIcon icon,
                               MessageButtons buttons, bool defaultNo, QWidget* parent) {
    const QString shownTitle = title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
    QMessageBox box(boxIcon(icon), shownTitle, text, QMessageBox::NoButton, parent);
    box.setAccessibleName(shownTitle);
    box.setAccessibleDescription(text);
    // The box takes the keyboard as it opens, so the screen reader reads it at once, also
    // where no window manager hands out the focus.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    if (buttons == MessageButtons::YesNo) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        box.setDefaultButton(defaultNo ? no : yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? MessageResult::Yes : MessageResult::No;
    }
    box.addButton(QMessageBox::Ok);
    box.exec();
    return MessageResult::Ok;
}

}  // namespace plat
