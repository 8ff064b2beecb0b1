// The tool's message boxes on Windows: MessageBoxW, over the tool's window, which every
// Windows screen reader reads.
#include "joystick/tool/toolmachine.h"

#include "platform/win/wide.h"

#include <windows.h>

namespace tool {

plat::MessageResult showToolMessage(const std::string& text, const std::string& title, plat::MessageIcon icon,
                                    plat::MessageButtons buttons, bool defaultNo) {
    UINT style = MB_SETFOREGROUND;
    if (buttons == plat::MessageButtons::YesNo) {
        style |= MB_YESNO;
        if (defaultNo) style |= MB_DEFBUTTON2;
    } else {
        style |= MB_OK;
    }
    if (icon == plat::MessageIcon::Critical) style |= MB_ICONERROR;
    if (icon == plat::MessageIcon::Information) style |= MB_ICONINFORMATION;
    // A box without a title of its own shows the program's.
    const std::wstring caption = plat::win::toWide(title.empty() ? std::string("joystick") : title);
    HWND owner = ::GetActiveWindow();
    if (!owner) style |= MB_TASKMODAL;
    switch (::MessageBoxW(owner, plat::win::toWide(text).c_str(), caption.c_str(), style)) {
    case IDYES: return plat::MessageResult::Yes;
    case IDNO: return plat::MessageResult::No;
    default: return buttons == plat::MessageButtons::YesNo ? plat::MessageResult::No : plat::MessageResult::Ok;
    }
}

}  // namespace tool
