// Start-up, the polling loop's pass, the buttons and the menu items, Save and Exit.
#include "joystick/tool/setup.h"

#include "joystick/mapfile.h"
#include "joystick/tool/assignments.h"
#include "joystick/tool/captions.h"

#include <filesystem>

namespace tool {
namespace {

const char* const kWelcome =
    "Welcome to the Clatterbox joystick configuration. Use your up or down arrow to cycle through the "
    "options in the listbox, and press a button or direction on your game controller to map that "
    "function. You may press enter on a function to clear the button that is mapped to it. For "
    "joysticks (not game pads), it is recommended that you execute the test option to ensure that it "
    "is calibrated properly. If you do not do this, then the utility will think you are assigning "
    "cardinal directions to game functions. Tab to yes and press enter now to execute the test option.";

}  // namespace

JoystickSetup::JoystickSetup(ToolMachine& machine, ToolWindow& window) : m_machine(machine), m_window(window) {}

JoystickSetup::~JoystickSetup() {
    // The tones belong to the sound device, which outlives the tool.
    stopTones();
}

bool JoystickSetup::formLoad() {
    blnShowConflicts = true;
    blnAutoScroll = false;
    m_window.setMenuItem(MenuItem::Remap, TOOL_MENU_REMAP_YES, true);
    m_window.setMenuItem(MenuItem::Scroll, TOOL_MENU_SCROLL_START, false);
    m_window.showWindow();
    // The list holds its functions and their saved mapping from the start, so that a screen
    // reader finds them even when a start-up error (no joystick attached) ends the tool.
    // A file that cannot be read still fails at its own place below.
    fillList();
    const bool mappingRead = readMapping();
    m_window.focusList();

    m_joysticks = m_machine.joysticks();
    if (!m_joysticks) return failStart("DirectX error");
    if (m_joysticks->count() < 1) return failStart("Error. No joystick attached.");
    objJoystick = m_joysticks->open(0);
    if (!objJoystick) return failStart("DirectX error");
    // The joystick's changes come through the joystick system's pump (pollJoystick).
    objJoystick->setDeadZone(plat::JoyAxis::X, 1000);
    objJoystick->setDeadZone(plat::JoyAxis::Y, 1000);
    objJoystick->setSaturation(plat::JoyAxis::X, 9500);
    objJoystick->setSaturation(plat::JoyAxis::Y, 9500);
    setJoystickRange();
    if (objJoystick->acquire() != plat::InputResult::Ok) return failStart("Joystick acquisition error");
    if (!loadTones()) return failStart("DirectSound error");

    if (!mappingRead) return failStart("Joystick data error");

    const bool testNow = message(kWelcome, plat::MessageIcon::None, plat::MessageButtons::YesNo, true) ==
                         plat::MessageResult::Yes;
    objJoystick->poll();
    m_joysticks->pumpEvents();
    DirectXEvent8_DXCallback();
    if (testNow && !m_ended) cmdTestClick();
    return !m_ended;
}

void JoystickSetup::fillList() {
    std::vector<std::string> lines;
    for (const char* label : kFunctionLabels) lines.push_back(std::string(label).append(kLabelSeparator) + kNotDefined);
    m_window.setLines(lines);
    m_window.selectLine(0);
}

// Reads joystick.dat into the list, if there is one; false when it cannot be read whole.
bool JoystickSetup::readMapping() {
    const std::string path = plat::joinPath(m_machine.programFolder(), joymap::kFileName);
    if (!fileExists(path)) return true;
    // The tool shows what the file holds even where the game would refuse it (a number
    // above 18, an input on two lines); only a file it cannot read fourteen numbers from fails.
    const joymap::ReadResult file = joymap::readMapFile(path);
    if (file.count < joymap::kFunctionCount) return false;
    for (int line = 0; line < joymap::kFunctionCount; ++line)
        if (const auto text = textForValue(file.values[line])) setAssignment(line, *text);
    return true;
}

void JoystickSetup::pollJoystick() {
    if (m_ended || m_asking || !objJoystick) return;
    objJoystick->poll();
    if (m_joysticks->pumpEvents()) DirectXEvent8_DXCallback();
}

std::string JoystickSetup::assignmentOf(int line) const {
    if (line < 0 || line >= m_window.lineCount()) return {};
    const std::string text = m_window.lineText(line);
    const size_t separator = text.find(kLabelSeparator);
    return separator == std::string::npos ? std::string() : text.substr(separator + kLabelSeparator.size());
}

void JoystickSetup::setAssignment(int line, const std::string& text) {
    if (line < 0 || line >= int(kFunctionLabels.size()) || line >= m_window.lineCount()) return;
    m_window.setLineText(line, std::string(kFunctionLabels[line]).append(kLabelSeparator) + text);
}

void JoystickSetup::cmdClearClick() { setAssignment(m_window.selectedLine(), kNotDefined); }

void JoystickSetup::cmdDefaultClick() {
    const joymap::Mapping defaults = joymap::defaultMapping();
    for (int line = 0; line < joymap::kFunctionCount; ++line) setAssignment(line, inputText(defaults[line]));
    m_window.focusList();
}

void JoystickSetup::cmdSaveClick() {
    stopTones();
    joymap::Mapping values{};
    for (int line = 0; line < joymap::kFunctionCount; ++line)
        values[line] = static_cast<int16_t>(valueForText(assignmentOf(line)));
    const std::string path = plat::joinPath(m_machine.programFolder(), joymap::kFileName);
    if (!joymap::writeMapFile(path, values)) {
        // Nothing is lost: the window stays open, so the player can try again or exit.
        message("The joystick settings could not be saved to " + path, plat::MessageIcon::Critical);
        return;
    }
    message("Joystick settings saved");
    endProgram();
}

void JoystickSetup::cmdExitClick() {
    stopTones();
    message("Your joystick settings were not saved");
    endProgram();
}

void JoystickSetup::windowClosed() {
    if (!m_ended) cmdExitClick();
}

void JoystickSetup::mnuRemapClick() {
    blnShowConflicts = !blnShowConflicts;
    m_window.setMenuItem(MenuItem::Remap, blnShowConflicts ? TOOL_MENU_REMAP_YES : TOOL_MENU_REMAP_NO,
                         blnShowConflicts);
}

void JoystickSetup::mnuScrollClick() {
    blnAutoScroll = !blnAutoScroll;
    m_window.setMenuItem(MenuItem::Scroll, blnAutoScroll ? TOOL_MENU_SCROLL_YES : TOOL_MENU_SCROLL_NO,
                         blnAutoScroll);
}

bool JoystickSetup::fileExists(const std::string& path) {
    // The path is UTF-8 on every system; a path made from char8_t reads it so on Windows too.
    const std::u8string utf8(path.begin(), path.end());
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::path(utf8), error));
}

plat::MessageResult JoystickSetup::message(const std::string& text, plat::MessageIcon icon,
                                           plat::MessageButtons buttons, bool defaultNo, const std::string& title) {
    m_asking = true;
    const plat::MessageResult result = m_machine.messageBox(text, title, icon, buttons, defaultNo);
    m_asking = false;
    return result;
}

bool JoystickSetup::failStart(const std::string& text) {
    message(text, plat::MessageIcon::Critical);
    endProgram(1);
    return false;
}

void JoystickSetup::endProgram(int code) {
    if (m_ended) return;
    m_ended = true;
    m_exitCode = code;
    stopTones();
    m_window.toolEnded(code);
}

}  // namespace tool
