// The sound device when there is no sound card or the card goes away: the mix written
// to a file instead, and every buffer made again on a device opened afresh.
#include "e2e/capture.h"
#include "e2e/listen.h"
#include "platform/real.h"
#include "support/loopback_fixture.h"
#include "support/real_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using realtest::makeTone;
using realtest::rms;
using realtest::Tone;

using DeviceRecovery = realtest::LoopbackTest;

TEST_F(DeviceRecovery, AReopenedDeviceKeepsEveryBufferWithItsSettings) {
    const auto loop = make({.hz = 441, .seconds = 0.5}, plat::BufferKind::Plain);
    loop->setPan(-10000);
    loop->setVolume(-600);
    loop->play(true);
    render(0.05);
    const auto before = render(0.2);
    const auto oneShot = make({.hz = 882, .seconds = 2.0}, plat::BufferKind::Plain);
    oneShot->play(false);
    const auto paused = make({.hz = 661.5, .seconds = 1.0}, plat::BufferKind::Positional);
    paused->setPosition(3, 0, 0);
    paused->play(false);
    render(0.3);
    paused->stop();
    m_sound->setListenerPosition(5, 0, 0);

    ASSERT_TRUE(m_sound->reopen());

    render(0.05);
    const auto after = render(0.2);
    EXPECT_TRUE(loop->isPlaying()) << "a loop plays on";
    EXPECT_FALSE(oneShot->isPlaying()) << "a one-shot is over";
    EXPECT_FALSE(paused->isPlaying());
    EXPECT_NEAR(rms(after, 0), rms(before, 0), rms(before, 0) * 0.1) << "the same volume on the left";
    EXPECT_LT(rms(after, 1), rms(after, 0) * 0.01) << "and the pan still holds";
    EXPECT_EQ(loop->volume(), -600);
    EXPECT_EQ(loop->pan(), -10000);

    // The paused buffer goes on from where it stood, heard from the listener's place:
    // the listener at 5 hears the source at 3 on the left.
    loop->stop();
    paused->play(false);
    render(0.05);
    const auto resumed = render(0.2);
    EXPECT_GT(rms(resumed, 0), 0.01);
    EXPECT_LT(rms(resumed, 1), rms(resumed, 0) * 0.2);
    render(0.8);
    EXPECT_FALSE(paused->isPlaying()) << "1 s of tone, 0.3 s of it played before";

    // New buffers and duplicates work on the new device.
    const auto copy = m_sound->duplicate(*oneShot);
    ASSERT_TRUE(copy);
    copy->setPan(10000);
    copy->play(false);
    const auto fresh = render(0.2);
    EXPECT_GT(rms(fresh, 1), 0.1);
    EXPECT_LT(rms(fresh, 0), 0.01);
}

TEST_F(DeviceRecovery, ALoopbackDeviceNeverCountsAsLost) {
    EXPECT_TRUE(m_sound->keepConnected());
    EXPECT_TRUE(m_sound->outputFile().empty());
}

// Without the device asked for, the sound is played into the fallback file, in real time.
TEST(NoSoundDevice, TheMixIsWrittenToTheFallbackFile) {
    realtest::TempFolder folder;
    plat::SoundOptions options;
    options.deviceName = "Clatterbox test: a device that is not there";
    options.fallbackFile = folder.path() + "/sound.wav";
    auto sound = plat::openOpenALSound(options);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->outputFile(), options.fallbackFile);
    EXPECT_FALSE(sound->keepConnected()) << "the file is not the device";
    EXPECT_TRUE(sound->render(100).empty()) << "the writer mixes, not the caller";

    auto tone = sound->createBuffer(makeTone({.hz = 441, .seconds = 0.3}), plat::BufferKind::Plain, "tone");
    ASSERT_TRUE(tone);
    tone->setPan(10000);
    tone->play(false);
    // The file fills at the pace of the clock.
    for (int wait = 0; wait < 200 && tone->isPlaying(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(tone->isPlaying());
    tone.reset();
    sound.reset();

    e2e::CaptureFile capture(options.fallbackFile);
    ASSERT_TRUE(capture.update());
    const e2e::Stereo& audio = capture.audio();
    EXPECT_GT(audio.seconds(), 0.25);
    // Finished, the header gives the size of the samples exactly.
    const auto size = std::filesystem::file_size(options.fallbackFile);
    std::ifstream file(options.fallbackFile, std::ios::binary);
    uint8_t header[44];
    file.read(reinterpret_cast<char*>(header), 44);
    const uint32_t dataSize = header[40] | header[41] << 8 | header[42] << 16 | uint32_t(header[43]) << 24;
    EXPECT_EQ(dataSize + 44, size);
    double left = 0, right = 0;
    for (size_t i = 0; i < audio.mix.size(); ++i) {
        left += double(audio.left[i]) * audio.left[i];
        right += double(audio.right[i]) * audio.right[i];
    }
    EXPECT_GT(right, 100 * left + 1e-3) << "the tone, on the right";
}

// Asked to keep one second, the file is a whole WAVE file no longer than that whenever it
// is read, through a run several times longer, and at the end holds the latest sound only.
TEST(NoSoundDevice, TheFileKeepsOnlyTheLatestSecondsAndIsWholeWheneverRead) {
    realtest::TempFolder folder;
    plat::SoundOptions options;
    options.deviceName = "Clatterbox test: a device that is not there";
    options.fallbackFile = folder.path() + "/sound.wav";
    options.fallbackSeconds = 1;
    auto sound = plat::openOpenALSound(options);
    ASSERT_TRUE(sound);
    ASSERT_EQ(sound->outputFile(), options.fallbackFile);
    const uint64_t largest = 44 + uint64_t(sound->outputRate()) * 4;

    // Three seconds of a tone on the left, then one and a half on the right.
    auto early = sound->createBuffer(makeTone({.hz = 441, .seconds = 3.0}), plat::BufferKind::Plain, "early");
    auto late = sound->createBuffer(makeTone({.hz = 882, .seconds = 1.5}), plat::BufferKind::Plain, "late");
    ASSERT_TRUE(early && late);
    early->setPan(-10000);
    late->setPan(10000);
    ino_t file = 0;
    size_t newFiles = 0;
    std::string problem;
    const auto watch = [&](plat::SoundBuffer& tone) {
        for (int wait = 0; wait < 400 && tone.isPlaying(); ++wait) {
            if (problem.empty()) problem = e2e::waveFileProblem(options.fallbackFile, largest);
            struct stat info {};
            if (::stat(options.fallbackFile.c_str(), &info) == 0 && info.st_ino != file) {
                newFiles += file != 0;
                file = info.st_ino;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    early->play(false);
    watch(*early);
    late->play(false);
    watch(*late);
    ASSERT_FALSE(late->isPlaying());
    early.reset();
    late.reset();
    sound.reset();

    EXPECT_EQ(problem, "") << "while it was written";
    EXPECT_EQ(e2e::waveFileProblem(options.fallbackFile, largest), "") << "when it was finished";
    EXPECT_GE(newFiles, 4u) << "the file began again with its latest half every half second or so";
    e2e::CaptureFile capture(options.fallbackFile);
    ASSERT_TRUE(capture.update());
    const e2e::Stereo& audio = capture.audio();
    EXPECT_GE(audio.seconds(), 0.45);
    EXPECT_LE(audio.seconds(), 1.01);
    double left = 0, right = 0;
    for (size_t i = 0; i < audio.mix.size(); ++i) {
        left += double(audio.left[i]) * audio.left[i];
        right += double(audio.right[i]) * audio.right[i];
    }
    EXPECT_GT(right, 1000 * left + 1e-3) << "only the late tone, on the right";
}

}  // namespace
