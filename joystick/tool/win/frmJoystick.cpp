// The Windows dialog: made from its resource, its commands passed to the tool's logic,
// the joystick polled from its timer, and the list and menu as the logic reads and
// changes them.
#include "joystick/tool/win/frmJoystick.h"

#include "platform/win/wide.h"

namespace tool {
namespace {

// How often the loop looks at the joystick, in milliseconds.
constexpr UINT kPollIntervalMs = 5;
constexpr UINT_PTR kPollTimer = 1;

}  // namespace

frmJoystick::frmJoystick(ToolMachine& machine) : logic(machine, *this) {
    hwnd = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_JOYSTICK), nullptr, dialogProc,
                                reinterpret_cast<LPARAM>(this));
    if (!hwnd) return;
    lstButtons = ::GetDlgItem(hwnd, IDC_LSTBUTTONS);
    cmdClear = ::GetDlgItem(hwnd, IDC_CMDCLEAR);
    cmdDefault = ::GetDlgItem(hwnd, IDC_CMDDEFAULT);
    cmdTest = ::GetDlgItem(hwnd, IDC_CMDTEST);
    cmdSave = ::GetDlgItem(hwnd, IDC_CMDSAVE);
    cmdExit = ::GetDlgItem(hwnd, IDC_CMDEXIT);
    mnuOptions = ::GetSubMenu(::GetMenu(hwnd), 0);
    // Enter presses Clear wherever the focus is but on another button.
    ::SendMessageW(hwnd, DM_SETDEFID, IDC_CMDCLEAR, 0);
}

frmJoystick::~frmJoystick() {
    if (!hwnd) return;
    ::KillTimer(hwnd, kPollTimer);
    ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    ::DestroyWindow(hwnd);
}

INT_PTR CALLBACK frmJoystick::dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return TRUE;
    }
    auto* form = reinterpret_cast<frmJoystick*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    if (!form) return FALSE;
    switch (message) {
    case WM_COMMAND:
        form->command(LOWORD(wParam));
        return TRUE;
    case WM_TIMER:
        if (wParam != kPollTimer) return FALSE;
        form->logic.pollJoystick();
        return TRUE;
    case WM_CLOSE:
        // Closing the window any other way ends the tool as Exit does: nothing is saved.
        form->logic.windowClosed();
        return TRUE;
    default:
        return FALSE;
    }
}

void frmJoystick::command(int id) {
    if (logic.hasEnded()) return;
    switch (id) {
    case IDC_CMDCLEAR: logic.cmdClearClick(); break;
    case IDC_CMDDEFAULT: logic.cmdDefaultClick(); break;
    case IDC_CMDTEST: logic.cmdTestClick(); break;
    case IDC_CMDSAVE: logic.cmdSaveClick(); break;
    case IDC_CMDEXIT: logic.windowClosed(); break;   // the Exit button, Escape and the close box
    case mnuRemap: logic.mnuRemapClick(); break;
    case mnuScroll: logic.mnuScrollClick(); break;
    default: break;
    }
}

void frmJoystick::startLoop() {
    if (hwnd && !logic.hasEnded()) ::SetTimer(hwnd, kPollTimer, kPollIntervalMs, nullptr);
}

int frmJoystick::runLoop() {
    MSG message;
    while (!logic.hasEnded() && ::GetMessageW(&message, nullptr, 0, 0) > 0) handleMessage(message);
    return logic.exitCode();
}

void frmJoystick::handleMessage(MSG& message) {
    if (hwnd && ::IsDialogMessageW(hwnd, &message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

void frmJoystick::showWindow() {
    ::ShowWindow(hwnd, SW_SHOW);
    ::SetForegroundWindow(hwnd);
    ::UpdateWindow(hwnd);
}

void frmJoystick::setLines(const std::vector<std::string>& lines) {
    ::SendMessageW(lstButtons, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : lines) {
        const std::wstring text = plat::win::toWide(line);
        ::SendMessageW(lstButtons, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

int frmJoystick::lineCount() const {
    const LRESULT count = ::SendMessageW(lstButtons, LB_GETCOUNT, 0, 0);
    return count == LB_ERR ? 0 : int(count);
}

std::string frmJoystick::lineText(int line) const {
    const LRESULT length = ::SendMessageW(lstButtons, LB_GETTEXTLEN, WPARAM(line), 0);
    if (length == LB_ERR) return {};
    std::wstring text(size_t(length) + 1, L'\0');
    const LRESULT got = ::SendMessageW(lstButtons, LB_GETTEXT, WPARAM(line), reinterpret_cast<LPARAM>(text.data()));
    if (got == LB_ERR) return {};
    text.resize(size_t(got));
    return plat::win::fromWide(text);
}

// A list box line cannot be changed in place: the line is replaced, and the selection
// and the scroll position put back as they were.
void frmJoystick::setLineText(int line, const std::string& text) {
    if (line < 0 || line >= lineCount()) return;
    const LRESULT selected = ::SendMessageW(lstButtons, LB_GETCURSEL, 0, 0);
    const LRESULT top = ::SendMessageW(lstButtons, LB_GETTOPINDEX, 0, 0);
    const std::wstring wide = plat::win::toWide(text);
    ::SendMessageW(lstButtons, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(lstButtons, LB_DELETESTRING, WPARAM(line), 0);
    ::SendMessageW(lstButtons, LB_INSERTSTRING, WPARAM(line), reinterpret_cast<LPARAM>(wide.c_str()));
    ::SendMessageW(lstButtons, LB_SETCURSEL, WPARAM(selected), 0);
    ::SendMessageW(lstButtons, LB_SETTOPINDEX, WPARAM(top), 0);
    ::SendMessageW(lstButtons, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(lstButtons, nullptr, TRUE);
}

int frmJoystick::selectedLine() const {
    const LRESULT selected = ::SendMessageW(lstButtons, LB_GETCURSEL, 0, 0);
    return selected == LB_ERR ? -1 : int(selected);
}

void frmJoystick::selectLine(int line) { ::SendMessageW(lstButtons, LB_SETCURSEL, WPARAM(line), 0); }

// As the dialog's own Tab would, so that Clear stays the default button.
void frmJoystick::focusList() { ::SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(lstButtons), TRUE); }

void frmJoystick::setMenuItem(MenuItem item, const std::string& caption, bool checked) {
    std::wstring text = plat::win::toWide(caption);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_STATE;
    info.fState = checked ? MFS_CHECKED : MFS_UNCHECKED;
    info.dwTypeData = text.data();
    ::SetMenuItemInfoW(mnuOptions, item == MenuItem::Remap ? mnuRemap : mnuScroll, FALSE, &info);
    ::DrawMenuBar(hwnd);
}

void frmJoystick::toolEnded(int) {
    ::KillTimer(hwnd, kPollTimer);
    ::ShowWindow(hwnd, SW_HIDE);
    // Wakes the message loop, which then sees the end.
    ::PostMessageW(hwnd, WM_NULL, 0, 0);
}

}  // namespace tool
