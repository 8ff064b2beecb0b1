// The sound file reader: plain RIFF WAVE files (".wav") and the same files with their
// sample bytes scrambled (".brindle"), read into WaveData.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Why a file could not be read.
enum class WaveError {
    None,
    CannotOpen,   // missing or unreadable
    NotRiff,      // bytes 0..3 are not "RIFF"
    NotWave,      // bytes 8..11 are not "WAVE"
    ShortFormat,  // the format chunk is shorter than 16 bytes
    Truncated,    // the file ends inside a header
    NoData,       // no "data" chunk
    EmptyData,    // a "data" chunk without samples
    DataTooLong,  // the "data" chunk claims more bytes than the file holds
};

const char* waveErrorText(WaveError error);

// Where the samples of a file are: its format and the data chunk's place and size.
struct WaveHeader {
    plat::WaveFormat format;
    size_t dataOffset = 0;   // the first sample byte
    uint32_t dataLength = 0;
};

// Reads the header of a whole file held in memory: "RIFF", "WAVE", the format chunk
// (its first 16 bytes; the rest is skipped), then chunks up to the first "data" chunk,
// skipping every other chunk by exactly its size.
WaveError parseWaveHeader(std::span<const uint8_t> file, WaveHeader& header);

// Reads folder/fileName into wave; a scrambled file (plain false) is unscrambled.
// False, with the reason in *why, when the file is missing or no usable sound file;
// wave is then left as it was.
bool readWaveFile(std::string_view folder, std::string_view fileName, bool plain,
                  plat::WaveData& wave, WaveError* why = nullptr);

// The scramble of ".brindle" samples: swaps byte pairs along a walk whose stride starts
// at kScrambleStride, grows by one at every multiple of kScramblePeriod it lands on and
// wraps back at kScrambleWrap. The same call scrambles and unscrambles.
inline constexpr uint32_t kScrambleStride = 3;
inline constexpr uint32_t kScramblePeriod = 7;
inline constexpr uint32_t kScrambleWrap = 11;
void scrambleBytes(std::span<uint8_t> bytes);

// A minimal RIFF WAVE file: a 16-byte format chunk and one data chunk.
std::vector<uint8_t> buildWaveFile(const plat::WaveFormat& format,
                                   std::span<const uint8_t> samples);

