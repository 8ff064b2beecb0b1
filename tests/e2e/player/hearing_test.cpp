// The player's ear against OpenAL Soft's own mixer: coins rendered at known places on
// the loopback device are heard at the side, distance and row they lie in.
#include "e2e/player/hearing.h"

#include "audio/wavefile.h"
#include "platform/real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace e2e::player {
namespace {

class CoinEarTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("CLATTERBOX_BIN");
        if (!bin || !*bin) GTEST_SKIP() << "CLATTERBOX_BIN is not set";
        m_folder = bin;
        plat::SoundOptions options;
        options.loopback = true;
        m_sound = plat::openOpenALSound(options);
        ASSERT_TRUE(m_sound) << "OpenAL Soft's loopback device did not open";
        ASSERT_TRUE(readWaveFile(m_folder, "coin.wav", true, m_wave));
    }

    // One coin of the given table index at (dx, dy) from the listener, heard over one ping.
    CoinHeard hearCoinAt(int index, int dx, int dy) {
        auto coin = m_sound->createBuffer(m_wave, plat::BufferKind::Positional, "coin");
        const bool below = dy > 0;
        coin->setFrequency(uint32_t(44100 + 100 * index - (below ? 14000 : 0)));
        m_sound->setListenerPosition(0, 0, 0);
        coin->setPosition(float(dx), float(dy), 0);
        coin->play(false);
        const size_t frames = size_t(0.6 * m_sound->outputRate());
        const std::vector<float> mixed = m_sound->render(frames);
        coin->stop();
        Stereo stereo;
        filterInto(mixed.data(), frames, 2, 0, m_sound->outputRate(), 0, frames / 4, stereo.left);
        filterInto(mixed.data(), frames, 2, 1, m_sound->outputRate(), 0, frames / 4, stereo.right);
        Ear ear(m_folder);
        CoinEar coinEar(ear.sound("coin"));
        return coinEar.hear(stereo, 0.0, 0.55);
    }

    std::string m_folder;
    plat::WaveData m_wave;
    std::unique_ptr<plat::OpenALSound> m_sound;
};

// Every place within the sonar's reach on a grid: the side and share of the pan, the
// row from the pitch, and the distance from the loudness.
TEST_F(CoinEarTest, HearsWhereACoinLiesFromTheRealMixer) {
    for (int dy : {-10, -3, -1, 0, 1, 4, 10}) {
        for (int dx : {-10, -2, -1, 0, 1, 3, 10}) {
            if (dx == 0 && dy == 0) continue;
            SCOPED_TRACE(testing::Message() << "coin at (" << dx << ", " << dy << ") from the player");
            const CoinHeard heard = hearCoinAt(7, dx, dy);
            ASSERT_TRUE(heard.heard);
            EXPECT_EQ(heard.below(), dy > 0);
            const double distance = std::hypot(dx, dy);
            EXPECT_NEAR(heard.pan(), dx / distance, 0.02);
            const CoinPlace place = CoinEar::place(heard);
            EXPECT_NEAR(place.distance, distance, 0.1 * distance);
            EXPECT_NEAR(place.dx, dx, 0.1 * distance + 0.1);
            EXPECT_NEAR(place.dy, dy, 0.1 * distance + 0.1);
            EXPECT_EQ(heard.slot(), 7);
        }
    }
}

// Each coin has a pitch of its own, 100 Hz of playback rate apart: heard level or below,
// near or far, the pitch names the coin's slot.
TEST_F(CoinEarTest, TellsEachCoinByItsPitch) {
    for (int index : {1, 2, 13, 19, 20, 35, 50}) {
        for (auto [dx, dy] : {std::pair{3, -2}, {-4, 5}, {0, 9}, {-8, 0}}) {
            SCOPED_TRACE(testing::Message() << "coin " << index << " at (" << dx << ", " << dy << ")");
            EXPECT_EQ(hearCoinAt(index, dx, dy).slot(), index);
        }
    }
}

}  // namespace
}  // namespace e2e::player
