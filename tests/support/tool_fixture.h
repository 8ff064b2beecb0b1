// The joystick tool on the offscreen Qt platform with SDL's virtual joystick, OpenAL's
// loopback device, a clock the test moves and message boxes answered from a script.
#pragma once

#include "joystick/tool/qt/frmJoystick.h"
#include "joystick/tool/toolmachine.h"
#include "support/real_support.h"
#include "support/tool_messages.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <QString>

#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Test messages show Qt's strings as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace tooltest {

class TestMachine final : public tool::ToolMachine, public MessageScript {
public:
    plat::JoystickSystem* joysticks() override { return m_joysticks; }
    plat::SoundDevice* sound() override { return soundAvailable ? loopback.get() : nullptr; }
    int64_t nowMs() override { return clock; }
    std::string programFolder() override { return folder; }
    // As on the real machine: the player's "sounds" folder first, then the program folder.
    std::vector<std::string> recordingFolders() override { return {folder + "/sounds", folder}; }
    plat::MessageResult messageBox(const std::string& text, const std::string& title, plat::MessageIcon icon,
                                   plat::MessageButtons buttons, bool defaultNo) override {
        return answer({text, title, icon, buttons, defaultNo});
    }

    void useJoysticks(plat::JoystickSystem* joysticks) { m_joysticks = joysticks; }

    std::unique_ptr<plat::OpenALSound> loopback;
    bool soundAvailable = true;
    int64_t clock = 0;
    std::string folder;

private:
    plat::JoystickSystem* m_joysticks = nullptr;
};

// A stick position in the joystick's 0..10000 range, as the tool reads it after its dead
// zone and saturation: the raw value that reads exactly as `scaled`.
int16_t rawAxisFor(int32_t scaled);

// A looping-friendly sine of whole cycles, written as a wave file.
void writeToneFile(const std::string& folder, const std::string& name, double hz, double seconds);

inline constexpr double kToneHz = 441.0;   // tone1 of the test folder, at 22050 samples per second
inline constexpr double kBeepHz = 1764.0;  // tone2

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window and runs its start-up, answering the welcome question.
    bool start(plat::MessageResult welcome = plat::MessageResult::No);
    void writeMapFile(const std::string& contents);
    std::optional<std::string> readMapFile() const;

    // The virtual joystick: each change is followed by one pass of the tool's loop, then
    // the clock moves past the tool's rest after an input.
    void setButton(int button, bool down);     // button 1..32
    void press(int button);                    // down, then up
    void moveStick(int32_t x, int32_t y);      // in the 0..10000 range
    void pass();

    // The tool's logic behind the window.
    tool::JoystickSetup& logic() const { return form->logic; }
    // The list's assignment texts, line by line.
    std::string line(int index) const { return logic().assignmentOf(index); }
    void select(int index);

    realtest::TempFolder m_folder;
    TestMachine machine;
    std::unique_ptr<plat::JoystickSystem> m_joysticks;
    SDL_Joystick* m_device = nullptr;
    int m_deviceIndex = -1;
    std::unique_ptr<tool::frmJoystick> form;
};

}  // namespace tooltest
