// The joystick tool's Windows dialog driven in its own process: a joystick the test moves,
// the fake machine's sound device, a clock the test moves, message boxes answered from a
// script, and real keyboard input (SendInput) handled by the dialog's own message loop.
#pragma once

#include "joystick/tool/win/frmJoystick.h"
#include "platform/fake/fake_platform.h"
#include "support/tool_messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace wintooltest {

// One game controller whose state the test sets; the tool sees each change once.
class TestJoysticks final : public plat::JoystickSystem {
public:
    int count() override { return attached ? 1 : 0; }
    std::string name(int) override { return "test pad"; }
    std::unique_ptr<plat::Joystick> open(int index) override;
    bool pumpEvents() override {
        const bool was = changed;
        changed = false;
        return was;
    }

    bool attached = true;
    bool changed = false;
    plat::JoyState state;   // already on the tool's 0..10000 range
};

class TestMachine final : public tool::ToolMachine, public tooltest::MessageScript {
public:
    explicit TestMachine(const std::string& folder) : folder(folder), fake(folder) {}
    plat::JoystickSystem* joysticks() override { return &sticks; }
    plat::SoundDevice* sound() override { return fake.sound(); }
    int64_t nowMs() override { return clock; }
    std::string programFolder() override { return folder; }
    plat::MessageResult messageBox(const std::string& text, const std::string& title, plat::MessageIcon icon,
                                   plat::MessageButtons buttons, bool defaultNo) override {
        return answer({text, title, icon, buttons, defaultNo});
    }

    std::string folder;
    plat::fake::FakePlatform fake;
    TestJoysticks sticks;
    int64_t clock = 0;
};

class DialogTest : public ::testing::Test {
protected:
    DialogTest();
    void TearDown() override { form.reset(); }

    // Makes the dialog and runs its start-up, answering the welcome question; then the
    // dialog polls the joystick from its timer.
    bool start(plat::MessageResult welcome = plat::MessageResult::No);

    // Handles the thread's messages as the tool's loop does until `done` holds; false when
    // it did not within a few seconds.
    bool pumpUntil(const std::function<bool()>& done);
    // Presses and releases keys through the system's keyboard input, holding `held` (such as
    // VK_MENU for Alt or VK_SHIFT) around them.
    void type(std::initializer_list<WORD> keys, WORD held = 0);

    // The joystick: one change, handled by the dialog's timer, then the clock moves past
    // the tool's rest after an input.
    void setButton(int button, bool down);   // button 1..32
    void press(int button);
    void moveStick(int32_t x, int32_t y);

    // What the list box shows and selects, read from the control itself.
    std::string lineText(int line) const;
    int selectedLine() const;
    HWND focus() const { return ::GetFocus(); }
    std::optional<std::string> readMapFile() const;

    std::string m_folder;
    TestMachine machine;
    std::unique_ptr<tool::frmJoystick> form;
};

}  // namespace wintooltest
