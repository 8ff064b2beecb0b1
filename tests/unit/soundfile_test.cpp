// Decoding sound files the wave reader does not play: samples converted exactly to 16-bit,
// channels mixed down by their average, and files refused with the reason a player reads.
#include "audio/soundfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A WAVE file with a 16-byte format chunk and the given sample bytes.
std::vector<uint8_t> waveFile(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits,
                              const std::vector<uint8_t>& samples) {
    // The lambdas write little-endian: u16 puts the low byte first, and u32 writes its low half,
    // then its high half.
    std::vector<uint8_t> out;
    const auto u16 = [&](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const auto u32 = [&](uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    const auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
    };
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    tag("RIFF");
    // The RIFF size counts everything after this field: "WAVE" (4), the format chunk header and
    // body (8 + 16) and the data header (8), which is 36 plus the samples.
    u32(static_cast<uint32_t>(36 + samples.size()));
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(formatTag);
    u16(channels);
    u32(rate);
    u32(rate * block);
    u16(block);
    u16(bits);
    tag("data");
    u32(static_cast<uint32_t>(samples.size()));
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

// Each value is stored as the three low bytes of its 24 bits, low byte first. For example,
// -0x200000 becomes 00 00 E0.
std::vector<uint8_t> int24(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> bytes;
    for (int32_t v : values)
        for (int shift : {0, 8, 16}) bytes.push_back(static_cast<uint8_t>(v >> shift));
    return bytes;
}

// The floats are copied byte for byte as the machine stores them, with no conversion to a fixed
// order.
std::vector<uint8_t> float32(std::initializer_list<float> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

// Reads the decoded bytes back as 16-bit samples in the machine's own order. An odd trailing byte
// would be left out.
std::vector<int16_t> samplesOf(const plat::WaveData& wave) {
    std::vector<int16_t> samples(wave.bytes.size() / 2);
    std::memcpy(samples.data(), wave.bytes.data(), samples.size() * 2);
    return samples;
}

TEST(SoundFile, ConvertsToSixteenBitsAndMixesDownByTheAverage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        SoundChannels wanted;
        uint16_t channels;
        std::vector<int16_t> expected;
    };
    // 24-bit: 0x400000 is half of full scale, 0xE00000 a quarter below zero.
    const auto stereo24 = waveFile(1, 2, 48000, 24, int24({0x400000, -0x200000, -0x800000, 0x7fffff}));
    // Expected values: 0x400000 / 256 = 16384 and -0x200000 / 256 = -8192. -0x800000 comes out as
    // -32767, not -32768, so both signs stop at 32767. Mono averages each frame: (16384 - 8192) /
    // 2 = 4096 and (-32767 + 32767) / 2 = 0. Floats scale by 32767: 0.25 gives 8191.75, which
    // becomes 8192. 1.5 and -2.0 clip. Three channels average (0.75 + 0 - 0.15) / 3 = 0.2, and 0.2
    // * 32767 = 6553.4 becomes 6553.
    const Case cases[] = {
        {"24-bit stereo kept", stereo24, SoundChannels::MonoOrStereo, 2, {16384, -8192, -32767, 32767}},
        {"24-bit stereo mixed down", stereo24, SoundChannels::Mono, 1, {4096, 0}},
        {"floating point clipped at full scale", waveFile(3, 1, 22050, 32, float32({1.5f, -2.0f, 0.25f})),
         SoundChannels::MonoOrStereo, 1, {32767, -32767, 8192}},
        {"three channels mixed down even where stereo may stay",
         waveFile(3, 3, 22050, 32, float32({0.75f, 0.0f, -0.15f})), SoundChannels::MonoOrStereo, 1, {6553}},
    };
    // Every result must be 16-bit PCM with two bytes per channel in a frame, and with length equal
    // to the byte count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::WaveData wave;
        std::string why;
        ASSERT_TRUE(decodeSoundBytes(c.file, c.wanted, wave, &why)) << why;
        EXPECT_EQ(wave.format.formatTag, 1);
        EXPECT_EQ(wave.format.bitsPerSample, 16);
        EXPECT_EQ(wave.format.channels, c.channels);
        EXPECT_EQ(wave.format.blockAlign, 2 * c.channels);
        EXPECT_EQ(wave.length, wave.bytes.size());
        EXPECT_EQ(samplesOf(wave), c.expected);
        EXPECT_TRUE(playsAsStored(wave.format));
    }
    // The same file decoded again with no reason pointer, to show that mixing down keeps the
    // sample rate unchanged.
    plat::WaveData wave;
    ASSERT_TRUE(decodeSoundBytes(stereo24, SoundChannels::Mono, wave));
    EXPECT_EQ(wave.format.samplesPerSec, 48000u) << "the file's own rate";
}

TEST(SoundFile, RefusesWithTheReasonAPlayerReads) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::string why;
    };
    // Plain text has no RIFF header at all.
    const std::string text = "These are notes about my sound pack.";
    const Case cases[] = {
        {"text", std::vector<uint8_t>(text.begin(), text.end()), kNotASoundFile},
        {"a rate no sound card plays", waveFile(1, 1, 500, 16, std::vector<uint8_t>(100)),
         "could not be read: a rate of 500 samples a second"},
        // 8-bit at 1000 samples a second: a little over 10 minutes in 600 kB.
        {"longer than a recording may last", waveFile(1, 1, 1000, 8, std::vector<uint8_t>(600001, 0x80)),
         tooLongReason()},
        {"a header without samples", waveFile(1, 1, 22050, 16, {}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::WaveData wave;
        // A sentinel: any write to the record on failure would change it.
        wave.length = 7;
        std::string why;
        EXPECT_FALSE(decodeSoundBytes(c.file, SoundChannels::Mono, wave, &why));
        // An empty expected reason means only the common prefix is checked, not the wording that
        // follows it.
        if (c.why.empty()) {
            // rfind starting at position 0 matches only at the start, so this is a prefix test.
            EXPECT_EQ(why.rfind("could not be read: ", 0), 0u) << why;
        } else {
            EXPECT_EQ(why, c.why);
        }
        EXPECT_EQ(wave.length, 7u) << "what it was given is untouched";
    }
    // Pins the wording of the length reason that the cases above compare against.
    EXPECT_EQ(tooLongReason(), "longer than the 10 minutes a recording may last");
}

}  // namespace
