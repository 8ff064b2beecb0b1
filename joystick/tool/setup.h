// The joystick set-up tool's logic, the same on every system: start-up, the joystick
// handler that maps inputs, the calibration test, the buttons and the menu, Save, Exit
// and every message. The window (Qt on Linux, a dialog of standard controls on Windows)
// shows the list, the buttons and the menu and calls the handlers below; the logic asks
// the window back through ToolWindow. This header is the directory of the tool's state;
// each section names the file that implements it.
#pragma once

#include "joystick/tool/toolmachine.h"
#include "platform/platform.h"

#include <memory>
#include <string>
#include <vector>

namespace tool {

// The title of the tool's message boxes.
inline constexpr const char* kMessageTitle = "Clatterbox Joystick";

enum class MenuItem { Remap, Scroll };

// What the logic asks of its window. Texts are UTF-8.
class ToolWindow {
public:
    virtual ~ToolWindow() = default;
    virtual void showWindow() = 0;
    // The list box: its lines as the player reads them, which are the only store of the
    // assignment, and the selected line (-1 when none is).
    virtual void setLines(const std::vector<std::string>& lines) = 0;
    virtual int lineCount() const = 0;
    virtual std::string lineText(int line) const = 0;
    virtual void setLineText(int line, const std::string& text) = 0;   // keeps the selection
    virtual int selectedLine() const = 0;
    virtual void selectLine(int line) = 0;
    virtual void focusList() = 0;
    virtual void setMenuItem(MenuItem item, const std::string& caption, bool checked) = 0;
    // The tool has ended: the window stops polling, hides and leaves its loop.
    virtual void toolEnded(int exitCode) = 0;
};

class JoystickSetup {
public:
    JoystickSetup(ToolMachine& machine, ToolWindow& window);
    ~JoystickSetup();
    JoystickSetup(const JoystickSetup&) = delete;
    JoystickSetup& operator=(const JoystickSetup&) = delete;

    // --- setup.cpp: start-up, the loop's pass, the buttons and the menu ---
    bool blnShowConflicts = true;     // ask before moving an input from another line
    bool blnAutoScroll = false;       // select the next line after an assignment

    // Start-up: shows the window, opens the joystick and the tones, fills the list and
    // reads joystick.dat, then welcomes the player. False when the tool ended on the way.
    bool formLoad();
    // One pass of the window's polling loop: polls the joystick and runs the handler
    // when it changed.
    void pollJoystick();
    bool hasEnded() const { return m_ended; }
    int exitCode() const { return m_exitCode; }

    void cmdClearClick();
    void cmdDefaultClick();
    void cmdSaveClick();
    void cmdExitClick();
    void mnuRemapClick();
    void mnuScrollClick();
    // The window was closed some other way (its close box, Alt+F4): as Exit, nothing is saved.
    void windowClosed();
    static bool fileExists(const std::string& path);

    // The assignment text of a line (what follows the label and ": ").
    std::string assignmentOf(int line) const;
    void setAssignment(int line, const std::string& text);

    // --- handler.cpp: the joystick and the mapping of inputs ---
    std::unique_ptr<plat::Joystick> objJoystick;
    plat::JoyState udtJoyState;       // the last state read
    double sngIgnoreUntil = 0;        // notifications before this tick are ignored

    // Runs on every change of the joystick: maps the first active input to the selected
    // line, or else runs the calibration step.
    void DirectXEvent8_DXCallback();
    void setJoystickRange();

    // --- calibration.cpp: the calibration test ---
    plat::SoundRef objTone;           // "tone1": loops while the test runs
    plat::SoundRef objBeep;           // "tone2": the centre beep
    bool blnInstructionsShown = false;

    void cmdTestClick();
    bool toneLooping() const;         // the test is running
    void calibrationStep();           // pan and pitch follow the stick; the centre beep
    void stopTones();

private:
    void fillList();
    bool readMapping();
    bool loadTones();
    bool isInputActive(int input, bool testing) const;
    void takeInput(int input);
    std::string conflictQuestion(int input, int otherLine, int selectedLine) const;
    void scrollOn();
    plat::MessageResult message(const std::string& text, plat::MessageIcon icon = plat::MessageIcon::None,
                                plat::MessageButtons buttons = plat::MessageButtons::Ok, bool defaultNo = false,
                                const std::string& title = kMessageTitle);
    // A start-up failure: the message with the critical icon, then the end.
    bool failStart(const std::string& text);
    void endProgram(int code = 0);

    ToolMachine& m_machine;
    ToolWindow& m_window;
    plat::JoystickSystem* m_joysticks = nullptr;
    bool m_asking = false;            // a message box is open: the handler waits
    bool m_ended = false;
    int m_exitCode = 0;
};

}  // namespace tool
