// The joystick set-up window on Linux, in Qt: the list of the fourteen game functions,
// five buttons and an Options menu, read by screen readers through AT-SPI. What the
// window does is the tool's logic (JoystickSetup); the window shows it and passes on
// the player's clicks and keys.
#pragma once

#include "joystick/tool/setup.h"
#include "joystick/tool/toolmachine.h"

#include <QDialog>

class QAction;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace tool {

// A dialog window, so that Enter presses the default button and Escape the cancel button.
class frmJoystick : public QDialog, private ToolWindow {
    Q_OBJECT

public:
    explicit frmJoystick(ToolMachine& machine, QWidget* parent = nullptr);
    ~frmJoystick() override;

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

    JoystickSetup logic;

    // Polls the joystick from the window's event loop until the tool ends.
    void startLoop();

signals:
    // The tool ended (Save, Exit, or an error); the program leaves its event loop.
    void ended();

protected:
    void reject() override;           // Escape
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();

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

    QTimer* m_loop = nullptr;
};

}  // namespace tool
