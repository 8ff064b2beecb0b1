// Messages in the system's own message box, which every Windows screen reader reads as it
// opens; the game's own window is not its owner, so a message can come before there is one.
#include "platform/real.h"
#include "platform/win/wide.h"

#include <windows.h>

namespace plat {

std::optional<MessageResult> showSystemMessage(std::string_view text, std::string_view title, MessageIcon icon,
                                               MessageButtons buttons) {
    UINT style = MB_SETFOREGROUND | MB_TOPMOST | MB_TASKMODAL;
    switch (icon) {
    case MessageIcon::Information: style |= MB_ICONINFORMATION; break;
    case MessageIcon::Critical: style |= MB_ICONERROR; break;
    case MessageIcon::None: break;
    }
    // Yes is the button Enter presses, as in the game's other message windows.
    style |= buttons == MessageButtons::YesNo ? MB_YESNO | MB_DEFBUTTON1 : MB_OK;
    switch (::MessageBoxW(nullptr, win::toWide(text).c_str(), win::toWide(title).c_str(), style)) {
    case IDOK: return MessageResult::Ok;
    case IDYES: return MessageResult::Yes;
    case IDNO: return MessageResult::No;
    default: return std::nullopt;   // the box could not be shown
    }
}

}  // namespace plat
