// The tool's test fixture and the Qt application every tool test runs in.
#include "support/tool_fixture.h"

#include "audio/wavefile.h"
#include "joystick/mapfile.h"
#include "platform/sdl/sdl_input.h"

#include <QApplication>
#include <QListWidget>

#include <cmath>
#include <fstream>
#include <sstream>

namespace tooltest {
namespace {

// The offscreen platform warns about window hints it has no use for.
QtMessageHandler standardHandler = nullptr;

// Messages containing the offscreen platform's size-hint warning are dropped; every other message
// goes to the handler that was installed before this one, when there was one.
void quietOffscreenWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("does not support propagateSizeHints"))) return;
    if (standardHandler) standardHandler(type, context, text);
}

// One Qt application per test program, on the offscreen platform unless told otherwise.
class QtEnvironment : public ::testing::Environment {
public:
    // The offscreen platform is set only when QT_QPA_PLATFORM is unset or empty, so a value set in
    // the shell still wins. The filter goes in before the QApplication is built, so warnings from
    // the platform plugin's start-up already pass through it.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        standardHandler = qInstallMessageHandler(quietOffscreenWarnings);
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        QApplication::setApplicationName(QStringLiteral("joystick"));
        // The application object lives for the whole test program, and closing a tool's window (as
        // Escape does) must not ask it to quit.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { m_app.reset(); }

private:
    // QApplication keeps references to argc and argv, so both are members that live as long as
    // m_app.
    int m_argc = 1;
    // Nine letters plus the terminating NUL fill the ten chars; argv needs writable storage and a
    // null final entry.
    char m_name[10] = "test_tool";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

// Registered during static initialisation, before any test runs; gtest takes ownership of the
// environment.
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

// Searches outward from raw 0, one step at a time, for the value closest to 0 whose reading under
// the tool's axis properties {1000, 9500} equals `scaled`. Targets above 5000 search upward, all
// others downward. For example, 2500 tries -1, -2 and so on, and 0 is returned at once when the
// centre already reads as `scaled`. When no value in the int16 range matches, the test fails and 0
// is returned.
int16_t rawAxisFor(int32_t scaled) {
    const plat::AxisProperties tool{1000, 9500};
    if (plat::scaleAxis(0, tool, 0, 10000) == scaled) return 0;
    const int direction = scaled > 5000 ? 1 : -1;
    for (int32_t raw = 0; raw >= -32768 && raw <= 32767; raw += direction)
        if (plat::scaleAxis(raw, tool, 0, 10000) == scaled) return static_cast<int16_t>(raw);
    ADD_FAILURE() << "no raw axis value reads as " << scaled;
    return 0;
}

void writeToneFile(const std::string& folder, const std::string& name, double hz, double seconds) {
    realtest::Tone tone;
    tone.hz = hz;
    tone.seconds = seconds;
    tone.rate = 22050;
    const plat::WaveData wave = realtest::makeTone(tone);
    const std::vector<uint8_t> file = buildWaveFile(wave.format, wave.bytes);
    std::ofstream(plat::joinPath(folder, name + ".wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// The order matters. The joystick subsystem must be running before a virtual controller (2 axes,
// 32 buttons, no hats) can be attached. A failed ASSERT leaves only SetUp, so subclasses check
// HasFatalFailure, and TearDown undoes only what was opened.
void ToolTest::SetUp() {
    ASSERT_FALSE(m_folder.path().empty());
    machine.folder = m_folder.path();
    writeToneFile(machine.folder, "tone1", kToneHz, 1.0);   // whole cycles: loops without a click
    writeToneFile(machine.folder, "tone2", kBeepHz, 0.5);
    plat::SoundOptions loopback;
    loopback.loopback = true;
    machine.loopback = plat::openOpenALSound(loopback);
    ASSERT_TRUE(machine.loopback) << "OpenAL Soft's loopback device did not open";

    m_joysticks = plat::openJoystickSystem();
    ASSERT_TRUE(m_joysticks) << "SDL's joystick subsystem did not start";
    machine.useJoysticks(m_joysticks.get());
    m_deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 32, 0);
    ASSERT_GE(m_deviceIndex, 0) << SDL_GetError();
    ASSERT_EQ(m_deviceIndex, 0) << "another controller is attached; the tool takes the first";
    m_device = SDL_JoystickOpen(m_deviceIndex);
    ASSERT_TRUE(m_device) << SDL_GetError();
}

void ToolTest::TearDown() {
    // The form goes first, while the device and joystick system it was built over still exist.
    form.reset();
    if (m_device) SDL_JoystickClose(m_device);
    if (m_deviceIndex >= 0) SDL_JoystickDetachVirtual(m_deviceIndex);
    m_joysticks.reset();
}

bool ToolTest::start(plat::MessageResult welcome) {
    // Pushed to the front so the welcome question takes this answer before any the test queued.
    machine.answers.push_front(welcome);
    form = std::make_unique<tool::frmJoystick>(machine);
    const bool running = form->logic.formLoad();
    // Moves time well past the tool's rest, so the first input the test sends is read. Returns
    // false when start-up failed.
    machine.clock += 1000;
    return running;
}

void ToolTest::writeMapFile(const std::string& contents) {
    std::ofstream(plat::joinPath(machine.folder, joymap::kFileName), std::ios::binary) << contents;
}

// Gives nullopt when the file cannot be opened, so a test can tell "never written" from an empty
// file.
std::optional<std::string> ToolTest::readMapFile() const {
    std::ifstream file(plat::joinPath(machine.folder, joymap::kFileName), std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void ToolTest::pass() {
    form->logic.pollJoystick();
    // 150 ms is more than the rest after an input, which OnePressMapsOnceAndTheHandlerRestsAfterIt
    // shows ends between 99 and 101 ms.
    machine.clock += 150;
}

void ToolTest::setButton(int button, bool down) {
    // Tests number buttons from 1 and SDL from 0, so button 1 is SDL index 0.
    SDL_JoystickSetVirtualButton(m_device, button - 1, down ? SDL_PRESSED : SDL_RELEASED);
    pass();
}

void ToolTest::press(int button) {
    setButton(button, true);
    // Two passes, so a press advances the clock by 300 ms.
    setButton(button, false);
}

void ToolTest::moveStick(int32_t x, int32_t y) {
    // Both axes change before the single pass, so the tool never reads a half-moved stick.
    SDL_JoystickSetVirtualAxis(m_device, 0, rawAxisFor(x));
    SDL_JoystickSetVirtualAxis(m_device, 1, rawAxisFor(y));
    pass();
}

// Changes only the selection; no pass runs and the clock does not move.
void ToolTest::select(int index) { form->lstButtons->setCurrentRow(index); }

}  // namespace tooltest
