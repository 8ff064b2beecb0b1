// The yield with its window on X: it sleeps on the display connection, and whatever the
// server sent is delivered by the next yield, also when the program's own requests have
// already read it off the connection. A waiting yield sleeps until its deadline or a key
// rather than a millisecond at a time, and a one-shot's end wakes it, as does the end of
// a text the own voice says.
#include "platform/keycodes.h"
#include "platform/real.h"
#include "private_display.h"
#include "support/private_speechd.h"
#include "support/real_support.h"
#include "xtest_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct KeyLog : plat::WindowEvents {
    std::vector<int> downs;
    std::vector<int> ups;
    void onKeyDown(int vk, int) override { downs.push_back(vk); }
    void onKeyUp(int vk, int) override { ups.push_back(vk); }
    void onJoystickChanged() override {}
    void onCloseRequested() override {}
};

class XYield : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_server.name().empty()) m_display.emplace("DISPLAY", m_server.name());
        else if (!realtest::hasDisplay())
            GTEST_SKIP() << "no DISPLAY and no Xvfb: the window tests need an X server (./test gives them one)";
        m_keys.emplace();
        if (!m_keys->open()) GTEST_SKIP() << "Xlib or the XTest extension is not available";
        // Without a sound card the sound plays in real time into a file.
        plat::RealOptions options;
        options.sound.fallbackFile = m_folder.path() + "/sound.wav";
        options.sound.fallbackSeconds = 10;
        m_platform = plat::makeRealPlatform(options);
        ASSERT_TRUE(m_platform->openWindow("Clatterbox yield test"));
        m_platform->setEventSink(&m_log);
        const int64_t deadline = m_platform->nowMs() + 5000;
        while (m_platform->keyboard()->acquire() != plat::InputResult::Ok) {
            ASSERT_LT(m_platform->nowMs(), deadline) << "the window never got the keyboard focus";
            m_platform->doEvents();
        }
        // The window's own first events (mapping, exposure) go by; the yield settles
        // into sleeping on the connection.
        const int64_t settled = m_platform->nowMs() + 200;
        while (m_platform->nowMs() < settled) m_platform->doEvents();
        m_log = {};
    }

    realtest::TempFolder m_folder;
    realtest::PrivateDisplay m_server;
    std::optional<realtest::ScopedEnv> m_display;
    std::optional<realtest::XTestKeys> m_keys;
    std::unique_ptr<plat::Platform> m_platform;
    KeyLog m_log;
};

TEST_F(XYield, KeysTheServerSentArriveInTheNextYield) {
    m_keys->tap(XK_a);
    m_keys->tap(XK_Left);
    m_keys->send(XK_space, true);
    m_platform->doEvents();
    EXPECT_EQ(m_log.downs, (std::vector<int>{'A', plat::VK_LEFT, plat::VK_SPACE}));
    EXPECT_EQ(m_log.ups, (std::vector<int>{'A', plat::VK_LEFT}));

    // And again after the yield went back to sleeping on the connection.
    for (int i = 0; i < 5; ++i) m_platform->doEvents();
    m_keys->send(XK_space, false);
    m_platform->doEvents();
    EXPECT_EQ(m_log.ups, (std::vector<int>{'A', plat::VK_LEFT, plat::VK_SPACE}));
}

TEST_F(XYield, AKeyReadOffTheConnectionByTheProgramsOwnRequestsStillArrivesInTheNextYield) {
    m_platform->setClipboardText("Level 3");
    m_platform->doEvents();
    // The key is on the connection when the clipboard is read; reading it waits for the
    // server's answers and takes the key event along into the display library's queue.
    m_keys->tap(XK_Return);
    EXPECT_EQ(m_platform->clipboardText(), "Level 3");
    m_platform->doEvents();
    EXPECT_EQ(m_log.downs, (std::vector<int>{plat::VK_RETURN}));
    EXPECT_EQ(m_log.ups, (std::vector<int>{plat::VK_RETURN}));
}

TEST_F(XYield, AWaitingYieldSleepsUntilItsDeadlineAndAKeyWakesIt) {
    // Nothing due for 400 ms: a handful of wake-ups (SDL's housekeeping), not 400.
    const int64_t deadline = m_platform->nowMs() + 400;
    int yields = 0;
    while (m_platform->nowMs() < deadline) {
        m_platform->doEventsUntil(deadline);
        ++yields;
    }
    EXPECT_LT(yields, 100);

    // A key arrives with a deadline far off.
    m_keys->tap(XK_a);
    const int64_t far = m_platform->nowMs() + 10000;
    while (m_log.downs.empty() && m_platform->nowMs() < far) m_platform->doEventsUntil(far);
    EXPECT_EQ(m_log.downs, (std::vector<int>{'A'}));
    EXPECT_LT(m_platform->nowMs(), far);
}

// A one-shot's end wakes a waiting yield through the mixer's signal: no looking every
// millisecond before it (dozens of wake-ups a one-shot), no sleeping to the deadline, and
// not only the late guard after the end (tens of milliseconds late on this output).
TEST_F(XYield, AOneShotsEndWakesAWaitingYield) {
    plat::SoundDevice* sound = m_platform->sound();
    ASSERT_TRUE(sound);
    auto once = sound->createBuffer(realtest::makeTone({.seconds = 0.2}), plat::BufferKind::Plain, "tone");
    ASSERT_TRUE(once);
    std::vector<int64_t> late;   // the end seen after the tone's length, in milliseconds
    for (int run = 0; run < 5; ++run) {
        once->setCurrentPosition(0);
        once->play(false);
        const int64_t start = m_platform->nowMs();
        const int64_t far = start + 10000;
        int yields = 0;
        while (once->isPlaying() && m_platform->nowMs() < far) {
            m_platform->doEventsUntil(far);
            ++yields;
        }
        ASSERT_FALSE(once->isPlaying()) << "the end did not wake the yield";
        EXPECT_LT(yields, 12);
        late.push_back(m_platform->nowMs() - start - 200);
    }
    std::sort(late.begin(), late.end());
    EXPECT_LT(late[2], 30) << "the median end was seen that late: only the guard woke the yield";
}

// The end of a text in the own voice wakes a waiting yield as a recording's end does: a
// game that waits for its speech goes on as the synthesizer finishes, not at the yield's
// next look a quarter second on. How late the daemon itself tells of an end is measured
// beside it, by looking every millisecond.
TEST_F(XYield, ASpokenTextsEndWakesAWaitingYield) {
    cbtest::PrivateSpeechd daemon(0.3);
    ASSERT_TRUE(daemon.started());
    plat::Voice* voice = m_platform->voice();
    ASSERT_TRUE(voice);
    // From the synthesizer's end to the end seen, in milliseconds: by the waiting yield,
    // and by looking every millisecond.
    std::vector<double> yieldLate, lookingLate;
    for (int run = 0; run < 14; ++run) {
        const bool yielding = run % 2 == 0;
        plat::SoundRef text = voice->createSpokenBuffer("Level " + std::to_string(run + 1), "sayLevel");
        text->play(false);
        const int64_t far = m_platform->nowMs() + 10000;
        while (text->isPlaying() && m_platform->nowMs() < far) {
            if (yielding) m_platform->doEventsUntil(far);
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double seen = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        ASSERT_FALSE(text->isPlaying()) << "the text never ended";
        const std::vector<cbtest::PrivateSpeechd::Said> said = daemon.said();
        ASSERT_EQ(said.size(), size_t(run + 1));
        ASSERT_TRUE(said.back().end) << "reported ended before the synthesizer finished it";
        (yielding ? yieldLate : lookingLate).push_back((seen - *said.back().end) * 1000);
    }
    std::sort(yieldLate.begin(), yieldLate.end());
    std::sort(lookingLate.begin(), lookingLate.end());
    const auto shown = [](const std::vector<double>& late) {
        std::string text;
        for (double ms : late) text += std::to_string(int(ms)) + " ";
        return text;
    };
    EXPECT_LT(yieldLate[3], lookingLate[3] + 80)
        << "the ends were seen this late (ms): " << shown(yieldLate) << "by the waiting yield, " << shown(lookingLate)
        << "looking every millisecond: nothing woke the yield for them";
}

}  // namespace
