// Reading RIFF WAVE files into WaveData, and the byte-pair scramble of ".brindle" files.
#include "audio/wavefile.h"

#include <cstring>
#include <utility>

namespace {

// A byte view over the string's own storage, not a copy, so it is usable only while that string
// lives.
std::span<const uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Little-endian. Each byte is widened to 32 bits before shifting, so byte 3 moved up by 24 stays
// unsigned.
uint32_t read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Writes the low byte first, the inverse of read16.
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}

// Compares exactly four bytes. The caller must first make sure four bytes remain at p.
bool tagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

}  // namespace

const char* waveErrorText(WaveError error) {
    switch (error) {
    case WaveError::None: return "no error";
    case WaveError::CannotOpen: return "cannot be read";
    case WaveError::NotRiff: return "is not a RIFF file";
    case WaveError::NotWave: return "is not a WAVE file";
    case WaveError::ShortFormat: return "has a format chunk shorter than 16 bytes";
    case WaveError::Truncated: return "ends inside a header";
    case WaveError::NoData: return "has no data chunk";
    case WaveError::EmptyData: return "has no samples";
    case WaveError::DataTooLong: return "has a data chunk longer than the file";
    }
    return "unknown error";
}

// Every read is preceded by a size check, so a short file yields an error rather than reading past
// its end. The header is filled in only partly when an error is returned.
WaveError parseWaveHeader(std::span<const uint8_t> file, WaveHeader& header) {
    const uint8_t* p = file.data();
    const size_t size = file.size();
    if (size < 4 || !tagIs(p, "RIFF")) return WaveError::NotRiff;
    if (size < 12) return WaveError::Truncated;
    if (!tagIs(p + 8, "WAVE")) return WaveError::NotWave;
    // The first chunk is taken to be the format chunk without looking at its name.
    if (size < 20) return WaveError::Truncated;
    const uint32_t formatSize = read32(p + 16);
    if (formatSize < 16) return WaveError::ShortFormat;
    if (size < 36) return WaveError::Truncated;

    plat::WaveFormat& f = header.format;
    f.formatTag = read16(p + 20);
    f.channels = read16(p + 22);
    f.samplesPerSec = read32(p + 24);
    f.avgBytesPerSec = read32(p + 28);
    f.blockAlign = read16(p + 32);
    f.bitsPerSample = read16(p + 34);
    f.extraSize = 0;

    // Chunks are skipped by exactly their stated size, with no pad byte after odd sizes.
    uint64_t at = 20 + static_cast<uint64_t>(formatSize);
    // For a 16-byte format chunk, `at` starts at 36, so the "data" header sits at 36 and the
    // samples at 44, which is the layout buildWaveFile writes.
    for (;;) {
        // Running out exactly at a chunk boundary means no data chunk. Fewer than 8 bytes left
        // means a chunk header is cut off.
        if (at >= size) return WaveError::NoData;
        if (at + 8 > size) return WaveError::Truncated;
        const uint32_t chunkSize = read32(p + at + 4);
        if (tagIs(p + at, "data")) {
            // The sum is done in 64 bits, so a chunk size near 4 GiB cannot wrap around and pass
            // the check.
            if (at + 8 + chunkSize > size) return WaveError::DataTooLong;
            if (chunkSize == 0) return WaveError::EmptyData;
            header.dataOffset = static_cast<size_t>(at + 8);
            header.dataLength = chunkSize;
            return WaveError::None;
        }
        // An odd size moves straight on. For example, a 3-byte chunk at 40 puts the next chunk at
        // 51.
        at += 8 + static_cast<uint64_t>(chunkSize);
    }
}

bool readWaveFile(std::string_view folder, std::string_view fileName, bool plain,
                  plat::WaveData& wave, WaveError* why) {
    const std::optional<std::string> contents = plat::readWholeFile(plat::joinPath(folder, fileName));
    WaveHeader header;
    const WaveError error = contents ? parseWaveHeader(bytesOf(*contents), header) : WaveError::CannotOpen;
    // `*why` is set even on success, to None.
    if (why) *why = error;
    if (error != WaveError::None) return false;
    const std::span<const uint8_t> file = bytesOf(*contents);

    // `wave` is first touched here, after parsing succeeded, so a failure leaves it as it was.
    wave.format = header.format;
    wave.length = header.dataLength;
    const auto first = file.begin() + static_cast<std::ptrdiff_t>(header.dataOffset);
    wave.bytes.assign(first, first + header.dataLength);
    // A non-plain file is unscrambled by the same walk that scrambled it.
    if (!plain) scrambleBytes(wave.bytes);
    return true;
}

// The swapped pairs never overlap, as the stride never falls below 2, so applying the
// walk twice restores the bytes. A last byte without a partner stays where it is.
void scrambleBytes(std::span<uint8_t> bytes) {
    static_assert(kScrambleStride >= 2 && kScrambleWrap > kScrambleStride && kScramblePeriod > 0);
    const size_t length = bytes.size();
    size_t i = 0;
    uint32_t stride = kScrambleStride;
    // Each pass swaps bytes i and i+1. For 10 bytes: i=0 swaps 0 and 1, and since 0 is a multiple
    // of 7 the stride grows from 3 to 4. Then i=4 swaps 4 and 5, and i=8 swaps 8 and 9. Then i=12
    // stops the walk.
    while (i + 1 < length) {
        std::swap(bytes[i], bytes[i + 1]);
        if (i % kScramblePeriod == 0) {
            ++stride;
            // The stride therefore runs from kScrambleStride up to kScrambleWrap minus one, 3 to
            // 10, before repeating.
            if (stride == kScrambleWrap) stride = kScrambleStride;
        }
        i += stride;
    }
}

std::vector<uint8_t> buildWaveFile(const plat::WaveFormat& format,
                                   std::span<const uint8_t> samples) {
    // The 44-byte header is the 12-byte RIFF/WAVE preamble, the 24-byte format chunk and the
    // 8-byte data chunk header.
    std::vector<uint8_t> out(44 + samples.size());
    uint8_t* p = out.data();
    std::memcpy(p, "RIFF", 4);
    // The RIFF size counts everything after its own 8-byte header: 4 bytes of "WAVE", 24 of format
    // and 8 of data header, plus the samples.
    put32(p + 4, static_cast<uint32_t>(36 + samples.size()));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    put32(p + 16, 16);
    put16(p + 20, format.formatTag);
    put16(p + 22, format.channels);
    put32(p + 24, format.samplesPerSec);
    put32(p + 28, format.avgBytesPerSec);
    put16(p + 32, format.blockAlign);
    put16(p + 34, format.bitsPerSample);
    std::memcpy(p + 36, "data", 4);
    put32(p + 40, static_cast<uint32_t>(samples.size()));
    // The copy is skipped for no samples, when samples.data() may be null.
    if (!samples.empty()) std::memcpy(p + 44, samples.data(), samples.size());
    return out;
}
