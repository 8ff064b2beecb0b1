// The joystick in a real game: the mapping saved as the set-up tool saves it is read by
// the game at start-up, and SDL's virtual joystick moves the player and drops an oil
// slick through the real SDL window, with the sound played by OpenAL's loopback device.
#include "game/frmMain.h"
#include "joystick/mapfile.h"
#include "support/fake_folder.h"
#include "platform/real.h"
#include "private_display.h"
#include "support/real_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace {

// The real machine, except that its loopback sound device plays in step with the clock
// (every yield mixes the time since the last one, so prompts end as on a sound card),
// message boxes are recorded instead of shown, and nothing reaches the network, the
// user's settings or the user's data folder.
class PacedLoopbackPlatform final : public plat::Platform {
public:
    PacedLoopbackPlatform(std::unique_ptr<plat::Platform> real, std::string dataFolder)
        : m_real(std::move(real)), m_dataFolder(std::move(dataFolder)) {
        m_sound = dynamic_cast<plat::OpenALSound*>(m_real->sound());
        m_mixedUntil = m_real->nowMs();
    }

    std::vector<std::string> messages;

    bool openWindow(std::string_view caption) override { return m_real->openWindow(caption); }
    void closeWindow() override { m_real->closeWindow(); }
    void setEventSink(plat::WindowEvents* sink) override { m_real->setEventSink(sink); }
    void doEvents() override {
        m_real->doEvents();
        mixToNow();
    }
    void doEventsUntil(int64_t deadline) override {
        m_real->doEventsUntil(deadline);
        mixToNow();
    }
    int64_t nowMs() override { return m_real->nowMs(); }
    plat::DateTime currentDateTime() override { return m_real->currentDateTime(); }
    int64_t systemTickMs() override { return m_real->systemTickMs(); }
    plat::SoundDevice* sound() override { return m_sound; }
    void playFatalSound(const std::string& path) override { messages.push_back("fatal sound " + path); }
    plat::Keyboard* keyboard() override { return m_real->keyboard(); }
    int joystickCount() override { return m_real->joystickCount(); }
    std::unique_ptr<plat::Joystick> openJoystick(int index) override { return m_real->openJoystick(index); }
    plat::MessageResult messageBox(std::string_view text, std::string_view, plat::MessageIcon,
                                   plat::MessageButtons buttons) override {
        messages.emplace_back(text);
        return buttons == plat::MessageButtons::YesNo ? plat::MessageResult::No : plat::MessageResult::Ok;
    }
    void notice(std::string_view text) override { messages.emplace_back(text); }
    void setClipboardText(std::string_view text) override { m_clipboard = text; }
    std::string clipboardText() override { return m_clipboard; }
    std::string programFolder() override { return m_real->programFolder(); }
    std::vector<std::string> recordingFolders() override { return m_real->recordingFolders(); }
    std::string systemFolder() override { return m_dataFolder; }
    std::string getSetting(std::string_view, std::string_view, std::string_view,
                           std::string_view fallback) override {
        return std::string(fallback);
    }
    void saveSetting(std::string_view, std::string_view, std::string_view, std::string_view) override {}
    void deleteSetting(std::string_view, std::string_view, std::string_view) override {}
    std::vector<std::pair<std::string, std::string>> getSettingSection(std::string_view, std::string_view) override {
        return {};
    }
    plat::HttpResponse httpGet(const std::string&, plat::HttpTimeouts) override {
        plat::HttpResponse offline;
        offline.error = "offline in this test";
        return offline;
    }
    bool isConnected(std::string_view) override { return false; }

private:
    void mixToNow() {
        if (!m_sound) return;
        const int64_t now = m_real->nowMs();
        // After a long stall only the last fifth of a second is mixed: nothing waits on more.
        const int64_t ms = std::min<int64_t>(now - m_mixedUntil, 200);
        m_mixedUntil = now;
        if (ms > 0) m_sound->render(static_cast<size_t>(ms * m_sound->outputRate() / 1000));
    }

    std::unique_ptr<plat::Platform> m_real;
    plat::OpenALSound* m_sound = nullptr;
    std::string m_dataFolder;
    std::string m_clipboard;
    int64_t m_mixedUntil = 0;
};

class JoystickInTheGame : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_display.name().empty()) m_displayEnv.emplace("DISPLAY", m_display.name());
        else if (!realtest::hasDisplay())
            GTEST_SKIP() << "no DISPLAY and no Xvfb: the game's window needs an X server (./test gives it one)";
        m_folder = plat::fake::makeFakeProgramFolder();
        m_home.emplace("CLATTERBOX_HOME", m_folder);
    }

    void TearDown() override {
        m_game.reset();
        if (m_device) SDL_JoystickClose(m_device);
        if (m_deviceIndex >= 0) SDL_JoystickDetachVirtual(m_deviceIndex);
        m_platform.reset();
    }

    // The window, a virtual joystick, and the game prepared as its start-up prepares it.
    void startTheGame() {
        plat::RealOptions options;
        options.sound.loopback = true;
        m_platform = std::make_unique<PacedLoopbackPlatform>(plat::makeRealPlatform(options), m_data.path());
        ASSERT_TRUE(m_platform->sound()) << "OpenAL Soft's loopback device did not open";
        ASSERT_TRUE(m_platform->openWindow("Clatterbox"));
        m_deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 32, 0);
        ASSERT_EQ(m_deviceIndex, 0) << "the game takes the first controller: " << SDL_GetError();
        m_device = SDL_JoystickOpen(m_deviceIndex);
        ASSERT_TRUE(m_device) << SDL_GetError();

        m_game = std::make_unique<frmMain>(*m_platform);
        frmMain& game = *m_game;
        ASSERT_TRUE(playUntil([&] { return m_platform->keyboard()->acquire() == plat::InputResult::Ok; }))
            << "the window never got the keyboard focus";
        game.seedRandom(7);
        game.objDS = m_platform->sound();
        game.setUpKeyboard();
        game.strMode = Mode::PlaySound;
        game.loadFirstSounds();
        game.makeSoundPools();
        game.loadSoundBank();
        game.readOptions();
        game.readHighScores();
        game.loadJoystickMap();
        game.lngDifficulty = 1;
        game.newGame();
        // Nothing on the field hunts the player while the test plays.
        for (Mover& mover : game.arrMovers) mover.lngFrozenUntil = std::numeric_limits<int64_t>::max() / 2;
        game.sngNextBadItemTime = game.sngLastShotTime = 1e15;
        ASSERT_TRUE(m_platform->messages.empty()) << m_platform->messages.front();
    }

    // Game passes until the condition holds; false after a few seconds without it.
    bool playUntil(const std::function<bool()>& condition, int64_t limitMs = 5000) {
        const int64_t deadline = m_platform->nowMs() + limitMs;
        while (!condition()) {
            if (m_platform->nowMs() > deadline) return false;
            if (m_game && m_game->strMode == Mode::Game) m_game->gamePass();
            else m_platform->doEvents();
        }
        return true;
    }

    void playFor(int64_t ms) {
        const int64_t until = m_platform->nowMs() + ms;
        playUntil([&] { return m_platform->nowMs() >= until; }, ms + 1000);
    }

    void setButton(int button, bool down) {
        SDL_JoystickSetVirtualButton(m_device, button - 1, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void setStick(Sint16 x, Sint16 y) {
        SDL_JoystickSetVirtualAxis(m_device, 0, x);
        SDL_JoystickSetVirtualAxis(m_device, 1, y);
    }

    realtest::PrivateDisplay m_display;
    std::optional<realtest::ScopedEnv> m_displayEnv;
    std::string m_folder;
    std::optional<realtest::ScopedEnv> m_home;
    realtest::TempFolder m_data;
    std::unique_ptr<PacedLoopbackPlatform> m_platform;
    SDL_Joystick* m_device = nullptr;
    int m_deviceIndex = -1;
    std::unique_ptr<frmMain> m_game;
};

TEST_F(JoystickInTheGame, TheSavedMappingMovesThePlayerAndDropsOil) {
    // As the tool saves it: the stick moves up and down, button 8 moves right, button 1
    // drops an oil slick, and nothing moves left.
    joymap::Mapping mapping{};
    mapping.fill(joymap::kNoInput);
    mapping[0] = joymap::kStickUp;
    mapping[1] = joymap::kStickDown;
    mapping[3] = 7;
    mapping[8] = 0;
    ASSERT_TRUE(joymap::writeMapFile(plat::joinPath(m_folder, joymap::kFileName), mapping));
    startTheGame();
    ASSERT_FALSE(HasFatalFailure());
    frmMain& game = *m_game;
    ASSERT_TRUE(game.blnJoystick) << "the virtual controller was not set up for the game";
    EXPECT_EQ(game.intJoyMapLeft, -1);
    EXPECT_EQ(game.intJoyMapRight, 7);
    EXPECT_EQ(game.intJoyMapOilSlick, 0);
    ASSERT_EQ(game.intPlayerX, -10);
    ASSERT_EQ(game.intPlayerY, -10);

    setStick(0, 32767);   // fully down
    EXPECT_TRUE(playUntil([&] { return game.intPlayerY > -10; })) << "the stick did not move the player down";
    setStick(0, 0);
    playFor(300);
    const int16_t restY = game.intPlayerY;
    playFor(400);
    EXPECT_EQ(game.intPlayerY, restY) << "the player walks on after the stick came back";
    EXPECT_EQ(game.intPlayerX, -10);

    setButton(8, true);
    EXPECT_TRUE(playUntil([&] { return game.intPlayerX > -10; })) << "button 8 did not move the player right";
    setButton(8, false);
    playFor(300);
    const int16_t restX = game.intPlayerX;

    setStick(-32768, 0);  // fully left: Move Left has no input in this file
    playFor(600);
    EXPECT_EQ(game.intPlayerX, restX) << "the default mapping's left moved the player";
    setStick(0, 0);

    game.arrTools[4] = 1;
    setButton(1, true);
    EXPECT_TRUE(playUntil([&] { return game.arrTools[4] == 0; })) << "button 1 dropped no oil slick";
    setButton(1, false);
    EXPECT_TRUE(std::any_of(game.arrOilSlicks.begin(), game.arrOilSlicks.end(),
                            [](const OilSlick& slick) { return slick.blnActive; }));
    EXPECT_EQ(game.lngLevel, 1) << "button 1 ended the level as the defaults would";
    EXPECT_TRUE(m_platform->messages.empty());
}

}  // namespace
