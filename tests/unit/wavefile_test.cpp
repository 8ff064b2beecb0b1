// The wave reader accepts the chunk layouts real files have, rejects broken files
// without crashing, and the scramble undoes itself.
#include "audio/wavefile.h"
#include "support/fake_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <numeric>
#include <random>

namespace {

// A little-endian RIFF file assembled chunk by chunk, so that a test can shape it.
struct RiffBuilder {
    // The file so far. The helpers only append, so chunks appear in the order they are called.
    std::vector<uint8_t> bytes;

    RiffBuilder& tag(const char* t) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(t[i]));
        return *this;
    }
    RiffBuilder& u16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    // Two u16 writes, low half first, which gives four little-endian bytes.
    RiffBuilder& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
    RiffBuilder& raw(const std::vector<uint8_t>& data) {
        for (const uint8_t b : data) bytes.push_back(b);
        return *this;
    }
    // "RIFF", size, "WAVE" and a format chunk of formatSize bytes (mono 16-bit 11025 Hz).
    static RiffBuilder wave(uint32_t formatSize = 16) {
        RiffBuilder b;
        // The RIFF size is written as 0. Every accepting case here is built this way, so the tests
        // expect the reader not to rely on it.
        b.tag("RIFF").u32(0).tag("WAVE").tag("fmt ").u32(formatSize);
        // PCM tag 1, mono, 11025 samples a second, byte rate 22050 (11025 * 2), block align 2 and
        // 16 bits.
        b.u16(1).u16(1).u32(11025).u32(22050).u16(2).u16(16);
        // A size above 16 is filled with 0xEE. A size below 16 adds nothing, so wave(14) declares
        // 14 bytes but writes 16.
        for (uint32_t i = 16; i < formatSize; ++i) b.bytes.push_back(0xEE);
        return b;
    }
    // Writes the tag, the size and the data, with no pad byte even when the size is odd.
    RiffBuilder& chunk(const char* t, std::vector<uint8_t> data) {
        tag(t).u32(static_cast<uint32_t>(data.size()));
        return raw(std::move(data));
    }
};

const std::vector<uint8_t> kSamples{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The folder is made once for the whole run. Each call overwrites the named file in it and returns
// the folder, not the file's path.
std::string writeFile(const std::vector<uint8_t>& bytes, const std::string& name) {
    static const std::string folder = plat::fake::makeFakeTempFolder();
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return folder;
}

}  // namespace

TEST(WaveFile, SkipsOtherChunksAndLongerFormatChunks) {
    struct Case {
        const char* what;
        RiffBuilder file;
    };
    const std::vector<Case> cases{
        {"plain", RiffBuilder::wave().chunk("data", kSamples)},
        {"LIST and fact first", RiffBuilder::wave().chunk("LIST", {9, 9, 9, 9}).chunk("fact", {0, 1, 0, 0}).chunk("data", kSamples)},
        // An odd-sized chunk is followed at once by the next header: no pad byte.
        {"odd chunk, no pad", RiffBuilder::wave().chunk("LIST", {7, 7, 7}).chunk("data", kSamples)},
        {"18-byte format chunk", RiffBuilder::wave(18).chunk("data", kSamples)},
        {"trailing chunk after data", RiffBuilder::wave().chunk("data", kSamples).chunk("LIST", {1})},
    };
    for (const Case& c : cases) {
        const std::string folder = writeFile(c.file.bytes, "good.wav");
        plat::WaveData wave;
        WaveError why = WaveError::CannotOpen;
        ASSERT_TRUE(readWaveFile(folder, "good.wav", true, wave, &why)) << c.what << ": " << waveErrorText(why);
        EXPECT_EQ(why, WaveError::None);
        EXPECT_EQ(wave.format.samplesPerSec, 11025u) << c.what;
        EXPECT_EQ(wave.format.blockAlign, 2u) << c.what;
        EXPECT_EQ(wave.format.bitsPerSample, 16u) << c.what;
        // Even the 18-byte chunk, whose two extra bytes are 0xEE, must give extraSize 0.
        EXPECT_EQ(wave.format.extraSize, 0u) << c.what;
        EXPECT_EQ(wave.length, kSamples.size()) << c.what;
        EXPECT_EQ(wave.bytes, kSamples) << c.what;
    }
}

TEST(WaveFile, RejectsBrokenFilesAndLeavesTheRecordAlone) {
    // Takes the builder by value, so each case truncates its own copy of the good file.
    auto cut = [](RiffBuilder b, size_t size) {
        b.bytes.resize(size);
        return b.bytes;
    };
    // Overwrites one byte of a copy. Byte 0 is the R of "RIFF" and byte 11 is the last letter of
    // "WAVE".
    auto withByte = [](RiffBuilder b, size_t at, uint8_t value) {
        b.bytes[at] = value;
        return b.bytes;
    };
    // The good file is 54 bytes: a 12-byte RIFF header, a format chunk ending at 36, a data header
    // ending at 44 and 10 samples. Cuts at 30 and 40 land inside the format chunk and the data
    // header. A cut at 53 leaves data declaring 10 bytes with only 9 present.
    const auto good = RiffBuilder::wave().chunk("data", kSamples);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        WaveError expected;
    };
    const std::vector<Case> cases{
        {"empty file", {}, WaveError::NotRiff},
        {"not RIFF", withByte(good, 0, 'X'), WaveError::NotRiff},
        {"not WAVE", withByte(good, 11, 'X'), WaveError::NotWave},
        {"format chunk of 14 bytes", RiffBuilder::wave(14).chunk("data", kSamples).bytes, WaveError::ShortFormat},
        {"only the RIFF header", cut(good, 12), WaveError::Truncated},
        {"cut inside the format chunk", cut(good, 30), WaveError::Truncated},
        {"cut inside the data header", cut(good, 40), WaveError::Truncated},
        {"no data chunk", RiffBuilder::wave().chunk("LIST", {1, 2}).bytes, WaveError::NoData},
        {"a skipped chunk larger than the file", RiffBuilder::wave().tag("LIST").u32(0xFFFFFFF0).bytes, WaveError::NoData},
        {"data longer than the file", cut(good, good.bytes.size() - 1), WaveError::DataTooLong},
        {"data size near 4 GB", RiffBuilder::wave().tag("data").u32(0xFFFFFFFF).raw({1, 2}).bytes, WaveError::DataTooLong},
        {"empty data", RiffBuilder::wave().chunk("data", {}).bytes, WaveError::EmptyData},
    };
    for (const Case& c : cases) {
        // The same error is expected whether the samples are read as stored or unscrambled.
        for (const bool plain : {true, false}) {
            const std::string folder = writeFile(c.file, "bad.wav");
            plat::WaveData wave;
            // A sentinel: a failed read must not touch the record.
            wave.length = 77;
            WaveError why = WaveError::None;
            EXPECT_FALSE(readWaveFile(folder, "bad.wav", plain, wave, &why)) << c.what;
            EXPECT_EQ(why, c.expected) << c.what << ": " << waveErrorText(why);
            EXPECT_EQ(wave.length, 77u) << c.what;
        }
    }
    plat::WaveData wave;
    WaveError why = WaveError::None;
    // A folder that does not exist must give CannotOpen rather than a parsing error.
    EXPECT_FALSE(readWaveFile("/nonexistent", "missing.wav", true, wave, &why));
    EXPECT_EQ(why, WaveError::CannotOpen);
}

TEST(Scramble, UndoesItselfAndKeepsItsFormat) {
    // The walk is part of the file format: existing .brindle files depend on it.
    std::vector<uint8_t> bytes(40);
    // Bytes 0 to 39 make each moved position visible in the expected list.
    std::iota(bytes.begin(), bytes.end(), 0);
    scrambleBytes(bytes);
    // For 40 bytes, adjacent pairs are swapped at (0,1), (4,5) and so on up to (28,29), then at
    // (33,34) and (38,39). All other bytes stay in place.
    const std::vector<uint8_t> expected{1,  0,  2,  3,  5,  4,  6,  7,  9,  8,  10, 11, 13, 12,
                                        14, 15, 17, 16, 18, 19, 21, 20, 22, 23, 25, 24, 26, 27,
                                        29, 28, 30, 31, 32, 34, 33, 35, 36, 37, 39, 38};
    EXPECT_EQ(bytes, expected);

    // A single byte and an empty buffer are edge cases. One byte must come back unchanged, and
    // empty input must simply return.
    std::vector<uint8_t> one{42};
    scrambleBytes(one);
    EXPECT_EQ(one, std::vector<uint8_t>{42});
    scrambleBytes({});

    // A fixed seed keeps the random data the same on every run.
    std::mt19937 random(7);
    for (size_t length : {2u, 3u, 4u, 7u, 8u, 99u, 1000u, 44101u}) {
        std::vector<uint8_t> data(length);
        for (auto& b : data) b = static_cast<uint8_t>(random());
        auto twice = data;
        scrambleBytes(twice);
        // Length 2 is not required to change. Longer inputs must differ after one pass.
        if (length > 2) {
            EXPECT_NE(twice, data) << length;
        }
        // A second pass must restore the input exactly, for odd and even lengths alike.
        scrambleBytes(twice);
        EXPECT_EQ(twice, data) << length;
    }
}

TEST(WaveFile, ReadsScrambledSamplesBack) {
    auto scrambled = kSamples;
    scrambleBytes(scrambled);
    const std::string folder = writeFile(RiffBuilder::wave(18).chunk("LIST", {5}).chunk("data", scrambled).bytes, "coin.brindle");
    plat::WaveData wave;
    ASSERT_TRUE(readWaveFile(folder, "coin.brindle", false, wave));
    EXPECT_EQ(wave.bytes, kSamples);
    ASSERT_TRUE(readWaveFile(folder, "coin.brindle", true, wave));
    EXPECT_EQ(wave.bytes, scrambled);
}
