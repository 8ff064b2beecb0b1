// A player's own recordings in any common sound file format: every kind of WAVE (24- and
// 32-bit, floating point, WAVE_FORMAT_EXTENSIBLE, any rate, stereo), Ogg Vorbis, FLAC,
// Opus, MP3, AIFF and the others libsndfile reads. Each is decoded once, when it is loaded,
// into what the sound layer plays: 16-bit PCM at the file's own rate.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <span>
#include <string>

// How long a recording may last; a file that says it lasts longer is refused before its
// samples are read.
inline constexpr int kLongestRecordingMinutes = 10;
// The most samples (frames times channels) a file may hold: ten minutes of 48 kHz stereo,
// 110 MB once decoded. A file of a higher rate or more channels may last less.
inline constexpr uint64_t kMostRecordingSamples = uint64_t{kLongestRecordingMinutes} * 60 * 48000 * 2;
// The largest file looked at: ten minutes of 48 kHz stereo in 32-bit floating point, and room.
inline constexpr uint64_t kLargestSoundFileBytes = uint64_t{256} << 20;
// Rates the sound layer is given, in samples per second.
inline constexpr int kLowestSampleRate = 1000;
inline constexpr int kHighestSampleRate = 384000;

// What the sound is played as: a positioned sound has one voice, so a file of more channels
// is mixed down to one (every channel heard, none cut off); the others keep one or two
// channels as recorded, and a file of more than two is mixed down to one.
enum class SoundChannels { Mono, MonoOrStereo };

// The reasons a player reads for a file passed over.
inline constexpr const char* kNotASoundFile = "not a sound file";
std::string tooLongReason();   // "longer than the 10 minutes a recording may last"

// Decodes a whole sound file held in memory into `out`: 16-bit PCM at the file's rate.
// False, with the reason in *why and `out` untouched, when it cannot be used.
bool decodeSoundBytes(std::span<const uint8_t> file, SoundChannels channels, plat::WaveData& out,
                      std::string* why = nullptr);
// The same for a file on disk, refused unread when it is larger than kLargestSoundFileBytes.
bool decodeSoundFile(const std::string& path, SoundChannels channels, plat::WaveData& out,
                     std::string* why = nullptr);

// True when the sound layer plays samples of this format as they are: 8- or 16-bit PCM of
// one or two channels, at a rate it takes.
bool playsAsStored(const plat::WaveFormat& format);

// Reads one recording's file as the game and the joystick tool load it. A shipped ".wav" or
// ".brindle" goes through the wave reader alone. A player's own ".wav" that the wave reader
// refuses, or whose samples the sound layer cannot play as stored, is decoded, as is a
// player's file of any other format; a player's ".brindle" is read by the wave reader and
// must be playable as stored. False, with the reason in *why, when it cannot be used.
bool readRecording(const plat::RecordingFile& file, SoundChannels channels, plat::WaveData& out,
                   std::string* why = nullptr);
