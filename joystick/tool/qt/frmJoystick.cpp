// The Qt window: its controls and menu, the polling loop, and the list and menu as the
// tool's logic reads and changes them.
#include "joystick/tool/qt/frmJoystick.h"

#include "joystick/tool/captions.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tool {
namespace {

// How often the loop looks at the joystick, in milliseconds.
constexpr int kPollIntervalMs = 5;

QPushButton* makeButton(const char* caption, const char* accessibleName, const char* description,
                        QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setAccessibleName(QString::fromUtf8(accessibleName));
    button->setAccessibleDescription(QString::fromUtf8(description));
    return button;
}

}  // namespace

// The logic's constructor only keeps the two references, so it can take this window before
// buildControls has made any control; formLoad, which uses the list and the menu, must run after
// construction.
frmJoystick::frmJoystick(ToolMachine& machine, QWidget* parent) : QDialog(parent), logic(machine, *this) {
    buildControls();
}

// The logic member is destroyed before the QDialog base, so its tones stop before Qt deletes the
// child widgets it owns.
frmJoystick::~frmJoystick() = default;

// The menu starts with Remap checked and Scroll unchecked, the same state formLoad sets again
// through setMenuItem.
void frmJoystick::buildControls() {
    setWindowTitle(QStringLiteral(TOOL_WINDOW_TITLE));
    setAccessibleName(QStringLiteral(TOOL_WINDOW_TITLE));

    mnuBar = new QMenuBar(this);
    mnuBar->setAccessibleName(QStringLiteral("Menu"));
    mnuOptions = mnuBar->addMenu(QStringLiteral(TOOL_MENU_OPTIONS));
    mnuOptions->setAccessibleName(QStringLiteral("Options"));
    mnuRemap = mnuOptions->addAction(QStringLiteral(TOOL_MENU_REMAP_YES));
    mnuRemap->setCheckable(true);
    mnuRemap->setChecked(true);
    mnuScroll = mnuOptions->addAction(QStringLiteral(TOOL_MENU_SCROLL_START));
    mnuScroll->setCheckable(true);
    mnuScroll->setChecked(false);
    // Qt flips a checkable action's check mark on its own; the logic then sets the check and the
    // caption from its own flag, so the two stay in step.
    connect(mnuRemap, &QAction::triggered, this, [this] { logic.mnuRemapClick(); });
    connect(mnuScroll, &QAction::triggered, this, [this] { logic.mnuScrollClick(); });

    // The list lines are the only store of the assignments, so the logic reads them back through
    // lineText.
    lstButtons = new QListWidget(this);
    lstButtons->setAccessibleName(QStringLiteral(TOOL_LIST_NAME));
    lstButtons->setAccessibleDescription(
        QStringLiteral("Select a function, then press a button or push the stick on your game controller to "
                       "assign it. Enter clears the selected function."));
    lstButtons->setSelectionMode(QAbstractItemView::SingleSelection);

    cmdClear = makeButton(TOOL_CAPTION_CLEAR, "Clear", "Clears the selected function", this);
    cmdDefault = makeButton(TOOL_CAPTION_DEFAULT, "Defaults", "Fills in the default buttons and directions", this);
    cmdTest = makeButton(TOOL_CAPTION_TEST, "Test", "Starts or stops the calibration test", this);
    cmdSave = makeButton(TOOL_CAPTION_SAVE, "Save", "Saves the settings and closes", this);
    cmdExit = makeButton(TOOL_CAPTION_EXIT, "Exit", "Closes without saving", this);
    // Enter in the dialog presses Clear, which clears the selected function.
    cmdClear->setDefault(true);
    connect(cmdClear, &QPushButton::clicked, this, [this] { logic.cmdClearClick(); });
    connect(cmdDefault, &QPushButton::clicked, this, [this] { logic.cmdDefaultClick(); });
    connect(cmdTest, &QPushButton::clicked, this, [this] { logic.cmdTestClick(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { logic.cmdSaveClick(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { logic.cmdExitClick(); });

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {cmdClear, cmdDefault, cmdTest, cmdSave, cmdExit}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(mnuBar);
    layout->addWidget(lstButtons);
    layout->addLayout(buttons);

    // Tab moves from the list through the five buttons from left to right.
    setTabOrder(lstButtons, cmdClear);
    setTabOrder(cmdClear, cmdDefault);
    setTabOrder(cmdDefault, cmdTest);
    setTabOrder(cmdTest, cmdSave);
    setTabOrder(cmdSave, cmdExit);
    resize(480, 360);

    // The timer belongs to the dialog and stays stopped until startLoop, so nothing is polled
    // before formLoad has opened the joystick.
    m_loop = new QTimer(this);
    m_loop->setInterval(kPollIntervalMs);
    connect(m_loop, &QTimer::timeout, this, [this] { logic.pollJoystick(); });
}

void frmJoystick::startLoop() {
    // When formLoad ended the tool, the loop never starts.
    if (!logic.hasEnded()) m_loop->start();
}

// QDialog's own reject would hide the dialog; instead the logic decides, and the window hides only
// through toolEnded.
void frmJoystick::reject() { logic.windowClosed(); }

// Closing the window any other way ends the tool as Exit does: nothing is saved.
void frmJoystick::closeEvent(QCloseEvent* event) {
    // Once the logic has ended, the close goes ahead.
    if (logic.hasEnded()) {
        event->accept();
        return;
    }
    // The window stays open until the logic ends the tool and hides it through toolEnded.
    event->ignore();
    logic.windowClosed();
}

void frmJoystick::showWindow() { show(); }

void frmJoystick::setLines(const std::vector<std::string>& lines) {
    lstButtons->clear();
    for (const std::string& line : lines) lstButtons->addItem(QString::fromStdString(line));
}

int frmJoystick::lineCount() const { return lstButtons->count(); }

std::string frmJoystick::lineText(int line) const {
    const QListWidgetItem* item = lstButtons->item(line);
    // A line out of range gives an empty text.
    return item ? item->text().toStdString() : std::string();
}

void frmJoystick::setLineText(int line, const std::string& text) {
    // A line out of range is ignored.
    if (QListWidgetItem* item = lstButtons->item(line)) item->setText(QString::fromStdString(text));
}

// This is -1 when no row is current; setAssignment then does nothing, so Clear with no selection
// changes no line.
int frmJoystick::selectedLine() const { return lstButtons->currentRow(); }

void frmJoystick::selectLine(int line) { lstButtons->setCurrentRow(line); }

void frmJoystick::focusList() { lstButtons->setFocus(); }

void frmJoystick::setMenuItem(MenuItem item, const std::string& caption, bool checked) {
    // Every item other than Remap is taken as Scroll.
    QAction* action = item == MenuItem::Remap ? mnuRemap : mnuScroll;
    action->setChecked(checked);
    action->setText(QString::fromStdString(caption));
}

// The exit code is not used here: main reads it from logic.exitCode when ended arrives. Stopping
// the timer first keeps pollJoystick from running after the end.
void frmJoystick::toolEnded(int) {
    m_loop->stop();
    hide();
    emit ended();
}

}  // namespace tool
