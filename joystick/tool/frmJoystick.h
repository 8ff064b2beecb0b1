// The joystick set-up window: a list of the fourteen game functions, five buttons and
// an Options menu. Pressing a joystick button or pushing the stick assigns that input
// to the selected line; Save writes joystick.dat into the program folder. This header
// is the directory of the tool's state; each section names the file that implements it.
#pragma once

#include "joystick/tool/toolmachine.h"
#include "platform/platform.h"

#include <QDialog>

#include <memory>

class QAction;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace tool {

// The window's title and the title of its message boxes.
inline constexpr const char* kWindowTitle = "Clatterbox Joystick Settings";
inline constexpr const char* kMessageTitle = "Clatterbox Joystick";

// A dialog window, so that Enter presses the default button and Escape the cancel button.
class frmJoystick : public QDialog {
    Q_OBJECT

public:
    explicit frmJoystick(ToolMachine& machine, QWidget* parent = nullptr);
    ~frmJoystick() override;

    // --- frmJoystick.cpp: the controls, start-up, the loop, the buttons and the menu ---
    QMenuBar* mnuBar = nullptr;
    QMenu* mnuOptions = nullptr;
    QAction* mnuRemap = nullptr;      // "&Display Mapping Conflicts? Yes/No"
    QAction* mnuScroll = nullptr;     // "&Automatically scroll? yes/no"
    QListWidget* lstButtons = nullptr;
    QPushButton* cmdClear = nullptr;  // the default button
    QPushButton* cmdDefault = nullptr;
    QPushButton* cmdTest = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdExit = nullptr;   // the cancel button

    bool blnShowConflicts = true;     // ask before moving an input from another line
    bool blnAutoScroll = false;       // select the next line after an assignment

    // Start-up: shows the window, opens the joystick and the tones, fills the list and
    // reads joystick.dat, then welcomes the player. False when the tool ended on the way.
    bool formLoad();
    // Polls the joystick from the window's event loop until the tool ends.
    void startLoop();
    // One pass of that loop: polls the joystick and runs the handler when it changed.
    void pollJoystick();
    bool hasEnded() const { return m_ended; }
    int exitCode() const { return m_exitCode; }

    void cmdClearClick();
    void cmdDefaultClick();
    void cmdSaveClick();
    void cmdExitClick();
    void mnuRemapClick();
    void mnuScrollClick();
    static bool fileExists(const std::string& path);

    // The assignment text of a line (what follows the label and ": ").
    QString assignmentOf(int line) const;
    void setAssignment(int line, const QString& text);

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

signals:
    // The tool ended (Save, Exit, or an error); the program leaves its event loop.
    void ended();

protected:
    void reject() override;           // Escape
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void fillList();
    bool readMapping();
    bool loadTones();
    bool isInputActive(int input, bool testing) const;
    void takeInput(int input);
    QString conflictQuestion(int input, int otherLine, int selectedLine) const;
    void scrollOn();
    plat::MessageResult message(const QString& text, plat::MessageIcon icon = plat::MessageIcon::None,
                                plat::MessageButtons buttons = plat::MessageButtons::Ok, bool defaultNo = false,
                                const QString& title = QString::fromLatin1(kMessageTitle));
    // A start-up failure: the message with the critical icon, then the end.
    bool failStart(const QString& text);
    void endProgram(int code = 0);

    ToolMachine& m_machine;
    plat::JoystickSystem* m_joysticks = nullptr;
    QTimer* m_loop = nullptr;
    bool m_asking = false;            // a message box is open: the handler waits
    bool m_ended = false;
    int m_exitCode = 0;
};

}  // namespace tool
