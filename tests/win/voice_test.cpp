// The own voice through SAPI 5: under Wine, whose SAPI cannot speak, none opens and the game
// keeps its recordings; on Windows with a voice, a text is said to its end and told.
#include "platform/real.h"
#include "win/win_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

TEST(WindowsVoice, AVoiceOpensOnlyWhereItSpeaks) {
    std::mutex mutex;
    std::condition_variable told;
    int ended = 0;
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<plat::Voice> voice = plat::openSystemVoice(3000, [&] {
        std::lock_guard lock(mutex);
        ++ended;
        told.notify_all();
    });
    // Never much longer than it was allowed to wait, whatever the synthesizer does.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    if (wintest::underWine()) {
        EXPECT_FALSE(voice) << "Wine's SAPI cannot speak: the game must fall back to its recordings";
        return;
    }
    if (!voice) GTEST_SKIP() << "no SAPI voice on this machine";
    EXPECT_TRUE(voice->isConnected());
    const plat::SoundRef text = voice->createSpokenBuffer("Level 2", "level");
    text->play(false);
    EXPECT_TRUE(text->isPlaying());
    std::unique_lock lock(mutex);
    EXPECT_TRUE(told.wait_for(lock, std::chrono::seconds(20), [&] { return ended == 1; }));
    EXPECT_FALSE(text->isPlaying());
}

}  // namespace
