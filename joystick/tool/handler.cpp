// The joystick handler: the first active button or direction goes to the selected line,
// with a question when another line holds it already; otherwise the calibration step.
#include "joystick/tool/setup.h"

#include "joystick/mapfile.h"
#include "joystick/tool/assignments.h"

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

std::string quoted(int line) { return std::string("\"") + kFunctionLabels[line] + "\""; }

}  // namespace

void JoystickSetup::setJoystickRange() {
    // A device that refuses the range keeps its own; the tool works on either.
    objJoystick->setRange(0, 10000);
}

void JoystickSetup::DirectXEvent8_DXCallback() {
    if (m_ended || m_asking || !objJoystick) return;
    if (sngIgnoreUntil > double(m_machine.nowMs())) return;

    const plat::InputResult read = objJoystick->readState(udtJoyState);
    if (read == plat::InputResult::InputLost || read == plat::InputResult::NotAcquired) {
        objJoystick->acquire();
        return;
    }
    if (read != plat::InputResult::Ok) {
        message(std::string(kReadFailure) + " : " + std::to_string(kReadFailureNumber), plat::MessageIcon::None,
                plat::MessageButtons::Ok, false, std::string());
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
bool JoystickSetup::isInputActive(int input, bool testing) const {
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

void JoystickSetup::takeInput(int input) {
    const int selected = m_window.selectedLine();
    if (selected < 0) return;
    const std::string text = inputText(input);
    int other = -1;
    for (int line = 0; line < m_window.lineCount() && other < 0; ++line)
        if (line != selected && assignmentOf(line) == text) other = line;

    if (other >= 0) {
        const bool move = !blnShowConflicts ||
                          message(conflictQuestion(input, other, selected), plat::MessageIcon::None,
                                  plat::MessageButtons::YesNo) == plat::MessageResult::Yes;
        if (!move) return;
        setAssignment(other, kNotDefined);
    }
    setAssignment(selected, text);
    scrollOn();
}

std::string JoystickSetup::conflictQuestion(int input, int otherLine, int selectedLine) const {
    const std::string other = quoted(otherLine);
    if (input < joymap::kStickUp) {
        const std::string button = std::to_string(input + 1);
        return "You have already assigned button " + button + " to " + other + ". Would you like to assign button " +
               button + " to " + quoted(selectedLine) + " instead? (You will have to remap " + other + ".)";
    }
    static const char* const kDirectionWords[] = {"up", "down", "left", "right"};
    return std::string("You have already assigned the ") + kDirectionWords[input - joymap::kStickUp] +
           " direction to " + other + ". Would you like to assign it to " + quoted(selectedLine) +
           " instead? (You will have to remap " + other + ".)";
}

void JoystickSetup::scrollOn() {
    const int selected = m_window.selectedLine();
    if (blnAutoScroll && selected < m_window.lineCount() - 1) m_window.selectLine(selected + 1);
}

}  // namespace tool
