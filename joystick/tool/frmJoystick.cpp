// The window: its controls and menu, start-up, the polling loop, the buttons and the menu items.
#include "joystick/tool/frmJoystick.h"

#include "joystick/mapfile.h"
#include "joystick/tool/assignments.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace tool {
namespace {

// How often the loop looks at the joystick, in milliseconds.
constexpr int kPollIntervalMs = 5;

// Shown once at start-up as a Yes/No box with No as the default, so Enter declines; Yes starts the
// calibration test straight away.
const char* const kWelcome =
    "Welcome to the Clatterbox joystick configuration. Use your up or down arrow to cycle through the "
    "options in the listbox, and press a button or direction on your game controller to map that "
    "function. You may press enter on a function to clear the button that is mapped to it. For "
    "joysticks (not game pads), it is recommended that you execute the test option to ensure that it "
    "is calibrated properly. If you do not do this, then the utility will think you are assigning "
    "cardinal directions to game functions. Tab to yes and press enter now to execute the test option.";

// The caption keeps its & for the Alt key, while the accessible name is the plain word a screen
// reader speaks; the window parent owns and deletes the button.
QPushButton* makeButton(const char* caption, const char* accessibleName, const char* description,
                        QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setAccessibleName(QString::fromLatin1(accessibleName));
    button->setAccessibleDescription(QString::fromLatin1(description));
    return button;
}

}  // namespace

// Only the controls are made here; the joystick, the tones and joystick.dat come in formLoad,
// which must run before startLoop.
frmJoystick::frmJoystick(ToolMachine& machine, QWidget* parent) : QDialog(parent), m_machine(machine) {
    buildControls();
}

frmJoystick::~frmJoystick() {
    // The tones belong to the sound device, which outlives the window.
    stopTones();
}

// Builds the menu, list, buttons, layout and tab order, and creates the polling timer without
// starting it.
void frmJoystick::buildControls() {
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    setAccessibleName(QString::fromLatin1(kWindowTitle));

    mnuBar = new QMenuBar(this);
    mnuBar->setAccessibleName(QStringLiteral("Menu"));
    mnuOptions = mnuBar->addMenu(QStringLiteral("&Options"));
    mnuOptions->setAccessibleName(QStringLiteral("Options"));
    // Starts checked with the Yes text to match blnShowConflicts being true; mnuRemapClick keeps
    // flag, check mark and text in step.
    mnuRemap = mnuOptions->addAction(QStringLiteral("&Display Mapping Conflicts? Yes"));
    mnuRemap->setCheckable(true);
    mnuRemap->setChecked(true);
    // Starts unchecked with the "no" text to match blnAutoScroll being false.
    mnuScroll = mnuOptions->addAction(QStringLiteral("&Automatically Scroll? no"));
    mnuScroll->setCheckable(true);
    mnuScroll->setChecked(false);
    connect(mnuRemap, &QAction::triggered, this, [this] { mnuRemapClick(); });
    connect(mnuScroll, &QAction::triggered, this, [this] { mnuScrollClick(); });

    lstButtons = new QListWidget(this);
    lstButtons->setAccessibleName(QStringLiteral("Joystick functions"));
    lstButtons->setAccessibleDescription(
        QStringLiteral("Select a function, then press a button or push the stick on your game controller to "
                       "assign it. Enter clears the selected function."));
    lstButtons->setSelectionMode(QAbstractItemView::SingleSelection);

    cmdClear = makeButton("&Clear", "Clear", "Clears the selected function", this);
    cmdDefault = makeButton("&Defaults", "Defaults", "Fills in the default buttons and directions", this);
    cmdTest = makeButton("&Test", "Test", "Starts or stops the calibration test", this);
    cmdSave = makeButton("&Save", "Save", "Saves the settings and closes", this);
    cmdExit = makeButton("E&xit", "Exit", "Closes without saving", this);
    // As the default button, Enter on the list presses Clear, which is how the welcome text's
    // "press enter to clear" works.
    cmdClear->setDefault(true);
    connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClearClick(); });
    connect(cmdDefault, &QPushButton::clicked, this, [this] { cmdDefaultClick(); });
    connect(cmdTest, &QPushButton::clicked, this, [this] { cmdTestClick(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSaveClick(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExitClick(); });

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {cmdClear, cmdDefault, cmdTest, cmdSave, cmdExit}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(mnuBar);
    layout->addWidget(lstButtons);
    layout->addLayout(buttons);

    // The list comes first so focus starts on the functions, then the buttons in their screen
    // order.
    setTabOrder(lstButtons, cmdClear);
    setTabOrder(cmdClear, cmdDefault);
    setTabOrder(cmdDefault, cmdTest);
    setTabOrder(cmdTest, cmdSave);
    setTabOrder(cmdSave, cmdExit);
    resize(480, 360);

    // Started only by startLoop; each timeout runs one pollJoystick pass.
    m_loop = new QTimer(this);
    m_loop->setInterval(kPollIntervalMs);
    connect(m_loop, &QTimer::timeout, this, [this] { pollJoystick(); });
}

// Each device failure goes through failStart, which ends the tool and returns false. The mapping's
// read result is held back and reported only once the joystick and tones are ready.
bool frmJoystick::formLoad() {
    blnShowConflicts = true;
    blnAutoScroll = false;
    show();
    // The list holds its functions and their saved mapping from the start, so that a screen
    // reader finds them even when a start-up error (no joystick attached) ends the tool.
    // A file that cannot be read still fails at its own place below.
    fillList();
    const bool mappingRead = readMapping();
    lstButtons->setFocus();

    m_joysticks = m_machine.joysticks();
    if (!m_joysticks) return failStart(QStringLiteral("DirectX error"));
    if (m_joysticks->count() < 1) return failStart(QStringLiteral("Error. No joystick attached."));
    // Only the first attached controller is used.
    objJoystick = m_joysticks->open(0);
    if (!objJoystick) return failStart(QStringLiteral("DirectX error"));
    // The joystick's changes come through the joystick system's pump (pollJoystick).
    objJoystick->setDeadZone(plat::JoyAxis::X, 1000);
    objJoystick->setDeadZone(plat::JoyAxis::Y, 1000);
    objJoystick->setSaturation(plat::JoyAxis::X, 9500);
    objJoystick->setSaturation(plat::JoyAxis::Y, 9500);
    setJoystickRange();
    // Reads need an acquired device; later, a lost acquisition is retried by the handler instead
    // of ending the tool.
    if (objJoystick->acquire() != plat::InputResult::Ok)
        return failStart(QStringLiteral("Joystick acquisition error"));
    if (!loadTones()) return failStart(QStringLiteral("DirectSound error"));

    if (!mappingRead) return failStart(QStringLiteral("Joystick data error"));

    // The last argument makes No the default answer.
    const bool testNow = message(QString::fromLatin1(kWelcome), plat::MessageIcon::None,
                                 plat::MessageButtons::YesNo, true) == plat::MessageResult::Yes;
    // One poll, pump and handler pass fill udtJoyState with a current reading before the test
    // starts or the loop begins.
    objJoystick->poll();
    m_joysticks->pumpEvents();
    DirectXEvent8_DXCallback();
    // The handler can end the tool on a read failure, so the test only starts if it is still
    // running.
    if (testNow && !m_ended) cmdTestClick();
    return !m_ended;
}

// Every line starts as "label: not defined", and row 0 is selected so the first press maps "Move
// up".
void frmJoystick::fillList() {
    lstButtons->clear();
    for (const char* label : kFunctionLabels)
        lstButtons->addItem(QString::fromLatin1(label) + QLatin1String(kLabelSeparator) +
                            QLatin1String(kNotDefined));
    lstButtons->setCurrentRow(0);
}

// Reads joystick.dat into the list, if there is one; false when it cannot be read whole.
bool frmJoystick::readMapping() {
    const std::string path = plat::joinPath(m_machine.programFolder(), joymap::kFileName);
    // No file is not an error: every line stays "not defined".
    if (!fileExists(path)) return true;
    // The tool shows what the file holds even where the game would refuse it (a number
    // above 18, an input on two lines); only a file it cannot read fourteen numbers from fails.
    const joymap::ReadResult file = joymap::readMapFile(path);
    // Only a short read fails; a file with fourteen numbers loads even when its status is Repeated
    // or OutOfRange.
    if (file.count < joymap::kFunctionCount) return false;
    for (int line = 0; line < joymap::kFunctionCount; ++line)
        if (const auto text = textForValue(file.values[line])) setAssignment(line, *text);
    return true;
}

void frmJoystick::startLoop() {
    // After the tool has ended this does nothing, so the loop cannot restart.
    if (!m_ended) m_loop->start();
}

void frmJoystick::pollJoystick() {
    // The timer keeps firing inside a message box's own event loop, so m_asking keeps the handler
    // from running under an open box.
    if (m_ended || m_asking || !objJoystick) return;
    objJoystick->poll();
    if (m_joysticks->pumpEvents()) DirectXEvent8_DXCallback();
}

// Takes what follows the first ": ", two characters long; "Pause Game: Button 10" gives "Button
// 10". A missing row or separator gives empty text.
QString frmJoystick::assignmentOf(int line) const {
    const QListWidgetItem* item = lstButtons->item(line);
    if (!item) return {};
    const QString text = item->text();
    const qsizetype separator = text.indexOf(QLatin1String(kLabelSeparator));
    return separator < 0 ? QString() : text.mid(separator + 2);
}

void frmJoystick::setAssignment(int line, const QString& text) {
    QListWidgetItem* item = lstButtons->item(line);
    // currentRow is -1 with no selection, so Clear then changes nothing.
    if (!item || line < 0 || line >= int(kFunctionLabels.size())) return;
    item->setText(QString::fromLatin1(kFunctionLabels[line]) + QLatin1String(kLabelSeparator) + text);
}

void frmJoystick::cmdClearClick() {
    setAssignment(lstButtons->currentRow(), QString::fromLatin1(kNotDefined));
}

void frmJoystick::cmdDefaultClick() {
    const joymap::Mapping defaults = joymap::defaultMapping();
    // Turns each default number into its list text, for example 15 into "Up" and 0 into "Button
    // 1".
    for (int line = 0; line < joymap::kFunctionCount; ++line) setAssignment(line, inputText(defaults[line]));
    lstButtons->setFocus();
}

void frmJoystick::cmdSaveClick() {
    // The tones stop before the message box so they do not keep playing under it.
    stopTones();
    joymap::Mapping values{};
    // "not defined" saves as -1 and "Button 3" as 2, in the file's line order.
    for (int line = 0; line < joymap::kFunctionCount; ++line)
        values[line] = static_cast<int16_t>(valueForText(assignmentOf(line)));
    const std::string path = plat::joinPath(m_machine.programFolder(), joymap::kFileName);
    if (!joymap::writeMapFile(path, values)) {
        // Nothing is lost: the window stays open, so the player can try again or exit.
        message(QStringLiteral("The joystick settings could not be saved to %1").arg(QString::fromStdString(path)),
                plat::MessageIcon::Critical);
        return;
    }
    message(QStringLiteral("Joystick settings saved"));
    // A successful save ends the tool with exit code 0.
    endProgram();
}

void frmJoystick::cmdExitClick() {
    stopTones();
    // Exit, Escape and closing the window all end here with code 0 and no file written.
    message(QStringLiteral("Your joystick settings were not saved"));
    endProgram();
}

void frmJoystick::mnuRemapClick() {
    blnShowConflicts = !blnShowConflicts;
    mnuRemap->setChecked(blnShowConflicts);
    mnuRemap->setText(blnShowConflicts ? QStringLiteral("&Display Mapping Conflicts? Yes")
                                       : QStringLiteral("&Display Mapping Conflicts? No"));
}

void frmJoystick::mnuScrollClick() {
    blnAutoScroll = !blnAutoScroll;
    mnuScroll->setChecked(blnAutoScroll);
    mnuScroll->setText(blnAutoScroll ? QStringLiteral("&Automatically scroll? yes")
                                     : QStringLiteral("&Automatically scroll? no"));
}

bool frmJoystick::fileExists(const std::string& path) {
    std::error_code error;
    // symlink_status checks the link itself, so a link whose target is gone still counts as a
    // file; the error_code form returns false instead of throwing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

void frmJoystick::reject() {
    // Escape would otherwise just close the dialog; here it takes the Exit path, and does nothing
    // once the tool has ended.
    if (!m_ended) cmdExitClick();
}

// Closing the window any other way ends the tool as Exit does: nothing is saved.
void frmJoystick::closeEvent(QCloseEvent* event) {
    // Only a close that comes after endProgram is let through.
    if (m_ended) {
        event->accept();
        return;
    }
    // The close is refused so that Exit's message and endProgram decide when the window goes.
    event->ignore();
    cmdExitClick();
}

plat::MessageResult frmJoystick::message(const QString& text, plat::MessageIcon icon,
                                         plat::MessageButtons buttons, bool defaultNo, const QString& title) {
    // While this flag is set, pollJoystick and the handler skip their work, so a press made while
    // a box is open is never mapped.
    m_asking = true;
    const plat::MessageResult result = m_machine.messageBox(text, title, icon, buttons, defaultNo);
    m_asking = false;
    return result;
}

// Start-up failures end the tool with exit code 1.
bool frmJoystick::failStart(const QString& text) {
    message(text, plat::MessageIcon::Critical);
    endProgram(1);
    return false;
}

void frmJoystick::endProgram(int code) {
    // Later calls do nothing, so a close or Escape after Save cannot end the tool a second time.
    if (m_ended) return;
    m_ended = true;
    m_exitCode = code;
    // The loop stops before the tones and the window so no handler pass runs while things shut
    // down; ended is emitted last.
    m_loop->stop();
    stopTones();
    hide();
    emit ended();
}

}  // namespace tool
