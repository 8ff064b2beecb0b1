// A player's own sounds in every common format, made with sox when the test runs, heard
// through OpenAL Soft's loopback device in place of the shipped recordings: a positioned
// sound at the coin's place and loudness whatever the file's depth, rate, channels or codec;
// damaged or oversized files passed over, with their reason in the sounds report, for the
// shipped recording.
#include "audio/ownsounds.h"
#include "audio/soundfile.h"
#include "game/frmMain.h"
#include "platform/fake/fake_platform.h"
#include "platform/real.h"
#include "support/fake_folder.h"
#include "support/real_support.h"

#include <sndfile.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using realtest::rms;

// The fake machine with OpenAL Soft's loopback device in place of the fake sound.
class LoopbackMachine : public plat::fake::FakePlatform {
public:
    using FakePlatform::FakePlatform;
    plat::SoundDevice* sound() override { return device.get(); }
    std::unique_ptr<plat::OpenALSound> device = plat::openOpenALSound({.loopback = true});
};

constexpr double kToneHz = 441;   // whole cycles in a second at 22050 and 48000 samples a second

// One kind of file a player may bring: how sox makes it (or libsndfile, for what sox cannot
// write), from a tone of amplitude 0.5 lasting `seconds`.
struct Format {
    const char* what;
    const char* ending;
    const char* soxOptions;   // the output's options; null: written with libsndfile
    bool leftOnly = false;    // stereo with the tone in the left channel alone
};

const Format kFormats[] = {
    {"8-bit", ".wav", "-r 22050 -c 1 -b 8 -e unsigned-integer"},
    {"16-bit", ".wav", "-r 22050 -c 1 -b 16"},
    {"24-bit, extensible", ".wav", "-r 22050 -c 1 -b 24"},
    {"32-bit integer, extensible", ".wav", "-r 22050 -c 1 -b 32 -e signed-integer"},
    {"32-bit floating point", ".wav", "-r 22050 -c 1 -b 32 -e floating-point"},
    {"16-bit extensible, three channels", ".wav", "-r 22050 -c 3 -b 16"},
    {"48 kHz stereo, 16-bit", ".wav", "-r 48000 -c 2 -b 16", true},
    {"48 kHz stereo, 24-bit", ".wav", "-r 48000 -c 2 -b 24", true},
    {"Ogg Vorbis", ".ogg", "-r 22050 -c 1 -C 6"},
    {"Ogg Vorbis stereo", ".ogg", "-r 44100 -c 2 -C 6", true},
    {"FLAC", ".flac", "-r 22050 -c 1 -b 16"},
    {"FLAC stereo, 24-bit", ".flac", "-r 48000 -c 2 -b 24", true},
    {"Opus", ".opus", nullptr},   // sox cannot write Opus
};

bool run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// Opus through libsndfile: a 48 kHz mono tone.
bool writeOpus(const std::string& path, double seconds) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<float> samples(static_cast<size_t>(seconds * 48000));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(0.5 * std::sin(2 * M_PI * kToneHz * double(i) / 48000));
    const bool written = sf_writef_float(file, samples.data(), sf_count_t(samples.size())) == sf_count_t(samples.size());
    return sf_close(file) == 0 && written;
}

// Makes the tone as `format` at path.
bool makeTone(const Format& format, const std::string& path, double seconds = 1) {
    if (!format.soxOptions) return writeOpus(path, seconds);
    const std::string remix = format.leftOnly ? " remix 1 0" : "";
    std::ostringstream command;
    command << "sox -D -n " << format.soxOptions << " '" << path << "' synth " << seconds << " sine " << kToneHz
            << " vol 0.5" << remix;
    return run(command.str());
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

class OwnSounds : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(machine.device) << "OpenAL Soft's loopback device did not open";
        fs::create_directories(sounds);
        // The reference: the tone as the shipped recordings are, mono 16-bit WAVE.
        ASSERT_TRUE(makeTone(kFormats[1], plat::joinPath(m_reference, "coin.wav"))) << "sox did not run";
    }

    struct Levels {
        double left, right;
    };

    // The coin's sound from the game's coin pool, one cell east of the player, then two cells
    // south: its levels once settled, each side.
    std::vector<Levels> coinHeard(const std::vector<std::string>& folders) {
        machine.folders = folders;
        frmMain game(machine);
        game.objDS = machine.sound();
        game.loadBankSound("coin", game.objCoinSound);
        game.makeSoundPools(false);
        game.intPlayerX = 5;
        game.intPlayerY = 5;
        game.placeListener();
        std::vector<Levels> heard;
        for (const auto& [x, y] : {std::pair{6, 5}, std::pair{5, 7}}) {
            game.arrCoins[1].intX = static_cast<int16_t>(x);
            game.arrCoins[1].intY = static_cast<int16_t>(y);
            game.placeCoin(1);
            heard.push_back(levels(*game.arrCoins[1].objBuffer));
        }
        return heard;
    }

    Levels levels(plat::SoundBuffer& buffer) {
        buffer.play(true);
        render(0.05);
        const std::vector<float> out = render(0.3);
        buffer.stop();
        return {rms(out, 0), rms(out, 1)};
    }

    std::vector<float> render(double seconds) {
        return machine.device->render(static_cast<size_t>(seconds * machine.device->outputRate()));
    }

    // How long a one-shot plays, in seconds of output.
    double playedSeconds(plat::SoundBuffer& buffer) {
        buffer.play(false);
        double played = 0;
        while (buffer.isPlaying() && played < 5) {
            render(0.01);
            played += 0.01;
        }
        return played;
    }

    std::string report() { return readFile(plat::joinPath(sounds, std::string(kOwnSoundsReport))); }

    class Machine : public LoopbackMachine {
    public:
        using LoopbackMachine::LoopbackMachine;
        std::vector<std::string> recordingFolders() override { return folders.empty() ? LoopbackMachine::recordingFolders() : folders; }
        std::vector<std::string> folders;
    };

    Machine machine{plat::fake::makeFakeProgramFolder()};
    const std::string sounds = plat::joinPath(machine.programFolder(), "sounds");
    std::string m_reference = plat::fake::makeFakeTempFolder();
};

// Every format replaces the coin and sits where the coin is, as loud as the shipped form of
// the same tone: east of the player in the right ear alone, south of it in both ears alike.
// A stereo file with the tone in its left channel is mixed down, so it is heard at half the
// amplitude, at the coin's place, not in one ear.
TEST_F(OwnSounds, EachFormatIsHeardAtTheCoinsPlaceAndLoudness) {
    const std::vector<Levels> reference = coinHeard({sounds, m_reference});
    ASSERT_GT(reference[0].right, 0.1);
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.what);
        fs::remove_all(sounds);
        fs::create_directories(sounds);
        ASSERT_TRUE(makeTone(format, plat::joinPath(sounds, std::string("coin") + format.ending)));
        const std::vector<Levels> heard = coinHeard({sounds, machine.programFolder()});
        const double part = format.leftOnly ? 0.5 : 1.0;
        for (size_t i = 0; i < heard.size(); ++i) {
            SCOPED_TRACE(i == 0 ? "east" : "south");
            EXPECT_NEAR(heard[i].left, part * reference[i].left, 0.05 * reference[i].right + 0.002);
            EXPECT_NEAR(heard[i].right, part * reference[i].right, 0.05 * reference[i].right + 0.002);
        }
    }
}

// Beside a positioned sound: a plain sound keeps its two channels, the effects volume
// applies to a replaced effect, and speech of the player's own is played at the speech rate.
TEST_F(OwnSounds, PlainSoundsKeepStereoAndVolumesAndSpeechRateApply) {
    const Format& stereoOgg = kFormats[9];
    const Format& flac = kFormats[10];
    ASSERT_TRUE(makeTone(stereoOgg, plat::joinPath(sounds, "beatLevel.ogg")));
    ASSERT_TRUE(makeTone(flac, plat::joinPath(sounds, "sayLevel.flac")));
    frmMain game(machine);
    game.objDS = machine.sound();
    plat::SoundRef slot;
    game.loadSound("beatLevel", slot);
    const Levels full = levels(*slot);
    EXPECT_NEAR(full.left, 0.5 / M_SQRT2, 0.02);
    EXPECT_LT(full.right, 0.005) << "the right channel stays silent";
    machine.device->setKindVolume(plat::SoundKind::Effect, -602);   // half the amplitude
    const Levels half = levels(*slot);
    EXPECT_NEAR(half.left, full.left / 2, 0.02 * full.left);

    plat::SoundRef speech;
    game.loadSound("sayLevel", speech);
    EXPECT_NEAR(playedSeconds(*speech), 1.0, 0.05);
    game.setSpeechRate(200);
    game.loadSound("sayLevel", speech);
    EXPECT_NEAR(playedSeconds(*speech), 0.5, 0.05);
}

// A damaged file of each format is passed over with its reason, and the shipped coin (of
// the test's program folder: 0.15 s, not the 1 s tone) plays in its place.
TEST_F(OwnSounds, ADamagedFileOfEachFormatIsPassedOverForTheShippedRecording) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.what);
        fs::remove_all(sounds);
        fs::create_directories(sounds);
        const std::string file = std::string("coin") + format.ending;
        const std::string path = plat::joinPath(sounds, file);
        ASSERT_TRUE(makeTone(format, path));
        writeFile(path, readFile(path).substr(0, 24));   // the header cut short

        frmMain game(machine);
        game.objDS = machine.sound();
        testing::internal::CaptureStderr();
        game.reportOwnSounds();
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string text = report();
        const std::string prefix = file + ": passed over: ";
        ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
        const std::string why = text.substr(prefix.size());
        EXPECT_TRUE(why == std::string(kNotASoundFile) + "\n" || why.rfind("could not be read: ", 0) == 0) << why;
        EXPECT_NE(errors.find(text), std::string::npos) << errors;

        game.loadBankSound("coin", game.objCoinSound);
        EXPECT_NEAR(playedSeconds(*game.objCoinSound), 0.15, 0.03);
    }
}

// What the report says of each file, and that a folder with nothing wrong warns of nothing.
TEST_F(OwnSounds, TheReportNamesEachFileUsedAndEachPassedOverWithItsReason) {
    ASSERT_TRUE(makeTone(kFormats[8], plat::joinPath(sounds, "coin.ogg")));
    ASSERT_TRUE(makeTone(kFormats[1], plat::joinPath(sounds, "tick.wav")));
    {
        frmMain game(machine);
        testing::internal::CaptureStderr();
        game.reportOwnSounds();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing wrong, nothing said";
        EXPECT_EQ(report(),
                  "coin.ogg: used in place of the shipped \"coin\"\n"
                  "tick.wav: used in place of the shipped \"tick\"\n");
    }

    // A FLAC whose header claims more than a day of sound: refused before a sample is read.
    const std::string flac = plat::joinPath(sounds, "explode.flac");
    ASSERT_TRUE(makeTone(kFormats[10], flac));
    std::string bytes = readFile(flac);
    ASSERT_EQ(bytes.substr(0, 4), "fLaC");
    // STREAMINFO's total samples: the low 36 bits of its bytes 10..17, all set.
    bytes[21] = static_cast<char>(bytes[21] | 0x0f);
    for (size_t i = 22; i < 26; ++i) bytes[i] = '\xff';
    writeFile(flac, bytes);
    // A file of 300 MB (sparse: nothing written) is refused unread.
    writeFile(plat::joinPath(sounds, "oiltick.ogg"), "");
    fs::resize_file(plat::joinPath(sounds, "oiltick.ogg"), uint64_t{300} << 20);
    ASSERT_TRUE(makeTone(kFormats[1], plat::joinPath(sounds, "coin.wav")));   // before coin.ogg
    ASSERT_TRUE(makeTone(kFormats[8], plat::joinPath(sounds, "dog.ogg")));
    writeFile(plat::joinPath(sounds, "coin.txt"), "a coin");
    ASSERT_TRUE(makeTone(kFormats[1], plat::joinPath(sounds, "enemy.WAV")));
    fs::create_directories(plat::joinPath(sounds, "pack"));

    frmMain game(machine);
    testing::internal::CaptureStderr();
    game.reportOwnSounds();
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string expected =
        "coin.ogg: passed over: coin.wav is used in its place\n"
        "coin.txt: passed over: not a sound file\n"
        "coin.wav: used in place of the shipped \"coin\"\n"
        "dog.ogg: passed over: unknown name\n"
        "enemy.WAV: passed over: not a sound file: its ending must be in small letters\n"
        "explode.flac: passed over: " + tooLongReason() + "\n"
        "oiltick.ogg: passed over: could not be read: it is larger than 256 MB\n"
        "pack: passed over: not a sound file\n"
        "tick.wav: used in place of the shipped \"tick\"\n";
    EXPECT_EQ(report(), expected);
    EXPECT_EQ(errors, "Your sounds in " + sounds + ":\n" + expected);

    // Emptied, the folder keeps no report of files no longer there.
    for (const auto& entry : fs::directory_iterator(sounds))
        if (entry.path().filename() != kOwnSoundsReport) fs::remove_all(entry.path());
    frmMain again(machine);
    again.reportOwnSounds();
    EXPECT_FALSE(fs::exists(plat::joinPath(sounds, std::string(kOwnSoundsReport))));
}

}  // namespace
