// The OpenAL sound device measured through its loopback output: sides, distance,
// pan, volume, rate, one-shots and loops, stop and rewind, duplicates, formats.
#include "platform/real.h"
#include "real/loopback_fixture.h"
#include "real_support.h"

#include <gtest/gtest.h>

#include <cmath>

using realtest::makeTone;
using realtest::rms;
using realtest::Tone;

namespace {

class LoopbackSound : public realtest::LoopbackTest {
protected:
    struct Levels {
        double left, right;
    };

    // Left and right level of a looping buffer once it has settled, then stops it.
    Levels levels(plat::SoundBuffer& buffer) {
        buffer.play(true);
        render(0.05);
        const auto out = render(0.2);
        buffer.stop();
        return {rms(out, 0), rms(out, 1)};
    }

    // How long a one-shot plays before it stops by itself, in seconds of output.
    double secondsUntilStopped(plat::SoundBuffer& buffer, double limit = 3.0) {
        const double step = 0.005;
        double played = 0;
        while (buffer.isPlaying() && played < limit) {
            render(step);
            played += step;
        }
        return played;
    }
};

// Full-scale level of the test tone: amplitude 0.5 as root mean square.
constexpr double kToneLevel = 0.5 / M_SQRT2;

TEST_F(LoopbackSound, PositionalSourceIsHeardBySideAndDistance) {
    struct Case {
        float listenerX;
        float x, y;
        float minDistance;
        double left, right;   // expected levels as parts of the full level
    };
    const Case cases[] = {
        {0, 1, 0, 1, 0, 1},       // at the minimum distance on the right: full, right only
        {0, 2, 0, 1, 0, 0.5},     // twice as far: half the amplitude
        {0, 4, 0, 1, 0, 0.25},
        {0, 0.5f, 0, 1, 0, 1},    // inside the minimum distance: still full
        {0, -2, 0, 1, 0.5, 0},    // on the left
        {5, 3, 0, 1, 0.5, 0},     // the listener moved past it: now on the left
        {0, 2, 0, 3, 0, 1},       // a larger minimum distance keeps it full
        {0, 6, 0, 3, 0, 0.5},
        {0, 0, 2, 1, 0.25, 0.25}, // straight down the field: centred, half as loud as at 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "listener x " << c.listenerX << ", source (" << c.x << ", " << c.y
                                        << "), min distance " << c.minDistance);
        auto buffer = make({}, plat::BufferKind::Positional);
        m_sound->setListenerPosition(c.listenerX, 0, 0);
        buffer->setMinDistance(c.minDistance);
        buffer->setPosition(c.x, c.y, 0);
        const Levels measured = levels(*buffer);
        EXPECT_NEAR(measured.left, c.left * kToneLevel, 0.03 * kToneLevel);
        EXPECT_NEAR(measured.right, c.right * kToneLevel, 0.03 * kToneLevel);
    }
}

TEST_F(LoopbackSound, PanAndVolumeSetEachChannel) {
    struct Case {
        int32_t pan, volume;
        double left, right;
    };
    const Case cases[] = {
        {0, 0, 1, 1},
        {-10000, 0, 1, 0},          // fully left: the right channel is silent
        {10000, 0, 0, 1},
        {-600, 0, 1, 0.501},        // 6 dB off the right channel
        {2000, 0, 0.1, 1},
        {0, -600, 0.501, 0.501},    // -6 dB: about half the amplitude
        {0, -2000, 0.1, 0.1},
        {-10000, -600, 0.501, 0},
        {0, -10000, 0, 0},
    };
    auto buffer = make({}, plat::BufferKind::Plain);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pan " << c.pan << ", volume " << c.volume);
        buffer->setPan(c.pan);
        buffer->setVolume(c.volume);
        EXPECT_EQ(buffer->pan(), c.pan);
        EXPECT_EQ(buffer->volume(), c.volume);
        const Levels measured = levels(*buffer);
        EXPECT_NEAR(measured.left, c.left * kToneLevel, 0.02 * kToneLevel + 1e-5);
        EXPECT_NEAR(measured.right, c.right * kToneLevel, 0.02 * kToneLevel + 1e-5);
    }
}

// Each kind's volume scales only the buffers of that kind, duplicates included, on top
// of their own volume: a level of n tenths is heard at n tenths of the amplitude.
TEST_F(LoopbackSound, EachKindsVolumeChangesOnlyThatKindByItsAmount) {
    using plat::SoundKind;
    auto speech = make({}, plat::BufferKind::Plain);
    auto effect = make({}, plat::BufferKind::Plain);
    auto music = make({}, plat::BufferKind::Plain);
    effect->setSoundKind(SoundKind::Effect);
    music->setSoundKind(SoundKind::Music);
    music->setVolume(-600);  // the music's own volume stays as it was set
    auto effectCopy = m_sound->duplicate(*effect);
    ASSERT_TRUE(effectCopy);
    EXPECT_EQ(effectCopy->soundKind(), SoundKind::Effect);

    struct Case {
        SoundKind kind;
        int level;  // tenths of full amplitude
    };
    const Case cases[] = {{SoundKind::Speech, 5}, {SoundKind::Effect, 2}, {SoundKind::Music, 8},
                          {SoundKind::Effect, 10}, {SoundKind::Speech, 1}};
    double expected[3] = {1, 1, 1};
    for (const Case& c : cases) {
        expected[static_cast<int>(c.kind)] = c.level / 10.0;
        m_sound->setKindVolume(c.kind, static_cast<int32_t>(std::lround(2000 * std::log10(c.level / 10.0))));
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " at " << c.level);
        EXPECT_NEAR(levels(*speech).left, expected[0] * kToneLevel, 0.02 * kToneLevel);
        EXPECT_NEAR(levels(*effect).left, expected[1] * kToneLevel, 0.02 * kToneLevel);
        EXPECT_NEAR(levels(*effectCopy).left, expected[1] * kToneLevel, 0.02 * kToneLevel);
        EXPECT_NEAR(levels(*music).left, expected[2] * 0.501 * kToneLevel, 0.02 * kToneLevel);
        EXPECT_EQ(music->volume(), -600);
    }
}

TEST_F(LoopbackSound, FrequencySetsPitchAndLength) {
    auto buffer = make({.hz = 441, .seconds = 0.4, .rate = 22050}, plat::BufferKind::Plain);
    EXPECT_EQ(buffer->frequency(), 22050u);

    buffer->play(false);
    EXPECT_NEAR(realtest::pitchOf(render(0.1), 0, m_sound->outputRate()), 441, 15);
    EXPECT_NEAR(secondsUntilStopped(*buffer) + 0.1, 0.4, 0.02);

    buffer->setFrequency(44100);
    EXPECT_EQ(buffer->frequency(), 44100u);
    buffer->setCurrentPosition(0);
    buffer->play(false);
    EXPECT_NEAR(realtest::pitchOf(render(0.1), 0, m_sound->outputRate()), 882, 25);
    EXPECT_NEAR(secondsUntilStopped(*buffer) + 0.1, 0.2, 0.02);

    buffer->setFrequency(0);   // the recording's own rate again
    EXPECT_EQ(buffer->frequency(), 22050u);
}

TEST_F(LoopbackSound, OneShotEndsByItselfAndLoopKeepsGoing) {
    auto once = make({.seconds = 0.2}, plat::BufferKind::Plain);
    auto loop = make({.seconds = 0.2}, plat::BufferKind::Plain);
    once->play(false);
    loop->play(true);
    EXPECT_TRUE(once->isPlaying());
    render(1.0);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_NEAR(rms(render(0.2), 0), kToneLevel, 0.02 * kToneLevel);   // only the loop is heard
    loop->stop();
    EXPECT_FALSE(loop->isPlaying());
    EXPECT_LT(rms(render(0.1), 0), 1e-4);
}

TEST_F(LoopbackSound, StopKeepsThePositionAndRewindRestarts) {
    auto buffer = make({.seconds = 0.4}, plat::BufferKind::Positional);
    buffer->play(false);
    render(0.25);
    buffer->stop();
    EXPECT_FALSE(buffer->isPlaying());
    EXPECT_LT(rms(render(0.2), 1), 1e-4);

    buffer->play(false);   // goes on from where it stopped
    EXPECT_NEAR(secondsUntilStopped(*buffer), 0.15, 0.02);

    buffer->setCurrentPosition(0);
    buffer->play(false);
    EXPECT_NEAR(secondsUntilStopped(*buffer), 0.4, 0.02);

    // Play on a playing buffer does not restart it.
    buffer->setCurrentPosition(0);
    buffer->play(false);
    render(0.3);
    buffer->play(false);
    EXPECT_NEAR(secondsUntilStopped(*buffer), 0.1, 0.02);
}

TEST_F(LoopbackSound, DuplicateHasItsOwnPlaceRateAndPosition) {
    auto original = make({.hz = 441, .seconds = 1.0, .rate = 22050}, plat::BufferKind::Positional);
    original->setFrequency(22050);
    original->setPosition(-1, 0, 0);
    auto copy = m_sound->duplicate(*original);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "tone");
    EXPECT_EQ(copy->frequency(), 22050u);
    EXPECT_FALSE(copy->isPlaying());

    copy->setPosition(1, 0, 0);
    copy->setFrequency(44100);
    original->play(true);
    copy->play(true);
    render(0.05);
    const auto out = render(0.3);
    EXPECT_NEAR(realtest::pitchOf(out, 0, m_sound->outputRate()), 441, 15);
    EXPECT_NEAR(realtest::pitchOf(out, 1, m_sound->outputRate()), 882, 25);
    EXPECT_EQ(original->frequency(), 22050u);

    // Stopping the copy leaves the original playing.
    copy->stop();
    EXPECT_TRUE(original->isPlaying());
    const auto after = render(0.1);
    EXPECT_LT(rms(after, 1), 1e-4);
    EXPECT_NEAR(rms(after, 0), kToneLevel, 0.03 * kToneLevel);
}

TEST_F(LoopbackSound, EightBitAndStereoDataPlay) {
    struct Case {
        const char* what;
        Tone tone;
        plat::BufferKind kind;
        float x;
        double left, right;
    };
    const Case cases[] = {
        {"8-bit mono, plain", {.bits = 8}, plat::BufferKind::Plain, 0, 1, 1},
        {"8-bit mono, positional", {.bits = 8}, plat::BufferKind::Positional, 1, 0, 1},
        {"stereo plain keeps its channels", {.channels = 2, .leftOnly = true}, plat::BufferKind::Plain, 0, 1, 0},
        {"stereo positional is mixed to mono", {.channels = 2, .leftOnly = true}, plat::BufferKind::Positional, 1, 0, 0.5},
        {"8-bit stereo plain", {.channels = 2, .bits = 8, .leftOnly = true}, plat::BufferKind::Plain, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto buffer = make(c.tone, c.kind);
        ASSERT_TRUE(buffer);
        buffer->setPosition(c.x, 0, 0);
        const Levels measured = levels(*buffer);
        EXPECT_NEAR(measured.left, c.left * kToneLevel, 0.03 * kToneLevel + 1e-4);
        EXPECT_NEAR(measured.right, c.right * kToneLevel, 0.03 * kToneLevel + 1e-4);
    }
}

TEST_F(LoopbackSound, DataItCannotPlayIsRefused) {
    auto refused = [&](auto change) {
        plat::WaveData wave = makeTone({});
        change(wave);
        return m_sound->createBuffer(wave, plat::BufferKind::Plain, "bad") == nullptr;
    };
    EXPECT_TRUE(refused([](plat::WaveData& w) { w.format.bitsPerSample = 24; }));
    EXPECT_TRUE(refused([](plat::WaveData& w) { w.format.channels = 3; }));
    EXPECT_TRUE(refused([](plat::WaveData& w) { w.format.formatTag = 3; }));
    EXPECT_TRUE(refused([](plat::WaveData& w) { w.format.samplesPerSec = 0; }));
    EXPECT_TRUE(refused([](plat::WaveData& w) { w.bytes.clear(); }));
    // A length beyond the data is cut to the data.
    EXPECT_FALSE(refused([](plat::WaveData& w) { w.length += 1000; }));
}

TEST_F(LoopbackSound, HeadphoneModeCanBeSwitchedOffAgain) {
    EXPECT_FALSE(m_sound->headphoneMode());
    auto buffer = make({}, plat::BufferKind::Plain);
    buffer->setPan(-10000);

    const bool on = m_sound->setHeadphoneMode(true);
    EXPECT_EQ(m_sound->headphoneMode(), on);
    if (on) {
        EXPECT_GT(levels(*buffer).right, 0.01 * kToneLevel) << "through HRTF the far ear hears it too";
    }

    EXPECT_TRUE(m_sound->setHeadphoneMode(false));
    EXPECT_FALSE(m_sound->headphoneMode());
    const Levels measured = levels(*buffer);
    EXPECT_NEAR(measured.left, kToneLevel, 0.02 * kToneLevel);
    EXPECT_LT(measured.right, 1e-5);
}

}  // namespace
