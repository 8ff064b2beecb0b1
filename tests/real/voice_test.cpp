// The player's own voice against a real speech-dispatcher started by the test: texts are
// said whole and one at a time, a buffer plays until the daemon reports its text said,
// stop() cuts it off in the daemon, and without a daemon there is no voice.
#include "platform/real.h"
#include "support/real_support.h"
#include "support/private_speechd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using cbtest::PrivateSpeechd;
using Texts = std::vector<std::string>;

// Yields as a game loop would until the buffer stops playing; false after `seconds`.
bool waitUntilSilent(const plat::SoundBuffer& buffer, double seconds) {
    return PrivateSpeechd::waitUntil([&] { return !buffer.isPlaying(); }, seconds);
}

TEST(OwnVoice, SaysWholeTextsInTurnAndPlaysUntilEachIsSaid) {
    PrivateSpeechd daemon(0.4);
    ASSERT_TRUE(daemon.started());
    std::unique_ptr<plat::Voice> voice = plat::openSystemVoice(5000);
    ASSERT_TRUE(voice);
    EXPECT_TRUE(voice->isConnected());

    const Texts texts = {"Main menu. Use the up and down arrows to choose, and Enter to select.",
                         "1234 points, Level 3", "It's the robot's rocket!"};
    std::vector<plat::SoundRef> buffers;
    for (const std::string& text : texts) buffers.push_back(voice->createSpokenBuffer(text, "speech"));
    for (const plat::SoundRef& buffer : buffers) buffer->play(false);
    for (size_t i = 0; i < buffers.size(); ++i) {
        ASSERT_TRUE(waitUntilSilent(*buffers[i], 20)) << texts[i];
        // Silent only once the daemon has spoken it to its end.
        const std::vector<PrivateSpeechd::Said> said = daemon.said();
        ASSERT_GT(said.size(), i);
        EXPECT_TRUE(said[i].end) << texts[i] << " was reported said before the daemon finished it";
    }
    ASSERT_TRUE(daemon.waitForTexts(3, true, 10));
    EXPECT_EQ(daemon.texts(), texts);
    const std::vector<PrivateSpeechd::Said> said = daemon.said();
    for (size_t i = 1; i < said.size(); ++i) EXPECT_GE(said[i].begin, *said[i - 1].end) << "one at a time";
}

TEST(OwnVoice, StopCutsTheTextOffInTheDaemonAndTheNextFollowsAtOnce) {
    // Each text would take a minute: only a cut lets the next one through in time.
    PrivateSpeechd daemon(60);
    ASSERT_TRUE(daemon.started());
    std::unique_ptr<plat::Voice> voice = plat::openSystemVoice(5000);
    ASSERT_TRUE(voice);
    plat::SoundRef first = voice->createSpokenBuffer("Start game", "startGame");
    plat::SoundRef second = voice->createSpokenBuffer("Options", "options");
    first->play(false);
    ASSERT_TRUE(daemon.waitForTexts(1, false, 10));
    EXPECT_TRUE(first->isPlaying());
    first->stop();
    EXPECT_FALSE(first->isPlaying()) << "a key that cuts speech is heard to cut it at once";
    second->play(false);
    ASSERT_TRUE(daemon.waitForTexts(2, false, 20)) << "the next text waited for the cut one";
    EXPECT_EQ(daemon.texts(), (Texts{"Start game", "Options"}));
    EXPECT_FALSE(daemon.said()[0].end) << "the cut text was never finished";
    EXPECT_TRUE(second->isPlaying());
}

TEST(OwnVoice, IsNotThereWithoutADaemon) {
    realtest::TempFolder folder;
    realtest::ScopedEnv address("SPEECHD_ADDRESS", "unix_socket:" + folder.path() + "/speechd.sock");
    EXPECT_FALSE(plat::openSystemVoice(2000));
}

}  // namespace
