// The real machine of the joystick tool: SDL's joysticks, OpenAL Soft, Qt's message
// boxes, a monotonic clock and the program folder.
#include "joystick/tool/toolmachine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>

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
        return showMessageBox(text, title, icon, buttons, defaultNo);
    }

private:
    QElapsedTimer m_clock;
    bool m_joysticksTried = false;
    std::unique_ptr<plat::JoystickSystem> m_joysticks;
    bool m_soundTried = false;
    std::unique_ptr<plat::OpenALSound> m_sound;
};

QMessageBox::Icon boxIcon(plat::MessageIcon icon) {
    switch (icon) {
    case plat::MessageIcon::Critical: return QMessageBox::Critical;
    case plat::MessageIcon::Information: return QMessageBox::Information;
    case plat::MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

std::unique_ptr<ToolMachine> makeRealToolMachine() { return std::make_unique<RealToolMachine>(); }

plat::MessageResult showMessageBox(const QString& text, const QString& title, plat::MessageIcon icon,
                                   plat::MessageButtons buttons, bool defaultNo) {
    const QString shownTitle = title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
    QMessageBox box(boxIcon(icon), shownTitle, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setAccessibleName(shownTitle);
    box.setAccessibleDescription(text);
    if (buttons == plat::MessageButtons::YesNo) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        box.setDefaultButton(defaultNo ? no : yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? plat::MessageResult::Yes : plat::MessageResult::No;
    }
    box.addButton(QMessageBox::Ok);
    box.exec();
    return plat::MessageResult::Ok;
}

}  // namespace tool
