// The fixture of the Windows dialog's tests.
#include "dialog_fixture.h"

#include "joystick/mapfile.h"
#include "platform/win/wide.h"
#include "support/fake_folder.h"

#include <vector>

namespace wintooltest {
namespace {

// Configuration calls do nothing and succeed; each read copies whatever state the owning
// TestJoysticks holds at that moment, so a value the test sets later is seen on the next poll. The
// reference requires the TestJoysticks, owned by the machine, to outlive every stick it opens.
class TestStick final : public plat::Joystick {
public:
    explicit TestStick(TestJoysticks& sticks) : m_sticks(sticks) {}
    void setDeadZone(plat::JoyAxis, int32_t) override {}
    void setSaturation(plat::JoyAxis, int32_t) override {}
    plat::InputResult setRange(int32_t, int32_t) override { return plat::InputResult::Ok; }
    plat::InputResult acquire() override { return plat::InputResult::Ok; }
    void unacquire() override {}
    plat::InputResult poll() override { return plat::InputResult::Ok; }
    // Reads carry no change tracking of their own; the tool learns of a change through
    // TestJoysticks::pumpEvents, which reports and clears `changed`.
    plat::InputResult readState(plat::JoyState& state) override {
        state = m_sticks.state;
        return plat::InputResult::Ok;
    }

private:
    TestJoysticks& m_sticks;
};

// How long a test waits for the dialog to handle what it was sent. Handling takes
// milliseconds; the limit only ends a test that would otherwise hang.
constexpr DWORD kPatienceMs = 10000;

// Every dialog test gets a fresh fake folder holding two recordings, "tone1" and "tone2", written
// with 1000 and 300 as writeFakeRecording takes them.
std::string newProgramFolder() {
    const std::string folder = plat::fake::makeFakeTempFolder();
    plat::fake::writeFakeRecording(folder, "tone1", 1000);
    plat::fake::writeFakeRecording(folder, "tone2", 300);
    return folder;
}

}  // namespace

// Only index 0 opens, and only while `attached`; any other index, or a detached controller, gives
// nullptr.
std::unique_ptr<plat::Joystick> TestJoysticks::open(int index) {
    if (index != 0 || !attached) return nullptr;
    return std::make_unique<TestStick>(*this);
}

// m_folder is declared before machine, so it is filled before the machine is built from it.
DialogTest::DialogTest() : m_folder(newProgramFolder()), machine(m_folder) {}

// The welcome answer goes to the front of the script, so it answers the first box shown; answers
// already queued come after it. formLoad's result is returned only after the loop starts, so the
// form and its list still exist for the test to read when start-up fails.
bool DialogTest::start(plat::MessageResult welcome) {
    machine.answers.push_front(welcome);
    form = std::make_unique<tool::frmJoystick>(machine);
    if (!form->hwnd) {
        ADD_FAILURE() << "the dialog was not created: error " << ::GetLastError();
        return false;
    }
    const bool running = form->logic.formLoad();
    machine.clock += 1000;
    form->startLoop();
    return running;
}

// The drain goes through form->handleMessage, as the tool's loop does. The dialog's timer, which
// polls the joystick, fires only while this loop runs. The unsigned tick subtraction stays right
// across a GetTickCount wrap. The wait returns after 5 ms or sooner on new input, so the loop does
// not spin.
bool DialogTest::pumpUntil(const std::function<bool()>& done) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) form->handleMessage(message);
        if (done()) return true;
        if (::GetTickCount() - start > kPatienceMs) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// All events go in one SendInput so no other input lands between them; type({'D'}, VK_MENU) sends
// Alt down, D down, D up, Alt up, four events. The assertion checks that every built event was
// injected.
void DialogTest::type(std::initializer_list<WORD> keys, WORD held) {
    std::vector<INPUT> inputs;
    const auto key = [&](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = WORD(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (held) key(held, false);
    for (const WORD vk : keys) {
        key(vk, false);
        key(vk, true);
    }
    if (held) key(held, true);
    ASSERT_EQ(::SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
}

// Buttons are 1-based here: setButton(3, true) sets buttons[2] to 0x80 (down) and 0 for up.
// Setting `changed` and pumping until it is clear again means the dialog has polled and taken this
// state.
void DialogTest::setButton(int button, bool down) {
    machine.sticks.state.buttons[button - 1] = down ? 0x80 : 0;
    machine.sticks.changed = true;
    EXPECT_TRUE(pumpUntil([&] { return !machine.sticks.changed; })) << "the dialog did not poll the joystick";
    machine.clock += 150;
}

// Down and up each wait for their own poll, so the tool sees two separate states and never misses
// the release.
void DialogTest::press(int button) {
    setButton(button, true);
    setButton(button, false);
}

// As the tests use it, moveStick(10000, 5000) then moveStick(5000, 5000) is a push right and a
// return to the middle.
void DialogTest::moveStick(int32_t x, int32_t y) {
    machine.sticks.state.x = x;
    machine.sticks.state.y = y;
    machine.sticks.changed = true;
    EXPECT_TRUE(pumpUntil([&] { return !machine.sticks.changed; })) << "the dialog did not poll the joystick";
    machine.clock += 150;
}

// LB_GETTEXTLEN leaves out the terminator, hence the extra character; resizing to LB_GETTEXT's
// count drops it again. A missing line yields a marker string, so a failed comparison prints
// something readable.
std::string DialogTest::lineText(int line) const {
    const LRESULT length = ::SendMessageW(form->lstButtons, LB_GETTEXTLEN, WPARAM(line), 0);
    if (length == LB_ERR) return "<no line " + std::to_string(line) + ">";
    std::wstring text(size_t(length) + 1, L'\0');
    text.resize(size_t(::SendMessageW(form->lstButtons, LB_GETTEXT, WPARAM(line), LPARAM(text.data()))));
    return plat::win::fromWide(text);
}

// LB_ERR, -1, when no line is selected.
int DialogTest::selectedLine() const { return int(::SendMessageW(form->lstButtons, LB_GETCURSEL, 0, 0)); }

// Tests take an empty optional to mean the tool wrote no file.
std::optional<std::string> DialogTest::readMapFile() const {
    return plat::readWholeFile(plat::joinPath(machine.folder, joymap::kFileName));
}

}  // namespace wintooltest
