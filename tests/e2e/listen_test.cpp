// The ear itself: recordings mixed into a made-up capture are found where they were
// put, on the side they were put, and nowhere else.
#include "e2e/capture.h"
#include "e2e/listen.h"

#include "audio/wavefile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace e2e {
namespace {

std::string binFolder() {
    const char* bin = std::getenv("CLATTERBOX_BIN");
    return bin && *bin ? bin : "";
}

// A recording as floats at 44100 Hz, the capture's rate, by linear interpolation.
std::vector<float> at44100(const std::string& name) {
    plat::WaveData wave;
    if (!readWaveFile(binFolder(), name + ".wav", true, wave)) throw std::runtime_error("no " + name);
    const std::vector<float> samples = decodeSamples(wave.bytes.data(), std::min<size_t>(wave.length, wave.bytes.size()),
                                                     wave.format.formatTag, wave.format.bitsPerSample);
    const double step = wave.format.samplesPerSec / 44100.0;
    std::vector<float> out;
    for (double at = 0; at + 1 < samples.size(); at += step) {
        const size_t i = size_t(at);
        const double f = at - i;
        out.push_back(float(samples[i] * (1 - f) + samples[i + 1] * f));
    }
    return out;
}

struct Placed {
    std::string name;
    double at;      // seconds
    float left, right;
};

// A capture as OpenAL Soft's wave writer leaves it while it runs: the extensible
// header, sizes not yet filled in, 16-bit stereo at 44100 Hz, and a little hiss.
class MadeCapture {
public:
    MadeCapture(double seconds, const std::vector<Placed>& sounds) : m_stereo(size_t(seconds * 44100) * 2) {
        std::mt19937 noise(7);
        std::normal_distribution<float> hiss(0.0f, 0.003f);
        for (float& v : m_stereo) v = hiss(noise);
        for (const Placed& p : sounds) {
            const std::vector<float> mono = at44100(p.name);
            const size_t start = size_t(p.at * 44100);
            for (size_t i = 0; i < mono.size() && start + i < m_stereo.size() / 2; ++i) {
                m_stereo[2 * (start + i)] += p.left * mono[i];
                m_stereo[2 * (start + i) + 1] += p.right * mono[i];
            }
        }
        m_path = (std::filesystem::temp_directory_path() / ("clatterbox-ear-" + std::to_string(::getpid()) + ".wav")).string();
    }
    ~MadeCapture() { std::filesystem::remove(m_path); }

    // Writes the header and the first `seconds` of audio; later calls add the rest up to there.
    void writeUpTo(double seconds) {
        std::ofstream out(m_path, std::ios::binary | std::ios::app);
        if (m_written == 0) {
            const uint8_t header[] = {'R', 'I', 'F', 'F', 0xff, 0xff, 0xff, 0xff, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                      40, 0, 0, 0, 0xfe, 0xff, 2, 0, 0x44, 0xac, 0, 0, 0x10, 0xb1, 2, 0, 4, 0, 16, 0,
                                      22, 0, 16, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38,
                                      0x9b, 0x71, 'd', 'a', 't', 'a', 0xff, 0xff, 0xff, 0xff};
            out.write(reinterpret_cast<const char*>(header), sizeof header);
        }
        const size_t until = std::min(m_stereo.size(), size_t(seconds * 44100) * 2);
        for (; m_written < until; ++m_written) {
            const auto v = int16_t(std::lround(std::clamp(m_stereo[m_written], -1.0f, 1.0f) * 32767));
            out.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    const std::string& path() const { return m_path; }

private:
    std::vector<float> m_stereo;
    std::string m_path;
    size_t m_written = 0;
};

class EarTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (binFolder().empty() || !std::filesystem::exists(binFolder() + "/startGame.wav"))
            GTEST_SKIP() << "the recordings are not built (CLATTERBOX_BIN)";
    }
};

TEST_F(EarTest, FindsEachRecordingWhereAndOnTheSideItWasPut) {
    MadeCapture made(9, {{"startGame", 0.5, 1, 1},
                         {"options", 2.25, 1, 0},
                         {"startGame", 4.0, 0, 0.3f},
                         {"quit", 5.5, 0.7f, 0.7f},
                         {"smash", 5.6, 0.15f, 0.15f},   // a far crash under "quit"
                         {"smash", 7.5, 1, 1}});
    made.writeUpTo(9);
    CaptureFile capture(made.path());
    ASSERT_TRUE(capture.update());
    Ear ear(binFolder());

    const auto starts = findAll(capture.audio(), ear.sound("startGame"), 0, 9, 0.7);
    ASSERT_EQ(starts.size(), 2u);
    // The template starts where the recording's sound does, after its silent lead-in.
    EXPECT_NEAR(starts[0].at, 0.5, 0.3);
    EXPECT_NEAR(starts[1].at - starts[0].at, 3.5, 0.01);
    EXPECT_TRUE(starts[0].centred());
    EXPECT_TRUE(starts[1].onRight());
    EXPECT_NEAR(starts[1].right, 0.3, 0.05);

    const auto options = findAll(capture.audio(), ear.sound("options"), 0, 9, 0.7);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_TRUE(options[0].onLeft());
    EXPECT_GT(options[0].score, 0.95);

    EXPECT_EQ(findAll(capture.audio(), ear.sound("quit"), 0, 9, 0.7).size(), 1u);
    const auto crashes = findAll(capture.audio(), ear.sound("smash"), 0, 9, 0.7);
    ASSERT_EQ(crashes.size(), 1u) << "the far crash drowns in the speech";
    EXPECT_NEAR(crashes[0].at, 7.5, 0.05);
    // Recordings that were never played are not heard.
    for (const char* absent : {"viewLocalTop10", "thanks", "dif1", "sayLevel"})
        EXPECT_TRUE(findAll(capture.audio(), ear.sound(absent), 0, 9, 0.7).empty()) << absent;
}

TEST_F(EarTest, ReadsACaptureWhileItIsWrittenAndHearsOnlyWhatIsThere) {
    MadeCapture made(6, {{"arrows", 0.5, 1, 1}, {"startGame", 4.8, 1, 1}});
    CaptureFile capture(made.path());
    EXPECT_FALSE(capture.update()) << "nothing written yet";
    made.writeUpTo(2.5);
    ASSERT_TRUE(capture.update());
    EXPECT_NEAR(capture.audio().seconds(), 2.5, 0.01);
    Ear ear(binFolder());
    // Only the start of the instructions is there so far: the whole template cannot match,
    // its first second does.
    EXPECT_TRUE(findAll(capture.audio(), ear.start("arrows", 3.0), 0, 10, 0.7).empty());
    EXPECT_EQ(findAll(capture.audio(), ear.start("arrows", 1.0), 0, 10, 0.7).size(), 1u);
    made.writeUpTo(6);
    ASSERT_TRUE(capture.update());
    EXPECT_NEAR(capture.audio().seconds(), 6, 0.01);
    EXPECT_EQ(findAll(capture.audio(), ear.start("arrows", 3.0), 0, 10, 0.7).size(), 1u);
    const auto item = findAll(capture.audio(), ear.sound("startGame"), 2, 10, 0.7);
    ASSERT_EQ(item.size(), 1u);
    EXPECT_GT(item[0].score, 0.95) << "read in two parts, the capture is one piece";
}

TEST_F(EarTest, APartOfARecordingIsFoundAtItsOwnPlace) {
    MadeCapture made(8, {{"arrows", 1.0, 1, 1}});
    made.writeUpTo(8);
    CaptureFile capture(made.path());
    ASSERT_TRUE(capture.update());
    Ear ear(binFolder());
    const auto whole = findAll(capture.audio(), ear.sound("arrows"), 0, 8, 0.7);
    const auto later = findAll(capture.audio(), ear.part("arrows", 2, 1), 0, 8, 0.7);
    ASSERT_EQ(whole.size(), 1u);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_NEAR(later[0].at - whole[0].at, 2, 0.01);
}

// A coin's chime plays with the step that takes it, often under the approach cue of a
// wall near by and after the coin's own last ping: in the whole spectrum those hide it,
// in its own pitches it stands out. Neither of the others alone sounds like it there.
TEST_F(EarTest, AChimeUnderOtherSoundsIsFoundInItsOwnPitches) {
    MadeCapture made(7, {{"coin", 0.9, 1.5f, 1.5f},
                         {"getCoin", 1.0, 1, 1},
                         {"approach4", 1.0, 1.2f, 1.2f},
                         {"getCoin", 3.0, 1, 1},
                         {"coin", 5.0, 1.5f, 1.5f},
                         {"approach1", 6.0, 1, 1}});
    made.writeUpTo(7);
    CaptureFile capture(made.path());
    ASSERT_TRUE(capture.update());
    Ear ear(binFolder());
    const Template& chime = ear.part("getCoin", 0, 0.2);

    const auto whole = findAll(capture.audio(), chime, 0, 7, 0.7);
    ASSERT_EQ(whole.size(), 1u) << "in the whole spectrum only the chime on its own is heard";
    EXPECT_NEAR(whole[0].at, 3.0, 0.02);

    const auto own = findAllInOwnBands(capture.audio(), chime, 0, 7, 0.85);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_NEAR(own[0].at, 1.0, 0.02);
    EXPECT_NEAR(own[1].at - own[0].at, 2.0, 0.005);
    EXPECT_GT(own[1].score, 0.95);
    EXPECT_TRUE(own[0].centred());
    // Searched from part of the way in, a hearing keeps its place in the capture; a chime
    // already under way where the search begins is not heard again there.
    const auto later = findAllInOwnBands(capture.audio(), chime, 2.5, 7, 0.85);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_NEAR(later[0].at, own[1].at, 0.001);
    // The chime's second note alone, searched from within it (as a later look begins):
    // no hearing as loud as a chime (a quarter of the recording) is made of its cut-off rest.
    const Template& secondNote = ear.part("getCoin", 0.05, 0.2);
    for (double partWay : {0.07, 0.09, 0.11, 0.13}) {
        for (const Heard& h : findAllInOwnBands(capture.audio(), secondNote, 3.0 + partWay, 7, 0.7))
            EXPECT_LT(std::min(h.left, h.right), 0.25) << "from " << partWay << " s in, heard at " << h.at;
    }
}

}  // namespace
}  // namespace e2e
