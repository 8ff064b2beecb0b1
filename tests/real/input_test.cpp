// The keyboard and joystick: the read rules on their own, SDL's virtual joystick through
// the platform and alone, and keys typed with xdotool into the real window, also under a
// German and a French keyboard layout.
#include "platform/keycodes.h"
#include "platform/real.h"
#include "platform/sdl/sdl_input.h"
#include "private_display.h"
#include "support/real_support.h"
#include "xtest_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using plat::InputResult;

// Records every sink callback the platform makes, in arrival order: key events as down/vk/shift
// triples, joystick changes and close requests as counts. Tests clear keys or take a count before
// acting, then poll saw() or the count from yieldUntil.
struct EventLog : plat::WindowEvents {
    struct Key {
        bool down;
        int vk;
        int shift;
        // The defaulted comparison matches all three fields, so a key-down of B with the shift bit
        // and one without it are different events to saw().
        bool operator==(const Key&) const = default;
    };
    // Kept in arrival order; LaidOutKeyboard::type relies on that order to return the key-down
    // codes in the order the keys were tapped.
    std::vector<Key> keys;
    int joystickChanges = 0;
    int closeRequests = 0;

    void onKeyDown(int vk, int shift) override { keys.push_back({true, vk, shift}); }
    void onKeyUp(int vk, int shift) override { keys.push_back({false, vk, shift}); }
    void onJoystickChanged() override { ++joystickChanges; }
    void onCloseRequested() override { ++closeRequests; }
    // A linear search that is true if any recorded event equals the key, however many times it
    // occurs.
    bool saw(const Key& key) const { return std::find(keys.begin(), keys.end(), key) != keys.end(); }
};

// Yields until the condition holds or a few seconds of the platform's clock have passed.
bool yieldUntil(plat::Platform& platform, const std::function<bool()>& done, int64_t limitMs = 3000) {
    // The condition is checked before each pump, so one that already holds returns true without
    // calling doEvents. With limitMs 3000 and nowMs 10000 the deadline is 13000, and the first
    // check that finds the clock past it returns false.
    const int64_t deadline = platform.nowMs() + limitMs;
    while (!done()) {
        if (platform.nowMs() > deadline) return false;
        // Each pump lets the platform deliver pending events to the sink before the condition is
        // checked again.
        platform.doEvents();
    }
    return true;
}

// ---------------------------------------------------------------- the rules alone

TEST(KeyboardRules, QuickTapReadsDownOnceAndHeldKeyStaysDown) {
    // pressKey, releaseKey and setFocus drive the keyboard directly, with no window.
    plat::KeyStateKeyboard keyboard;
    keyboard.setFocus(true);
    ASSERT_EQ(keyboard.acquire(), InputResult::Ok);
    // Indexed by DIK place codes; a nonzero entry means the key reads as down.
    std::array<uint8_t, 256> state{};

    // Pressed and released with no read in between: the press must still reach exactly one read,
    // then clear.
    keyboard.pressKey(plat::DIK_SPACE);
    keyboard.releaseKey(plat::DIK_SPACE);
    ASSERT_EQ(keyboard.readState(state), InputResult::Ok);
    EXPECT_NE(state[plat::DIK_SPACE], 0) << "a tap between two reads reads as down";
    ASSERT_EQ(keyboard.readState(state), InputResult::Ok);
    EXPECT_EQ(state[plat::DIK_SPACE], 0) << "and up in the read after";

    keyboard.pressKey(plat::DIK_LEFT);
    // A held key reads as down on every read, however many, until it is released.
    for (int read = 0; read < 3; ++read) {
        keyboard.readState(state);
        EXPECT_NE(state[plat::DIK_LEFT], 0);
    }
    keyboard.releaseKey(plat::DIK_LEFT);
    keyboard.readState(state);
    EXPECT_EQ(state[plat::DIK_LEFT], 0);
}

// Failed answers an acquire that cannot succeed; NotAcquired answers a read made while not
// acquired.
TEST(KeyboardRules, WithoutFocusTheKeyboardIsNotAcquired) {
    plat::KeyStateKeyboard keyboard;
    std::array<uint8_t, 256> state{};
    EXPECT_EQ(keyboard.acquire(), InputResult::Failed);
    EXPECT_EQ(keyboard.readState(state), InputResult::NotAcquired);

    keyboard.setFocus(true);
    EXPECT_EQ(keyboard.readState(state), InputResult::NotAcquired) << "focus alone does not acquire";
    ASSERT_EQ(keyboard.acquire(), InputResult::Ok);
    keyboard.pressKey(plat::DIK_UP);

    // Losing focus drops the acquisition at once and blocks acquiring until focus returns; the key
    // held at that moment is not carried over.
    keyboard.setFocus(false);
    EXPECT_EQ(keyboard.readState(state), InputResult::NotAcquired);
    EXPECT_EQ(keyboard.acquire(), InputResult::Failed);

    // Back in focus: acquired again, the key held before reads as up.
    keyboard.setFocus(true);
    ASSERT_EQ(keyboard.acquire(), InputResult::Ok);
    ASSERT_EQ(keyboard.readState(state), InputResult::Ok);
    EXPECT_EQ(state[plat::DIK_UP], 0);

    // unacquire alone, with focus kept, also returns reads to NotAcquired.
    keyboard.unacquire();
    EXPECT_EQ(keyboard.readState(state), InputResult::NotAcquired);
}

// Key events carry the layout's key, the state keeps the place: SDL's symbols of German
// and French keys (the character the key types, or a key's place with bit 30 set).
TEST(KeyboardRules, KeyEventsFollowTheLayoutsSymbol) {
    // symbol is the SDL keycode the layout gives the key, scancode the key's USB HID place, vk the
    // virtual key expected from both.
    struct Case {
        const char* what;
        int32_t symbol;
        uint16_t scancode;
        uint8_t vk;
    };
    // SDL's flag for keycodes that have no character and are named by their scancode, as Left at
    // scancode 80 becomes kPlaced | 80.
    constexpr int32_t kPlaced = 1 << 30;
    const Case cases[] = {
        {"US Y", 'y', 28, 'Y'},
        {"German Y, where US keyboards have Z", 'y', 29, 'Y'},
        {"German Z, where US keyboards have Y", 'z', 28, 'Z'},
        {"French A, where US keyboards have Q", 'a', 20, 'A'},
        {"French M, where US keyboards have the semicolon", 'm', 51, 'M'},
        {"French comma, where US keyboards have M", ',', 16, plat::VK_OEM_COMMA},
        {"a French digit key (SDL gives its digit)", '1', 30, '1'},
        {"German sharp s, where US keyboards have the minus: by place", 0xDF, 45, plat::VK_OEM_MINUS},
        {"a Cyrillic letter: by place, as Windows names it", 0x0444, 4, 'A'},
        {"Left", kPlaced | 80, 80, plat::VK_LEFT},
        {"Keypad 0", kPlaced | 98, 98, plat::VK_NUMPAD0},
        {"Enter", '\r', 40, plat::VK_RETURN},
        {"Escape", 27, 41, plat::VK_ESCAPE},
        {"Space", ' ', 44, plat::VK_SPACE},
        {"AltGr (a mode switch symbol) at the right Alt", kPlaced | 257, 230, plat::VK_MENU},
        {"an unknown key", 0xA7, 100, 0},
    };
    // The cases show the rule: letters, digits and the comma follow the symbol, so German 'y' at
    // scancode 29 gives 'Y'; keys without a known character fall back to their scancode, so 0xDF
    // at 45 gives VK_OEM_MINUS and 0x0444 at 4 gives 'A'; 0xA7 at scancode 100 matches neither and
    // gives 0.
    for (const Case& c : cases) EXPECT_EQ(plat::virtualKeyOf(c.symbol, c.scancode), c.vk) << c.what;

    // The keyboard answers for its places by the same rule.
    plat::KeyStateKeyboard keyboard;
    // With no layout set, the keyboard answers as a US board.
    EXPECT_EQ(keyboard.virtualKeyAt(plat::DIK_Z), 'Z') << "without a layout, as on a US keyboard";
    // The layout maps scancode 29, the US Z place, to 'y' and 28, the US Y place, to 'z'; every
    // other scancode to 0.
    keyboard.setLayout([](uint16_t scancode) -> int32_t { return scancode == 29 ? 'y' : scancode == 28 ? 'z' : 0; });
    EXPECT_EQ(keyboard.virtualKeyAt(plat::DIK_Z), 'Y');
    EXPECT_EQ(keyboard.virtualKeyAt(plat::DIK_Y), 'Z');
    // Left gets 0 from the layout and still answers VK_LEFT, so a place without a symbol falls
    // back to its scancode.
    EXPECT_EQ(keyboard.virtualKeyAt(plat::DIK_LEFT), plat::VK_LEFT);
}

// Turns a fraction of the travel into a raw SDL axis value: the negative side scales by 32768 and
// the positive by 32767, so -1.0 gives -32768 and 1.0 gives 32767, both ends of Sint16.
// std::lround rounds halves away from zero, so 0.5 gives 16383.5, then 16384.
int32_t rawAt(double travel) { return static_cast<int32_t>(std::lround(travel * (travel < 0 ? 32768 : 32767))); }

TEST(JoystickRules, AxisScalingAppliesDeadZoneSaturationAndRange) {
    struct Case {
        double travel;        // part of the way from the centre to an end
        int32_t minimum, maximum;
        int32_t expected;
    };
    // Travel inside the dead zone maps to the centre, beyond saturation to the end, and in between
    // linearly. For 0.5 in 0..10000: (50 - 10) / (95 - 10) = 0.4706 of the half range 5000 is
    // 2353, plus the centre 5000 gives 7353; -0.5 gives 5000 - 2353 = 2647; 0.25 gives 15 / 85 of
    // 5000 = 882, so 5882; in -100..100, 0.5 gives 0 + 47.06, so 47.
    const Case cases[] = {
        {0.0, 0, 10000, 5000},
        {0.09, 0, 10000, 5000},     // inside the 10% dead zone: centre
        {-0.0999, 0, 10000, 5000},
        {1.0, 0, 10000, 10000},
        {-1.0, 0, 10000, 0},
        {0.96, 0, 10000, 10000},    // beyond 95% saturation: the end
        {-0.951, 0, 10000, 0},
        {0.5, 0, 10000, 7353},      // (50 - 10) / (95 - 10) of the way out
        {-0.5, 0, 10000, 2647},
        {0.25, 0, 10000, 5882},
        {0.5, -100, 100, 47},
        {-1.0, -100, 100, -100},
    };
    // A dead zone of 1000 and a saturation of 9500 out of 10000, the 10% and 95% the cases name.
    const plat::AxisProperties properties{1000, 9500};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "travel " << c.travel << " in " << c.minimum << ".." << c.maximum);
        // After the loop, empty properties leave no dead zone, so 0.5 maps to 5000 + 2500 = 7500.
        EXPECT_EQ(plat::scaleAxis(rawAt(c.travel), properties, c.minimum, c.maximum), c.expected);
    }
    // Without properties the whole travel maps linearly onto the range.
    EXPECT_EQ(plat::scaleAxis(rawAt(0.5), {}, 0, 10000), 7500);
}

// ---------------------------------------------------------------- SDL's virtual joystick

class VirtualJoystick : public ::testing::Test {
protected:
    // Attaches a virtual controller with 2 axes, 32 buttons and no hats, then opens it through SDL
    // directly: setting a virtual axis or button needs this SDL handle, apart from the platform's
    // joystick. The sink is set before anything moves, so no change notification is missed.
    void SetUp() override {
        m_platform = plat::makeRealPlatform();
        m_platform->setEventSink(&m_log);
        m_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 32, 0);
        ASSERT_GE(m_index, 0) << SDL_GetError();
        m_device = SDL_JoystickOpen(m_index);
        ASSERT_TRUE(m_device) << SDL_GetError();
    }

    // The SDL handle is closed before the device is detached. The unplug test closes and detaches
    // the device itself and clears m_device and m_attached, so neither step runs twice.
    void TearDown() override {
        if (m_device) SDL_JoystickClose(m_device);
        if (m_attached) SDL_JoystickDetachVirtual(m_index);
    }

    // Moves the virtual stick and waits for the platform's change notification.
    bool moveAndWait(const std::function<void()>& move) {
        // The count is taken before moving, so only a notification from this move or later ends
        // the wait.
        const int before = m_log.joystickChanges;
        move();
        return yieldUntil(*m_platform, [&] { return m_log.joystickChanges > before; });
    }

    std::unique_ptr<plat::Platform> m_platform;
    EventLog m_log;
    int m_index = -1;
    SDL_Joystick* m_device = nullptr;
    // True from the start because SetUp attaches; only the unplug test clears it.
    bool m_attached = true;
};

// Dead zone, saturation and range are set before acquiring; the cases expect the same numbers the
// scaling rules give, 7353 and 2647 for half travel, 10000 for 0.97 past saturation.
TEST_F(VirtualJoystick, ReadsAxesAndButtonsAsTheGameSetsThemUp) {
    ASSERT_GE(m_platform->joystickCount(), 1);
    auto joystick = m_platform->openJoystick(m_index);
    ASSERT_TRUE(joystick);
    for (auto axis : {plat::JoyAxis::X, plat::JoyAxis::Y}) {
        joystick->setDeadZone(axis, 1000);
        joystick->setSaturation(axis, 9500);
    }
    ASSERT_EQ(joystick->setRange(0, 10000), InputResult::Ok);
    ASSERT_EQ(joystick->acquire(), InputResult::Ok);
    ASSERT_EQ(joystick->poll(), InputResult::Ok);

    struct Case {
        double x, y;
        int32_t expectedX, expectedY;
    };
    const Case cases[] = {
        {0.05, -0.08, 5000, 5000},   // resting near the centre
        {-1.0, -1.0, 0, 0},          // fully up-left
        {1.0, 0.97, 10000, 10000},
        {0.5, -0.5, 7353, 2647},
        {0.0, 0.0, 5000, 5000},
    };
    // Each case waits for the notification before reading, so the read sees the new axis values
    // rather than the previous case's.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick at " << c.x << ", " << c.y);
        ASSERT_TRUE(moveAndWait([&] {
            SDL_JoystickSetVirtualAxis(m_device, 0, static_cast<Sint16>(rawAt(c.x)));
            SDL_JoystickSetVirtualAxis(m_device, 1, static_cast<Sint16>(rawAt(c.y)));
        })) << "no change notification";
        plat::JoyState state;
        ASSERT_EQ(joystick->readState(state), InputResult::Ok);
        EXPECT_EQ(state.x, c.expectedX);
        EXPECT_EQ(state.y, c.expectedY);
    }

    ASSERT_TRUE(moveAndWait([&] {
        // SDL numbers buttons from 0; the failure message below names them from 1.
        for (int button : {0, 14, 31}) SDL_JoystickSetVirtualButton(m_device, button, SDL_PRESSED);
    }));
    plat::JoyState state;
    ASSERT_EQ(joystick->readState(state), InputResult::Ok);
    // Exactly the three pressed buttons read as down among all 32.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(state.buttons[i] != 0, i == 0 || i == 14 || i == 31) << "button " << i + 1;
}

// An unacquired joystick refuses reads and polls and sends no change notification; with no event
// to wait for, 20 pumps give one the chance to arrive.
TEST_F(VirtualJoystick, OnlyAnAcquiredJoystickNotifiesAndReads) {
    auto joystick = m_platform->openJoystick(m_index);
    ASSERT_TRUE(joystick);
    plat::JoyState state;
    EXPECT_EQ(joystick->readState(state), InputResult::NotAcquired);
    EXPECT_EQ(joystick->poll(), InputResult::NotAcquired);

    SDL_JoystickSetVirtualButton(m_device, 3, SDL_PRESSED);
    for (int i = 0; i < 20; ++i) m_platform->doEvents();
    EXPECT_EQ(m_log.joystickChanges, 0);

    // Once acquired, releasing the button notifies once; after unacquire, pressing it again adds
    // nothing, so the count stays 1.
    ASSERT_EQ(joystick->acquire(), InputResult::Ok);
    ASSERT_TRUE(moveAndWait([&] { SDL_JoystickSetVirtualButton(m_device, 3, SDL_RELEASED); }));
    joystick->unacquire();
    SDL_JoystickSetVirtualButton(m_device, 3, SDL_PRESSED);
    for (int i = 0; i < 20; ++i) m_platform->doEvents();
    EXPECT_EQ(m_log.joystickChanges, 1);
}

// The SDL handle is closed before the detach, and the detach runs inside moveAndWait, so the
// removal notification is what ends the wait.
TEST_F(VirtualJoystick, UnpluggingLosesTheDeviceWithoutCrashing) {
    auto joystick = m_platform->openJoystick(m_index);
    ASSERT_TRUE(joystick);
    ASSERT_EQ(joystick->acquire(), InputResult::Ok);
    const int countBefore = m_platform->joystickCount();

    SDL_JoystickClose(m_device);
    m_device = nullptr;
    ASSERT_TRUE(moveAndWait([&] { SDL_JoystickDetachVirtual(m_index); })) << "the removal notifies";
    // Already detached, so TearDown must not detach again.
    m_attached = false;

    plat::JoyState state;
    // The loss is reported once as InputLost; after that the joystick is simply unacquired, and
    // acquiring fails because the device is gone.
    EXPECT_EQ(joystick->readState(state), InputResult::InputLost);
    EXPECT_EQ(joystick->readState(state), InputResult::NotAcquired);
    EXPECT_EQ(joystick->acquire(), InputResult::Failed);
    EXPECT_EQ(joystick->poll(), InputResult::NotAcquired);
    EXPECT_EQ(m_platform->joystickCount(), countBefore - 1);
}

// The joystick system without a Platform or a window: pumpEvents drives it and returns whether
// anything changed.
TEST(JoystickSystemAlone, WorksWithoutAWindowThroughItsOwnPump) {
    auto system = plat::openJoystickSystem();
    ASSERT_TRUE(system);
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 32, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* device = SDL_JoystickOpen(index);
    ASSERT_TRUE(device);
    EXPECT_GE(system->count(), 1);
    EXPECT_FALSE(system->name(index).empty());

    auto joystick = system->open(index);
    ASSERT_TRUE(joystick);
    ASSERT_EQ(joystick->acquire(), InputResult::Ok);
    // Its result is ignored; the pump after the axis move must report a change and the one after
    // that none.
    system->pumpEvents();
    SDL_JoystickSetVirtualAxis(device, 0, 32767);
    EXPECT_TRUE(system->pumpEvents());
    EXPECT_FALSE(system->pumpEvents()) << "nothing changed since";
    plat::JoyState state;
    ASSERT_EQ(joystick->readState(state), InputResult::Ok);
    // No range or dead zone is set here, yet full right reads 10000 and the untouched Y axis the
    // centre 5000, so the expected default range is 0..10000.
    EXPECT_EQ(state.x, 10000);
    EXPECT_EQ(state.y, 5000);

    // Both handles on the device go before it is detached.
    SDL_JoystickClose(device);
    joystick.reset();
    SDL_JoystickDetachVirtual(index);
}

// ---------------------------------------------------------------- the real window under X

constexpr const char* kCaption = "Clatterbox key test";

// std::system returns the shell's exit status, 0 on success, which the tests use both to probe for
// tools and to check xdotool's result.
int run(const std::string& command) { return std::system(command.c_str()); }

class RealWindow : public ::testing::Test {
protected:
    // Skips rather than fails when xdotool or an X server is missing. DISPLAY is pointed at the
    // private server before the platform is made, so the window opens there; the wait on acquire
    // ends only once the window holds the keyboard focus, which every test below needs.
    void SetUp() override {
        if (run("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
        // A private X server keeps the windows and keys of tests running at the same time apart.
        if (!m_server.name().empty()) m_display.emplace("DISPLAY", m_server.name());
        else if (!realtest::hasDisplay())
            GTEST_SKIP() << "no DISPLAY and no Xvfb: the window tests need an X server (./test gives them one)";
        m_platform = plat::makeRealPlatform();
        ASSERT_TRUE(m_platform->openWindow(kCaption));
        m_platform->setEventSink(&m_log);
        ASSERT_TRUE(yieldUntil(*m_platform, [&] { return keyboard().acquire() == InputResult::Ok; }))
            << "the window never got the keyboard focus";
    }

    // The platform and its window go first, while the private server and the DISPLAY setting still
    // exist.
    void TearDown() override { m_platform.reset(); }

    plat::Keyboard& keyboard() { return *m_platform->keyboard(); }

    // Each call is a real read and so consumes any tap latched since the last; EXPECT rather than
    // ASSERT lets the caller still index the returned state.
    std::array<uint8_t, 256> read() {
        std::array<uint8_t, 256> state{};
        EXPECT_EQ(keyboard().readState(state), InputResult::Ok);
        return state;
    }

    // True once an event equal to key in all three fields has been logged, false after the yield
    // limit.
    bool waitForKey(const EventLog::Key& key) {
        return yieldUntil(*m_platform, [&] { return m_log.saw(key); });
    }

    realtest::PrivateDisplay m_server;
    std::optional<realtest::ScopedEnv> m_display;
    std::unique_ptr<plat::Platform> m_platform;
    EventLog m_log;
};

TEST_F(RealWindow, HasTheCaptionAsItsTitle) {
    // The anchored pattern matches only a window titled exactly kCaption; xdotool search exits
    // nonzero when nothing matches.
    EXPECT_EQ(run(std::string("xdotool search --name '^") + kCaption + "$' >/dev/null"), 0);
}

TEST_F(RealWindow, TypedKeysArriveAsKeyCodesAndVirtualKeys) {
    struct Case {
        const char* xdotoolKey;
        uint8_t dik;
        int vk;
        int shift;
    };
    const Case cases[] = {
        {"a", plat::DIK_A, 'A', 0},
        {"z", plat::DIK_Z, 'Z', 0},
        {"Left", plat::DIK_LEFT, plat::VK_LEFT, 0},
        {"Right", plat::DIK_RIGHT, plat::VK_RIGHT, 0},
        {"Up", plat::DIK_UP, plat::VK_UP, 0},
        {"Down", plat::DIK_DOWN, plat::VK_DOWN, 0},
        {"Return", plat::DIK_RETURN, plat::VK_RETURN, 0},
        {"space", plat::DIK_SPACE, plat::VK_SPACE, 0},
        {"Escape", plat::DIK_ESCAPE, plat::VK_ESCAPE, 0},
        {"KP_Insert", plat::DIK_NUMPAD0, plat::VK_NUMPAD0, 0},   // the keypad's 0 key
        {"shift+b", plat::DIK_B, 'B', plat::ShiftKey},
    };
    // Per case: clear the log, read once to drop anything latched, type the key, wait for its
    // release, then check the press and that the tap reads down for exactly one read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdotoolKey);
        m_log.keys.clear();
        read();
        ASSERT_EQ(run(std::string("xdotool key ") + c.xdotoolKey), 0);
        // xdotool lets go of the modifiers first, so the key's own release has no shift.
        ASSERT_TRUE(waitForKey({false, c.vk, 0})) << "no key-up event";
        // For shift+b the press of B carries ShiftKey while its release carries 0.
        EXPECT_TRUE(m_log.saw({true, c.vk, c.shift}));
        // Down and up both came before this read: the tap still reads as down, once.
        EXPECT_NE(read()[c.dik], 0);
        EXPECT_EQ(read()[c.dik], 0);
    }
    // Shift itself: down with the shift bit, up without it.
    EXPECT_TRUE(m_log.saw({true, plat::VK_SHIFT, plat::ShiftKey}));
    EXPECT_TRUE(m_log.saw({false, plat::VK_SHIFT, 0}));
}

TEST_F(RealWindow, HeldKeyReadsDownUntilReleased) {
    // keydown leaves Left held until keyup, so two reads in a row must both see it down.
    ASSERT_EQ(run("xdotool keydown Left"), 0);
    ASSERT_TRUE(waitForKey({true, plat::VK_LEFT, 0}));
    EXPECT_NE(read()[plat::DIK_LEFT], 0);
    EXPECT_NE(read()[plat::DIK_LEFT], 0);
    ASSERT_EQ(run("xdotool keyup Left"), 0);
    ASSERT_TRUE(waitForKey({false, plat::VK_LEFT, 0}));
    EXPECT_EQ(read()[plat::DIK_LEFT], 0);
}

TEST_F(RealWindow, LosingFocusMakesTheKeyboardNotAcquired) {
    // A second SDL window in the same process takes the focus from the game's; the wait pumps
    // until the platform reports the keyboard as unacquired.
    SDL_Window* other = SDL_CreateWindow("another window", 0, 0, 100, 100, SDL_WINDOW_SHOWN);
    ASSERT_TRUE(other) << SDL_GetError();
    SDL_SetWindowInputFocus(other);
    std::array<uint8_t, 256> state{};
    EXPECT_TRUE(yieldUntil(*m_platform, [&] { return keyboard().readState(state) == InputResult::NotAcquired; }));
    EXPECT_NE(keyboard().acquire(), InputResult::Ok);

    // Opening the window again brings it back to the front with the keyboard.
    ASSERT_TRUE(m_platform->openWindow(kCaption));
    EXPECT_TRUE(yieldUntil(*m_platform, [&] { return keyboard().acquire() == InputResult::Ok; }));
    SDL_DestroyWindow(other);
}

// Joystick acquisition follows the window's focus: losing it makes the next read InputLost and
// acquiring fail; regaining it lets acquire and reads succeed again.
TEST_F(RealWindow, JoystickIsLostWithTheFocusLikeTheKeyboard) {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 32, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    auto joystick = m_platform->openJoystick(index);
    ASSERT_TRUE(joystick);
    ASSERT_EQ(joystick->acquire(), InputResult::Ok);

    SDL_Window* other = SDL_CreateWindow("another window", 0, 0, 100, 100, SDL_WINDOW_SHOWN);
    ASSERT_TRUE(other) << SDL_GetError();
    SDL_SetWindowInputFocus(other);
    std::array<uint8_t, 256> keys{};
    // Waiting on the keyboard shows the focus loss has been processed before the joystick is
    // checked.
    ASSERT_TRUE(yieldUntil(*m_platform, [&] { return keyboard().readState(keys) == InputResult::NotAcquired; }));
    plat::JoyState state;
    EXPECT_EQ(joystick->readState(state), InputResult::InputLost);
    EXPECT_EQ(joystick->acquire(), InputResult::Failed);

    ASSERT_TRUE(m_platform->openWindow(kCaption));
    ASSERT_TRUE(yieldUntil(*m_platform, [&] { return keyboard().acquire() == InputResult::Ok; }));
    EXPECT_EQ(joystick->acquire(), InputResult::Ok);
    EXPECT_EQ(joystick->readState(state), InputResult::Ok);
    SDL_DestroyWindow(other);
    // The platform's joystick is released before the device is detached; this test attached the
    // device itself, so TearDown does not detach it.
    joystick.reset();
    SDL_JoystickDetachVirtual(index);
}

TEST_F(RealWindow, ClosingTheWindowIsReportedToTheSink) {
    // The window holding the keyboard focus is the game's, as SetUp waited for.
    SDL_Window* window = SDL_GetKeyboardFocus();
    ASSERT_TRUE(window);
    // A close event for that window, queued in SDL; the next pumps deliver it, and exactly one
    // close request must reach the sink.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&close);
    EXPECT_TRUE(yieldUntil(*m_platform, [&] { return m_log.closeRequests == 1; }));
}

// ---------------------------------------------------------------- keyboard layouts

// The window on a private X server whose keyboard layout the test sets, typed into through
// XTest as a keyboard would: each key sent is the one marked with the character.
class LaidOutKeyboard : public ::testing::Test {
protected:
    using Keysym = unsigned long;   // an X key symbol, XK_...

    struct Key {
        Keysym marked;           // the character on the key
        int vk;                  // what its key events carry
        uint8_t place;           // what the key state reads
    };

    // Each step must come before the next: the layout is set on the private server, DISPLAY is
    // pointed at it, XTest opens there, and the platform and window are made last, so the window
    // starts under the chosen layout. Skips when setxkbmap, the private server or XTest is
    // missing.
    void openWithLayout(const std::string& layout) {
        if (run("command -v setxkbmap >/dev/null 2>&1") != 0) GTEST_SKIP() << "setxkbmap is not installed";
        // A layout is the whole server's: never the shared display's.
        if (m_server.name().empty()) GTEST_SKIP() << "no Xvfb for a display of the test's own";
        ASSERT_EQ(run("setxkbmap -display " + m_server.name() + " " + layout), 0);
        m_display.emplace("DISPLAY", m_server.name());
        m_keys.emplace();
        if (!m_keys->open()) GTEST_SKIP() << "Xlib or the XTest extension is not available";
        m_platform = plat::makeRealPlatform();
        ASSERT_TRUE(m_platform->openWindow(kCaption));
        m_platform->setEventSink(&m_log);
        ASSERT_TRUE(yieldUntil(*m_platform, [&] { return m_platform->keyboard()->acquire() == InputResult::Ok; }))
            << "the window never got the keyboard focus";
    }

    // Taps each key in turn; the virtual-key codes of their key-down events.
    std::vector<int> type(const std::vector<Keysym>& keys) {
        // Waits until there are as many key-ups as keys tapped, then returns the key-down codes in
        // order. yieldUntil's result is not checked: after the limit the list gathered so far is
        // returned and the caller's comparison shows the difference.
        m_log.keys.clear();
        for (Keysym key : keys) m_keys->tap(key);
        yieldUntil(*m_platform, [&] {
            return std::count_if(m_log.keys.begin(), m_log.keys.end(), [](const EventLog::Key& k) { return !k.down; }) ==
                   std::ssize(keys);
        });
        std::vector<int> downs;
        for (const EventLog::Key& key : m_log.keys)
            if (key.down) downs.push_back(key.vk);
        return downs;
    }

    // Each key typed alone: its event by the layout, its state by its place.
    void expectKeys(const std::vector<Key>& keys) {
        // For each key: a read first drops anything latched, the tap must give one key-down with
        // the layout's code, the next read must show the key down at its place and nowhere else,
        // and virtualKeyAt must map that place back to the same code.
        std::array<uint8_t, 256> state{};
        for (const Key& key : keys) {
            SCOPED_TRACE(testing::Message() << "the key marked " << key.marked);
            m_platform->keyboard()->readState(state);
            EXPECT_EQ(type({key.marked}), std::vector<int>{key.vk});
            ASSERT_EQ(m_platform->keyboard()->readState(state), InputResult::Ok);
            std::vector<int> down;
            for (int i = 0; i < 256; ++i)
                if (state[i] != 0) down.push_back(i);
            EXPECT_EQ(down, std::vector<int>{key.place}) << "the tap reads as down at its place only";
            EXPECT_EQ(m_platform->keyboard()->virtualKeyAt(key.place), key.vk);
        }
    }

    realtest::PrivateDisplay m_server;
    std::optional<realtest::ScopedEnv> m_display;
    std::optional<realtest::XTestKeys> m_keys;
    std::unique_ptr<plat::Platform> m_platform;
    EventLog m_log;
};

TEST_F(LaidOutKeyboard, GermanYAnswersYesAndPlayKeysStayInPlace) {
    // Under the German layout the key marked y sits at the US Z place, so its event says 'Y' while
    // the state reads DIK_Z.
    openWithLayout("de");
    expectKeys({
        {XK_y, 'Y', plat::DIK_Z},   // yes, where US keyboards have Z
        {XK_n, 'N', plat::DIK_N},   // no
        {XK_z, 'Z', plat::DIK_Y},
        {XK_Left, plat::VK_LEFT, plat::DIK_LEFT},
        {XK_Up, plat::VK_UP, plat::DIK_UP},
        {XK_e, 'E', plat::DIK_E},
        {XK_w, 'W', plat::DIK_W},
        {XK_space, plat::VK_SPACE, plat::DIK_SPACE},
    });
    // Typed by their marks, the code's keys come out as the letters shown on them.
    EXPECT_EQ(type({XK_4, XK_1, XK_z, XK_a, XK_p}), (std::vector<int>{'4', '1', 'Z', 'A', 'P'}));
}

TEST_F(LaidOutKeyboard, FrenchCodesComeOutAsMarkedAndPlayKeysStayInPlace) {
    // The French layout swaps A with Q and Z with W against a US board, and puts M at the US
    // semicolon and the comma at the US M.
    openWithLayout("fr");
    expectKeys({
        {XK_a, 'A', plat::DIK_Q},
        {XK_q, 'Q', plat::DIK_A},
        {XK_z, 'Z', plat::DIK_W},
        {XK_w, 'W', plat::DIK_Z},
        {XK_m, 'M', plat::DIK_SEMICOLON},
        {XK_comma, plat::VK_OEM_COMMA, plat::DIK_M},
        {XK_ampersand, '1', plat::DIK_1},   // the digit keys type digits in codes, unshifted
        {XK_Down, plat::VK_DOWN, plat::DIK_DOWN},
        {XK_Right, plat::VK_RIGHT, plat::DIK_RIGHT},
        {XK_e, 'E', plat::DIK_E},
    });
    // Codes with the keys that move: "41zap", "wvkpj" and "upupaway" as the player types them.
    EXPECT_EQ(type({XK_4, XK_1, XK_z, XK_a, XK_p}), (std::vector<int>{'4', '1', 'Z', 'A', 'P'}));
    // W comes from the US Z place and A from the US Q place, yet the events spell each code as
    // marked.
    EXPECT_EQ(type({XK_w, XK_v, XK_k, XK_p, XK_j}), (std::vector<int>{'W', 'V', 'K', 'P', 'J'}));
    EXPECT_EQ(type({XK_u, XK_p, XK_u, XK_p, XK_a, XK_w, XK_a, XK_y}),
              (std::vector<int>{'U', 'P', 'U', 'P', 'A', 'W', 'A', 'Y'}));
}

TEST_F(RealWindow, ClipboardRoundTrips) {
    const std::string text = "Score 1200\r\nLevel 3 — done";
    // Text with a CR LF pair and a non-ASCII dash must come back byte for byte.
    m_platform->setClipboardText(text);
    EXPECT_EQ(m_platform->clipboardText(), text);
}

}  // namespace
