// A message box in Qt: a modal window that screen readers read (through AT-SPI), used by
// the joystick tool and by the game's message helper.
#pragma once

#include "platform/platform.h"

#include <QString>

class QWidget;

namespace plat {

// Shows the box and returns the button pressed. An empty title shows the program's own
// title. With Yes and No buttons, defaultNo makes No the button that Enter presses;
// Escape or closing the window answers No.
MessageResult showQtMessageBox(const QString& text, const QString& title, MessageIcon icon,
                               MessageButtons buttons, bool defaultNo, QWidget* parent);

}  // namespace plat
