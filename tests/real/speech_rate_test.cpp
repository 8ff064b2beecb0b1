// Speech rates heard through OpenAL Soft's loopback device: speech at a faster rate is
// shorter by the rate and keeps its pitch, measured on a steady voiced sound and on the
// game's own recorded speech.
#include "audio/speechrate.h"
#include "audio/wavefile.h"
#include "support/loopback_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A vowel-like sound: a 140 Hz fundamental with eight falling harmonics, 1.2 s long,
// faded in and out over 20 ms. Mono, 16-bit, 22050 Hz, as the game's speech.
plat::WaveData voicedSound() {
    constexpr uint32_t kRate = 22050;
    constexpr size_t kFrames = kRate * 12 / 10;
    constexpr size_t kFade = kRate / 50;
    plat::WaveData wave;
    wave.format = {.formatTag = 1, .channels = 1, .samplesPerSec = kRate, .avgBytesPerSec = 2 * kRate,
                   .blockAlign = 2, .bitsPerSample = 16};
    for (size_t i = 0; i < kFrames; ++i) {
        double v = 0;
        for (int k = 1; k <= 8; ++k) v += std::sin(2 * M_PI * 140 * k * double(i) / kRate) / k;
        const double fade = std::min({1.0, double(i) / kFade, double(kFrames - i) / kFade});
        const auto s = static_cast<int16_t>(std::lround(0.25 * v * fade * 32767));
        wave.bytes.push_back(static_cast<uint8_t>(s & 0xff));
        wave.bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xff));
    }
    wave.length = static_cast<uint32_t>(wave.bytes.size());
    return wave;
}

// The median fundamental of the voiced 40 ms frames (every 10 ms) of a mono signal: in each frame the
// shortest lag whose normalised autocorrelation peaks within 10% of the highest between
// 70 and 400 Hz (a whole number of periods scores as high as one), refined between
// samples; a frame is voiced when that peak is above 0.6 and it is not near silence.
double fundamental(const std::vector<float>& x, int rate) {
    const size_t n = static_cast<size_t>(rate) / 25;
    const size_t shortest = static_cast<size_t>(rate) / 400, longest = static_cast<size_t>(rate) / 70;
    float peak = 0;
    for (float v : x) peak = std::max(peak, std::fabs(v));
    std::vector<double> found;
    for (size_t start = 0; start + n + longest < x.size(); start += n / 4) {
        double energy = 0;
        for (size_t i = 0; i < n; ++i) energy += double(x[start + i]) * x[start + i];
        if (std::sqrt(energy / n) < 0.05 * peak) continue;
        std::vector<double> ac(longest + 2);
        for (size_t lag = shortest - 1; lag <= longest + 1; ++lag) {
            double sum = 0;
            for (size_t i = 0; i < n; ++i) sum += double(x[start + i]) * x[start + i + lag];
            ac[lag] = sum / energy;
        }
        size_t highest = shortest;
        for (size_t lag = shortest; lag <= longest; ++lag)
            if (ac[lag] > ac[highest]) highest = lag;
        if (ac[highest] < 0.6) continue;
        size_t best = highest;
        for (size_t lag = shortest; lag < highest; ++lag) {
            if (ac[lag] >= 0.9 * ac[highest] && ac[lag] >= ac[lag - 1] && ac[lag] >= ac[lag + 1]) {
                best = lag;
                break;
            }
        }
        const double a = ac[best - 1], b = ac[best], c = ac[best + 1];
        const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
        found.push_back(rate / (double(best) + shift));
    }
    if (found.empty()) return 0;
    std::nth_element(found.begin(), found.begin() + found.size() / 2, found.end());
    return found[found.size() / 2];
}

// Seconds from the first to the last sample above 2% of the peak.
double soundingSeconds(const std::vector<float>& x, int rate) {
    float peak = 0;
    for (float v : x) peak = std::max(peak, std::fabs(v));
    const auto loud = [&](float v) { return std::fabs(v) > 0.02f * peak; };
    const auto first = std::find_if(x.begin(), x.end(), loud);
    const auto last = std::find_if(x.rbegin(), x.rend(), loud);
    if (first == x.end()) return 0;
    return double(std::distance(first, last.base())) / rate;
}

class SpeechRateLoopback : public realtest::LoopbackTest {
protected:
    // Plays the recording at `percent` once to its end: the left channel of the mix.
    std::vector<float> heardAt(const plat::WaveData& recorded, int percent) {
        plat::WaveData wave = recorded;
        if (percent != kNormalSpeechRate) {
            EXPECT_TRUE(stretchSpeech(recorded, percent, wave));
        }
        auto buffer = m_sound->createBuffer(wave, plat::BufferKind::Plain, "speech");
        EXPECT_TRUE(buffer);
        if (!buffer) return {};
        buffer->play(false);
        std::vector<float> left;
        for (int step = 0; step < 400 && buffer->isPlaying(); ++step) takeLeft(render(0.02), left);
        takeLeft(render(0.05), left);
        return left;
    }

    // Every rate against the recorded speed: length divided by the rate within 3%, the
    // fundamental within 3%. The measures go to the test's report (--gtest_output=xml).
    void expectRatesKeepPitch(const plat::WaveData& recorded, const std::string& name) {
        const int rate = static_cast<int>(m_sound->outputRate());
        const std::vector<float> normal = heardAt(recorded, kNormalSpeechRate);
        const double normalSeconds = soundingSeconds(normal, rate), normalPitch = fundamental(normal, rate);
        ASSERT_GT(normalPitch, 0) << "no voiced frame in the recording";
        for (int percent : kSpeechRates) {
            if (percent == kNormalSpeechRate) continue;
            const std::vector<float> fast = heardAt(recorded, percent);
            const double expected = normalSeconds * 100 / percent;
            const double seconds = soundingSeconds(fast, rate), pitch = fundamental(fast, rate);
            EXPECT_NEAR(seconds, expected, 0.03 * expected) << "length at " << percent << "%";
            EXPECT_NEAR(pitch, normalPitch, 0.03 * normalPitch) << "pitch at " << percent << "%";
            const std::string key = name + "_" + std::to_string(percent);
            RecordProperty(key + "_length_ratio", std::to_string(normalSeconds / seconds));
            RecordProperty(key + "_pitch_ratio", std::to_string(pitch / normalPitch));
        }
    }

private:
    static void takeLeft(const std::vector<float>& stereo, std::vector<float>& left) {
        for (size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
    }
};

TEST_F(SpeechRateLoopback, AVoicedSoundIsShorterByTheRateAndKeepsItsPitch) {
    const plat::WaveData voiced = voicedSound();
    expectRatesKeepPitch(voiced, "voiced");
    EXPECT_NEAR(fundamental(heardAt(voiced, 200), static_cast<int>(m_sound->outputRate())), 140, 140 * 0.03);
}

// The game's own speech, made by the build beside the programs: a rising question, a
// falling sentence, a menu item.
TEST_F(SpeechRateLoopback, RecordedSpeechIsShorterByTheRateAndKeepsItsPitch) {
    const char* bin = std::getenv("CLATTERBOX_BIN");
    for (const char* name : {"beatHigh", "enoughCoins", "startGame"}) {
        SCOPED_TRACE(name);
        plat::WaveData speech;
        if (!bin || !readWaveFile(bin, std::string(name) + ".wav", true, speech)) {
            GTEST_SKIP() << "no recordings were made";
        }
        expectRatesKeepPitch(speech, name);
    }
}

}  // namespace
