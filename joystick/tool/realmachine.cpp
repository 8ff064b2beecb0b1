// The real machine of the joystick tool: SDL's joysticks, OpenAL Soft, the window
// toolkit's message boxes, a monotonic clock and the program folder.
#include "joystick/tool/toolmachine.h"

#include <chrono>

namespace tool {
namespace {

// Each subsystem is opened on its first request and only once. The tried flag is set before
// opening, so a failed open stays null and is never retried.
class RealToolMachine final : public ToolMachine {
public:
    plat::JoystickSystem* joysticks() override {
        if (!m_joysticksTried) {
            m_joysticksTried = true;
            m_joysticks = plat::openJoystickSystem();
        }
        return m_joysticks.get();
    }

    plat::SoundDevice* sound() override {
        if (!m_soundTried) {
            m_soundTried = true;
            m_sound = plat::openOpenALSound();
        }
        return m_sound.get();
    }

    // The steady clock is used so that a change of the system clock does not move the count. The
    // count runs from construction, for example 1500 a second and a half after
    // makeRealToolMachine.
    int64_t nowMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    }
    std::string programFolder() override { return plat::programFolderPath(); }
    std::vector<std::string> recordingFolders() override { return plat::recordingFolders(); }

    plat::MessageResult messageBox(const std::string& text, const std::string& title, plat::MessageIcon icon,
                                   plat::MessageButtons buttons, bool defaultNo) override {
        return showToolMessage(text, title, icon, buttons, defaultNo);
    }

private:
    // This is set when the machine is constructed, and nowMs counts from it.
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    bool m_joysticksTried = false;
    std::unique_ptr<plat::JoystickSystem> m_joysticks;
    bool m_soundTried = false;
    std::unique_ptr<plat::OpenALSound> m_sound;
};

}  // namespace

// The caller owns the machine, and it must outlive the window and logic that hold references to
// it.
std::unique_ptr<ToolMachine> makeRealToolMachine() { return std::make_unique<RealToolMachine>(); }

}  // namespace tool
