// The OpenAL sound device measured through its loopback output: sides, distance,
// pan, volume, rate, one-shots and loops, stop and rewind, duplicates, formats.
#include "platform/real.h"
#include "platform/wake_signal.h"
#include "support/loopback_fixture.h"
#include "support/real_support.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <array>
#include <cmath>
#include <thread>
#include <vector>

#include <poll.h>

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

// The mix of a looping mono tone at `at` (OpenAL's space, the listener at the origin) on a
// bare OpenAL Soft loopback device with HRTF and the distance law the game uses. It runs
// on a thread of its own, so that its context never meets the one of the device tested.
std::vector<float> renderBareHrtf(const plat::WaveData& tone, std::array<float, 3> at, size_t frames) {
    std::vector<float> out(frames * 2);
    std::thread([&] {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        ALCdevice* device = open(nullptr);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, 44100, ALC_HRTF_SOFT, ALC_TRUE, 0};
        ALCcontext* context = alcCreateContext(device, attributes);
        alcMakeContextCurrent(context);
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        ALuint buffer = 0, source = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, tone.bytes.data(), static_cast<ALsizei>(tone.bytes.size()),
                     static_cast<ALsizei>(tone.format.samplesPerSec));
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSource3f(source, AL_POSITION, at[0], at[1], at[2]);
        alSourcePlay(source);
        renderSamples(device, out.data(), static_cast<ALCsizei>(frames));
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }).join();
    return out;
}

double largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    double largest = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) largest = std::max(largest, std::fabs(double(a[i]) - b[i]));
    return largest;
}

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

// The same law through speakers and through headphones (HRTF): a plain sound never
// passes the HRTF, so -10000 silences the far ear in both.
TEST_F(LoopbackSound, PanAndVolumeSetEachChannelWithOrWithoutHeadphones) {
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
    auto mono = make({}, plat::BufferKind::Plain);
    auto stereo = make({.channels = 2}, plat::BufferKind::Plain);
    for (const bool headphones : {false, true, false}) {
        ASSERT_TRUE(m_sound->setHeadphoneMode(headphones));
        ASSERT_EQ(m_sound->headphoneMode(), headphones);
        for (plat::SoundBuffer* buffer : {mono.get(), stereo.get()}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << (headphones ? "headphones" : "speakers") << ", "
                                                << (buffer == mono.get() ? "mono" : "stereo") << ", pan " << c.pan
                                                << ", volume " << c.volume);
                buffer->setPan(c.pan);
                buffer->setVolume(c.volume);
                EXPECT_EQ(buffer->pan(), c.pan);
                EXPECT_EQ(buffer->volume(), c.volume);
                const Levels measured = levels(*buffer);
                EXPECT_NEAR(measured.left, c.left * kToneLevel, 0.02 * kToneLevel + 1e-5);
                EXPECT_NEAR(measured.right, c.right * kToneLevel, 0.02 * kToneLevel + 1e-5);
            }
        }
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

// The mixer's word that a one-shot ended reaches the wait through a signal, armed by
// the wait: raised when the mixer stops the one-shot, not while it plays, not for a loop
// going round, and not while disarmed.
TEST_F(LoopbackSound, TheMixerEndingAOneShotRaisesTheArmedEndSignal) {
    EXPECT_EQ(m_sound->endSignal(), nullptr) << "armed before any wait";
    auto once = make({.seconds = 0.2}, plat::BufferKind::Plain);
    auto loop = make({.seconds = 0.1}, plat::BufferKind::Positional);
    loop->play(true);
    once->play(false);
    m_sound->takeWatchedEnd(true);
    const plat::WakeSignal* signal = m_sound->endSignal();
    ASSERT_NE(signal, nullptr) << "OpenAL Soft sends no source events";
    const auto raisedWithin = [descriptor = int(signal->native())](int ms) {
        pollfd watched{descriptor, POLLIN, 0};
        return ::poll(&watched, 1, ms) == 1;
    };
    render(0.15);
    EXPECT_FALSE(raisedWithin(100));
    render(0.1);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_TRUE(raisedWithin(5000));   // OpenAL's event thread raises it
    m_sound->disarmEndSignal();
    EXPECT_EQ(m_sound->endSignal(), nullptr);
    EXPECT_FALSE(raisedWithin(0)) << "disarming empties it";

    once->setCurrentPosition(0);
    once->play(false);
    render(0.3);
    EXPECT_FALSE(raisedWithin(100)) << "an end while disarmed";
}

// A wait that sleeps on the end signal is given the latest moment a playing one-shot can
// end, as a guard; one that cannot is given the earliest, to look from then on. A
// one-shot that has ended since it was played is due at once either way.
TEST_F(LoopbackSound, TheWatchedEndIsTheLatestWithTheSignalAndTheEarliestWithout) {
    using namespace std::chrono;
    auto once = make({.seconds = 0.5}, plat::BufferKind::Positional);
    for (const bool signalled : {true, false}) {
        once->setCurrentPosition(0);
        once->play(false);
        render(0.2);   // 0.3 s of it are left
        ASSERT_TRUE(once->isPlaying());
        const auto now = steady_clock::now();
        const auto end = m_sound->takeWatchedEnd(signalled);
        if (signalled) EXPECT_GE(end, now + milliseconds(300));
        else EXPECT_LE(end, now + milliseconds(300));
        EXPECT_GE(end, now + milliseconds(200));
        EXPECT_EQ(m_sound->takeWatchedEnd(signalled), steady_clock::time_point::max()) << "forgotten once taken";
        m_sound->disarmEndSignal();
    }
    once->setCurrentPosition(0);
    once->play(false);
    render(0.6);
    const auto end = m_sound->takeWatchedEnd(true);
    EXPECT_LE(end, steady_clock::now());
    m_sound->disarmEndSignal();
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

// A sound keeps playing where it was when headphones are switched on or off.
TEST_F(LoopbackSound, SwitchingHeadphonesKeepsEverySoundWhereItWas) {
    auto loop = make({.seconds = 2.0}, plat::BufferKind::Plain);
    auto oneShot = make({.seconds = 2.0}, plat::BufferKind::Positional);
    loop->play(true);
    oneShot->play(false);
    render(0.5);
    ASSERT_TRUE(m_sound->setHeadphoneMode(true));
    EXPECT_TRUE(loop->isPlaying());
    ASSERT_TRUE(oneShot->isPlaying());
    // The one-shot ends about 1.5 s later, not 2 s: it went on from where it stood.
    const double left = secondsUntilStopped(*oneShot);
    EXPECT_NEAR(left, 1.5, 0.1);
}

// Through headphones the field lies on the horizontal plane around the listener, with
// north ahead. Each source of the field, two squares from the listener, must mix exactly
// as a bare OpenAL Soft device with HRTF mixes a source two units away in that direction
// (OpenAL's own space: -z ahead, +x right), and unlike one in the opposite direction.
TEST(HeadphoneField, NorthIsAheadSouthBehindEastRightWestLeft) {
    struct Case {
        const char* where;
        float x, y;                        // the source on the field; the listener is at (2, 3)
        std::array<float, 3> ahead, opposite;   // in OpenAL's space, relative to the listener
    };
    const Case cases[] = {
        {"north", 2, 1, {0, 0, -2}, {0, 0, 2}},
        {"south", 2, 5, {0, 0, 2}, {0, 0, -2}},
        {"east", 4, 3, {2, 0, 0}, {-2, 0, 0}},
        {"west", 0, 3, {-2, 0, 0}, {2, 0, 0}},
    };
    constexpr size_t kFrames = 8192;
    const plat::WaveData tone = makeTone({.seconds = 1.0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        plat::SoundOptions options;
        options.loopback = true;
        options.headphones = true;
        auto sound = plat::openOpenALSound(options);
        ASSERT_TRUE(sound);
        ASSERT_TRUE(sound->headphoneMode()) << "OpenAL Soft renders no HRTF here";
        auto source = sound->createBuffer(tone, plat::BufferKind::Positional, "tone");
        ASSERT_TRUE(source);
        sound->setListenerPosition(2, 3, 0);
        source->setPosition(c.x, c.y, 0);
        source->play(true);
        const std::vector<float> heard = sound->render(kFrames);
        source.reset();
        sound.reset();

        const std::vector<float> expected = renderBareHrtf(tone, c.ahead, kFrames);
        const std::vector<float> opposite = renderBareHrtf(tone, c.opposite, kFrames);
        ASSERT_EQ(heard.size(), expected.size());
        EXPECT_LT(largestDifference(heard, expected), 1e-5);
        EXPECT_GT(largestDifference(heard, opposite), 0.01);
    }
}

}  // namespace
