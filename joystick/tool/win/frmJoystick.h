// The joystick set-up window on Windows: a dialog of standard controls (frmJoystick.rc)
// that NVDA, JAWS and Narrator read as they read any Windows dialog: the list of the
// fourteen game functions, five buttons and the Options menu. What the window does is the
// tool's logic (JoystickSetup); the window shows it and passes on the player's clicks and
// keys, and polls the joystick from a timer in its message loop.
#pragma once

#include "joystick/tool/setup.h"
#include "joystick/tool/toolmachine.h"
#include "joystick/tool/win/resource.h"

#include <windows.h>

namespace tool {

class frmJoystick final : private ToolWindow {
public:
    // Creates the dialog, hidden until start-up shows it.
    explicit frmJoystick(ToolMachine& machine);
    ~frmJoystick() override;
    frmJoystick(const frmJoystick&) = delete;
    frmJoystick& operator=(const frmJoystick&) = delete;

    HWND hwnd = nullptr;              // the dialog, "Clatterbox Joystick Settings"
    HWND lstButtons = nullptr;
    HWND cmdClear = nullptr;          // the default button
    HWND cmdDefault = nullptr;
    HWND cmdTest = nullptr;
    HWND cmdSave = nullptr;
    HWND cmdExit = nullptr;           // the cancel button
    HMENU mnuOptions = nullptr;       // holds the items mnuRemap and mnuScroll
    static constexpr UINT mnuRemap = IDM_REMAP;
    static constexpr UINT mnuScroll = IDM_SCROLL;

    JoystickSetup logic;

    // Polls the joystick from a timer of the dialog until the tool ends.
    void startLoop();
    // The message loop: runs until the tool ends, then gives its exit code.
    int runLoop();
    // Handles one message of the thread's queue as the loop does: the dialog's keys
    // (Tab, Enter, Escape, Alt and the underlined letters) first.
    void handleMessage(MSG& message);

private:
    static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void command(int id);

    // ToolWindow
    void showWindow() override;
    void setLines(const std::vector<std::string>& lines) override;
    int lineCount() const override;
    std::string lineText(int line) const override;
    void setLineText(int line, const std::string& text) override;
    int selectedLine() const override;
    void selectLine(int line) override;
    void focusList() override;
    void setMenuItem(MenuItem item, const std::string& caption, bool checked) override;
    void toolEnded(int exitCode) override;
};

}  // namespace tool
