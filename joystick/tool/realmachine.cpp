// The real machine of the joystick tool: SDL's joysticks, OpenAL Soft, Qt's message
// boxes, a monotonic clock and the program folder.
#include "joystick/tool/toolmachine.h"

#include "platform/message/qt_message_box.h"

#include <QApplication>
#include <QElapsedTimer>

namespace tool {
namespace {

class RealToolMachine final : public ToolMachine {
public:
    RealToolMachine() { m_clock.start(); }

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

    int64_t nowMs() override { return m_clock.elapsed(); }
    std::string programFolder() override { return plat::programFolderPath(); }
    std::vector<std::string> recordingFolders() override { return plat::recordingFolders(); }

    plat::MessageResult messageBox(const QString& text, const QString& title, plat::MessageIcon icon,
                                   plat::MessageButtons buttons, bool defaultNo) override {
        return plat::showQtMessageBox(text, title, icon, buttons, defaultNo, QApplication::activeWindow());
    }

private:
    QElapsedTimer m_clock;
    bool m_joysticksTried = false;
    std::unique_ptr<plat::JoystickSystem> m_joysticks;
    bool m_soundTried = false;
    std::unique_ptr<plat::OpenALSound> m_sound;
};

}  // namespace

std::unique_ptr<ToolMachine> makeRealToolMachine() { return std::make_unique<RealToolMachine>(); }

}  // namespace tool
