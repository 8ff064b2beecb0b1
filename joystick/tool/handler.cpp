// The joystick handler: the first active button or direction goes to the selected line,
// with a question when another line holds it already; otherwise the calibration step.
#include "joystick/tool/frmJoystick.h"

#include "joystick/mapfile.h"
#include "joystick/tool/assignments.h"

#include <QListWidget>

namespace tool {
namespace {

// After an assignment or a question the handler rests this long, so one press maps once.
constexpr double kRestAfterInputMs = 100;

// Buttons 1 to 14 map; button 15 and higher never do in the tool.
constexpr int kMappableButtons = 14;

// The stick counts as pushed 20% of its travel away from the centre.
constexpr int32_t kLowEdge = 3000;
constexpr int32_t kHighEdge = 7000;

// Shown when the joystick cannot be read for any reason but a lost acquisition.
const char* const kReadFailure = "The joystick could not be read";
constexpr long kReadFailureNumber = -2147467259;   // the system's "unspecified failure"

QString quoted(int line) { return QLatin1Char('"') + QString::fromLatin1(kFunctionLabels[line]) + QLatin1Char('"'); }

}  // namespace

void frmJoystick::setJoystickRange() {
    // A device that refuses the range keeps its own; the tool works on either.
    objJoystick->setRange(0, 10000);
}

void frmJoystick::DirectXEvent8_DXCallback() {
    if (m_ended || m_asking || !objJoystick) return;
    if (sngIgnoreUntil > double(m_machine.nowMs())) return;

    const plat::InputResult read = objJoystick->readState(udtJoyState);
    if (read == plat::InputResult::InputLost || read == plat::InputResult::NotAcquired) {
        objJoystick->acquire();
        return;
    }
    if (read != plat::InputResult::Ok) {
        message(QStringLiteral("%1 : %2").arg(QString::fromLatin1(kReadFailure)).arg(kReadFailureNumber),
                plat::MessageIcon::None, plat::MessageButtons::Ok, false, QString());
        endProgram(1);
        return;
    }

    const bool testing = toneLooping();
    for (int input = 0; input <= joymap::kHighestInput; ++input) {
        if (!isInputActive(input, testing)) continue;
        takeInput(input);
        sngIgnoreUntil = double(m_machine.nowMs()) + kRestAfterInputMs;
        return;
    }
    calibrationStep();
}

// While the calibration tone plays the stick is being tested, not mapped.
bool frmJoystick::isInputActive(int input, bool testing) const {
    if (input < kMappableButtons) return udtJoyState.buttons[input] != 0;
    if (testing) return false;
    switch (input) {
    case joymap::kStickUp: return udtJoyState.y < kLowEdge;
    case joymap::kStickDown: return udtJoyState.y > kHighEdge;
    case joymap::kStickLeft: return udtJoyState.x < kLowEdge;
    case joymap::kStickRight: return udtJoyState.x > kHighEdge;
    default: return false;
    }
}

void frmJoystick::takeInput(int input) {
    const int selected = lstButtons->currentRow();
    if (selected < 0) return;
    const QString text = inputText(input);
    int other = -1;
    for (int line = 0; line < lstButtons->count() && other < 0; ++line)
        if (line != selected && assignmentOf(line) == text) other = line;

    if (other >= 0) {
        const bool move = !blnShowConflicts ||
                          message(conflictQuestion(input, other, selected), plat::MessageIcon::None,
                                  plat::MessageButtons::YesNo) == plat::MessageResult::Yes;
        if (!move) return;
        setAssignment(other, QString::fromLatin1(kNotDefined));
    }
    setAssignment(selected, text);
    scrollOn();
}

QString frmJoystick::conflictQuestion(int input, int otherLine, int selectedLine) const {
    if (input < joymap::kStickUp) {
        const QString button = QString::number(input + 1);
        return QStringLiteral("You have already assigned button %1 to %2. Would you like to assign button %1 to %3 "
                              "instead? (You will have to remap %2.)")
            .arg(button, quoted(otherLine), quoted(selectedLine));
    }
    static const char* const kDirectionWords[] = {"up", "down", "left", "right"};
    return QStringLiteral("You have already assigned the %1 direction to %2. Would you like to assign it to %3 "
                          "instead? (You will have to remap %2.)")
        .arg(QString::fromLatin1(kDirectionWords[input - joymap::kStickUp]), quoted(otherLine),
             quoted(selectedLine));
}

void frmJoystick::scrollOn() {
    const int selected = lstButtons->currentRow();
    if (blnAutoScroll && selected < lstButtons->count() - 1) lstButtons->setCurrentRow(selected + 1);
}

}  // namespace tool
