// The calibration test heard through OpenAL's loopback device: the tone's pan follows
// the stick's X axis, its pitch the Y axis, and the centre beep is loud, quiet or silent.
#include "support/tool_fixture.h"

#include <cmath>
#include <cstdlib>
#include <complex>

namespace tooltest {
namespace {

constexpr double kFullAmplitude = 0.5;   // of the test tones

// The amplitude of one frequency in one channel of interleaved stereo: one bin of the
// Fourier transform at exactly that frequency.
double amplitudeAt(const std::vector<float>& stereo, int channel, double hz, int rate) {
    std::complex<double> sum;
    const size_t frames = stereo.size() / 2;
    for (size_t f = 0; f < frames; ++f)
        sum += double(stereo[2 * f + channel]) * std::polar(1.0, -2.0 * M_PI * hz * double(f) / rate);
    return frames ? 2.0 * std::abs(sum) / double(frames) : 0.0;
}

class Calibration : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(start());
        logic().cmdTestClick();
        ASSERT_TRUE(logic().toneLooping());
    }

    // What the loopback device plays once the sound has settled.
    std::vector<float> listen(double seconds = 0.5) {
        machine.loopback->render(size_t(0.05 * machine.loopback->outputRate()));
        return machine.loopback->render(size_t(seconds * machine.loopback->outputRate()));
    }

    double level(const std::vector<float>& out, int channel, double hz) {
        return amplitudeAt(out, channel, hz, machine.loopback->outputRate()) / kFullAmplitude;
    }
};

TEST_F(Calibration, TonePanFollowsTheXAxis) {
    struct Case {
        int32_t x;
        int32_t pan;
        double left, right;   // parts of the full level
    };
    const Case cases[] = {
        {0, -10000, 1, 0},
        {2500, -5000, 1, std::pow(10.0, -5000 / 2000.0)},
        {5000, 0, 1, 1},
        {7500, 5000, std::pow(10.0, -5000 / 2000.0), 1},
        {10000, 10000, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "X " << c.x);
        moveStick(c.x, 5000);
        EXPECT_EQ(logic().objTone->pan(), c.pan);
        const auto out = listen();
        EXPECT_NEAR(level(out, 0, kToneHz), c.left, 0.02);
        EXPECT_NEAR(level(out, 1, kToneHz), c.right, 0.02);
    }
}

TEST_F(Calibration, TonePitchFollowsTheYAxis) {
    struct Case {
        int32_t y;
        uint32_t rate;
    };
    const Case cases[] = {
        {0, 19550},      // fully up
        {2001, 20550},   // half of -2999, rounded down
        {5000, 22050},
        {7001, 23050},
        {10000, 24550},  // fully down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Y " << c.y);
        moveStick(0, c.y);   // X hard left keeps the beep silent
        EXPECT_EQ(logic().objTone->frequency(), c.rate);
        const double expectedHz = kToneHz * c.rate / 22050.0;
        const auto out = listen();
        EXPECT_NEAR(realtest::pitchOf(out, 0, machine.loopback->outputRate()), expectedHz, 3.0);
        EXPECT_GT(level(out, 0, expectedHz), 0.9);
    }
}

TEST_F(Calibration, BeepIsLoudAtTheCentreQuieterNearItAndSilentFurtherOff) {
    struct Heard {
        int32_t x, y;
        double beep;   // part of the full level
    };
    const Heard heard[] = {
        {5000, 5000, 1.0},
        {5300, 5000, 0.1},    // 3% off: 20 dB down
        {5000, 4700, 0.1},
        {5600, 5000, 0.0},    // 6% off: silent
        {5000, 4400, 0.0},
        {5000, 5000, 1.0},
    };
    for (const Heard& h : heard) {
        SCOPED_TRACE(testing::Message() << "stick at " << h.x << ", " << h.y);
        moveStick(h.x, h.y);
        const auto out = listen();
        // The resampler takes a little off a high beep: 3% leeway, and near silence for none.
        for (int channel : {0, 1}) EXPECT_NEAR(level(out, channel, kBeepHz), h.beep, 0.03 * h.beep + 0.005);
    }

    struct Edge {
        int32_t x, y;
        bool playing;
        int32_t volume;
    };
    const Edge edges[] = {
        {5050, 4950, true, 0},      {4950, 5050, true, 0},     {5051, 5000, true, -2000},
        {5000, 4949, true, -2000},  {5500, 4500, true, -2000}, {5501, 5000, false, 0},
        {4499, 5000, false, 0},     {5000, 5501, false, 0},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(testing::Message() << "stick at " << e.x << ", " << e.y);
        moveStick(e.x, e.y);
        EXPECT_EQ(logic().objBeep->isPlaying(), e.playing);
        if (e.playing) {
            EXPECT_EQ(logic().objBeep->volume(), e.volume);
        }
        moveStick(5000, 5000);
    }
}

TEST_F(Calibration, TestButtonAgainStopsBothSoundsAndInstructionsShowOnce) {
    const std::string instructions = machine.shown.back().text;
    EXPECT_TRUE(instructions.starts_with("You have activated the joystick test feature."));
    EXPECT_TRUE(instructions.ends_with("Click the test button again to stop the sound once you are done."));
    EXPECT_EQ(machine.shown.back().icon, plat::MessageIcon::None);
    EXPECT_EQ(machine.shown.back().title, "Clatterbox Joystick");

    auto out = listen();
    EXPECT_GT(level(out, 0, kToneHz), 0.9);
    EXPECT_GT(level(out, 0, kBeepHz), 0.9);

    logic().cmdTestClick();
    EXPECT_FALSE(logic().toneLooping());
    EXPECT_FALSE(logic().objBeep->isPlaying());
    out = listen();
    EXPECT_LT(realtest::rms(out, 0) + realtest::rms(out, 1), 1e-4);
    // Moving the stick with the test stopped brings no beep back.
    moveStick(5000, 5050);
    EXPECT_FALSE(logic().objBeep->isPlaying());

    logic().cmdTestClick();
    EXPECT_TRUE(logic().toneLooping());
    EXPECT_EQ(machine.count(instructions), 1);
    EXPECT_GT(level(listen(), 1, kToneHz), 0.9);
}

TEST_F(Calibration, SavingOrExitingStopsBothSounds) {
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "Save" : "Exit");
        if (!form) {
            ASSERT_TRUE(start());
            logic().cmdTestClick();
        }
        ASSERT_GT(level(listen(), 0, kBeepHz), 0.9);
        if (save) logic().cmdSaveClick();
        else logic().cmdExitClick();
        EXPECT_TRUE(logic().hasEnded());
        const auto out = listen();
        EXPECT_LT(realtest::rms(out, 0) + realtest::rms(out, 1), 1e-4);
        form.reset();
    }
}

// The player's own tone, in a format of theirs, takes the place of the shipped one: here
// an Ogg Vorbis tone an octave up, stereo, made by sox.
TEST_F(ToolTest, APlayersOwnToneInAnotherFormatIsTheToneHeard) {
    const std::string sounds = machine.folder + "/sounds";
    ASSERT_EQ(std::system(("mkdir -p '" + sounds + "' && sox -D -n -r 22050 -c 2 -C 6 '" + sounds +
                           "/tone1.ogg' synth 1 sine 882 vol 0.5")
                              .c_str()),
              0);
    ASSERT_TRUE(start());
    logic().cmdTestClick();
    ASSERT_TRUE(logic().toneLooping());
    moveStick(0, 5000);   // the tone in the left ear alone, the beep silent
    machine.loopback->render(size_t(0.05 * machine.loopback->outputRate()));
    const auto out = machine.loopback->render(size_t(0.5 * machine.loopback->outputRate()));
    const int rate = machine.loopback->outputRate();
    EXPECT_NEAR(amplitudeAt(out, 0, 882, rate), kFullAmplitude, 0.03);
    EXPECT_LT(amplitudeAt(out, 0, kToneHz, rate), 0.01) << "the shipped tone is not heard";
}

}  // namespace
}  // namespace tooltest
