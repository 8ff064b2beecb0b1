// The Windows tool's message box: MessageBoxW with the text, the title (the program's
// when none is given), the icon and the default button asked for, answered here by a
// timer that finds the box, reads it and presses a button as the player would.
#include "joystick/tool/toolmachine.h"
#include "platform/win/wide.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace wintooltest {
namespace {

// What the timer saw of the box, and how it answers it (0: Enter, which presses the
// default button).
struct Seen {
    // Set when the box is found; once set, later timer ticks leave the box alone.
    HWND box = nullptr;
    std::string title, text;
    bool icon = false;
    int defaultButton = 0;
    int press = 0;
};
// The timer and enumeration callbacks get no pointer from the test, so they reach the current case
// through this global, set only while a case runs.
Seen* g_seen = nullptr;

std::string windowText(HWND window) {
    std::wstring text(size_t(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(::GetWindowTextW(window, text.data(), int(text.size()))));
    return plat::win::fromWide(text);
}

// "#32770" is the dialog class that MessageBoxW's boxes use. Returning FALSE stops at the first
// visible one.
BOOL CALLBACK findBox(HWND window, LPARAM) {
    wchar_t name[16] = {};
    ::GetClassNameW(window, name, 16);
    if (std::wstring(name) != L"#32770" || !::IsWindowVisible(window)) return TRUE;
    g_seen->box = window;
    return FALSE;
}

// Records the default button's identifier, whether an icon static holds an icon, and the last
// non-empty static text, which is the message. A 16-character buffer is enough for the class names
// compared.
BOOL CALLBACK readChild(HWND child, LPARAM) {
    wchar_t name[16] = {};
    ::GetClassNameW(child, name, 16);
    if (!::IsWindowVisible(child)) return TRUE;
    const std::wstring kind = name;
    const LONG style = ::GetWindowLongW(child, GWL_STYLE);
    if (kind == L"Button" && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) g_seen->defaultButton = ::GetDlgCtrlID(child);
    if (kind != L"Static") return TRUE;
    if ((style & SS_TYPEMASK) == SS_ICON) {
        g_seen->icon = g_seen->icon || ::SendMessageW(child, STM_GETICON, 0, 0) != 0;
    } else if (const std::string text = windowText(child); !text.empty()) {
        g_seen->text = text;
    }
    return TRUE;
}

// Reads the box, then answers it: Enter through the keyboard, or a click on a button.
void CALLBACK answerBox(HWND, UINT, UINT_PTR timer, DWORD) {
    // A thread timer's callback runs from the message loop MessageBoxW runs while the box is open.
    // It does nothing when no case runs or the box was already answered, and tries again 20 ms
    // later when the box is not yet shown.
    if (!g_seen || g_seen->box) return;
    ::EnumThreadWindows(::GetCurrentThreadId(), findBox, 0);
    if (!g_seen->box) return;
    ::KillTimer(nullptr, timer);
    g_seen->title = windowText(g_seen->box);
    ::EnumChildWindows(g_seen->box, readChild, 0);
    // A posted WM_COMMAND with BN_CLICKED and the button's handle is what a click on that button
    // sends; posting lets it be handled after this callback returns.
    if (g_seen->press) {
        ::PostMessageW(g_seen->box, WM_COMMAND, MAKEWPARAM(g_seen->press, BN_CLICKED),
                       LPARAM(::GetDlgItem(g_seen->box, g_seen->press)));
        return;
    }
    // Enter down then up, through the system's keyboard input, presses the box's default button.
    INPUT enter[2] = {};
    for (INPUT& input : enter) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = VK_RETURN;
        input.ki.wScan = WORD(::MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC));
    }
    enter[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, enter, sizeof(INPUT));
}

TEST(WindowsMessageBox, ShowsTextTitleIconAndDefaultAndReturnsThePress) {
    struct Case {
        const char* title;
        plat::MessageIcon icon;
        plat::MessageButtons buttons;
        bool defaultNo;
        int press;   // 0: Enter
        const char* shownTitle;
        int expectedDefault;
        plat::MessageResult expected;
    };
    // The first three cases ask Yes/No: default No with Enter gives No, default Yes with Enter
    // gives Yes, and default No with a click on Yes gives Yes. The last shows the program's own
    // title, "joystick", for an empty one.
    const Case cases[] = {
        {"Clatterbox Joystick", plat::MessageIcon::None, plat::MessageButtons::YesNo, true, 0, "Clatterbox Joystick",
         IDNO, plat::MessageResult::No},
        {"Clatterbox Joystick", plat::MessageIcon::None, plat::MessageButtons::YesNo, false, 0,
         "Clatterbox Joystick", IDYES, plat::MessageResult::Yes},
        {"Clatterbox Joystick", plat::MessageIcon::None, plat::MessageButtons::YesNo, true, IDYES,
         "Clatterbox Joystick", IDNO, plat::MessageResult::Yes},
        {"Clatterbox Joystick", plat::MessageIcon::Critical, plat::MessageButtons::Ok, false, 0, "Clatterbox Joystick",
         IDOK, plat::MessageResult::Ok},
        {"", plat::MessageIcon::None, plat::MessageButtons::Ok, false, 0, "joystick", IDOK, plat::MessageResult::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownTitle);
        Seen seen;
        seen.press = c.press;
        g_seen = &seen;
        // Ticks every 20 ms until answerBox finds the box and kills it; it is killed again after
        // the box returns, for a case where no box was found.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, answerBox);
        ASSERT_NE(timer, 0u);
        const plat::MessageResult result =
            tool::showToolMessage("A question? Zoë's “joystick”", c.title, c.icon, c.buttons, c.defaultNo);
        ::KillTimer(nullptr, timer);
        // Clearing the pointer makes any late tick return at once.
        g_seen = nullptr;
        ASSERT_TRUE(seen.box) << "no message box was found";
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(seen.title, c.shownTitle);
        EXPECT_EQ(seen.text, "A question? Zoë's “joystick”");
        // Only the Critical case is expected to show an icon.
        EXPECT_EQ(seen.icon, c.icon == plat::MessageIcon::Critical);
        EXPECT_EQ(seen.defaultButton, c.expectedDefault);
    }
}

}  // namespace
}  // namespace wintooltest
