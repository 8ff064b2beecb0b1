// Speech played faster than it was recorded, at the pitch it was recorded at: the
// recording is time-stretched when it is loaded, and what was stretched is kept for the
// next time the same recording is loaded at the same rate.
#pragma once

#include "platform/platform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// The rates a player can choose, in percent of the recorded speed; the first is as recorded.
inline constexpr std::array<int16_t, 5> kSpeechRates = {100, 125, 150, 175, 200};
inline constexpr int16_t kNormalSpeechRate = kSpeechRates.front();

// A recording longer than this plays as recorded at every rate: stretching costs time
// in proportion to the length, and no spoken line of the game comes near it.
inline constexpr double kMaxStretchSeconds = 120;

bool isSpeechRate(int32_t percent);

// The rate after `percent`, from the fastest back to the recorded one.
int16_t nextSpeechRate(int32_t percent);

// `wave` played at `percent` percent of its speed, its pitch kept: the samples become
// 100 / percent as long, in the same format. False (and out untouched) for a format it
// cannot stretch (anything but 8- or 16-bit PCM of one or two channels), a recording
// too short to stretch or longer than kMaxStretchSeconds, or the recorded rate itself.
bool stretchSpeech(const plat::WaveData& wave, int percent, plat::WaveData& out);

// Recordings already stretched, by the file they were read from and its samples, all at
// the one rate last asked for; within kBudgetBytes (when full it starts again).
class StretchedSpeech {
public:
    static constexpr size_t kBudgetBytes = size_t{24} << 20;

    // `wave`, read from `file`, at `percent`; stretched once, then from memory while the
    // file's samples stay the same. Returns false when it plays as recorded.
    bool stretch(const std::string& file, const plat::WaveData& wave, int percent, plat::WaveData& out);

    size_t bytesHeld() const { return m_bytes; }
    void clear();

private:
    struct Entry {
        uint64_t sourceHash = 0;
        uint32_t sourceLength = 0;
        plat::WaveData stretched;
    };
    int m_percent = kNormalSpeechRate;
    std::map<std::string, Entry, std::less<>> m_entries;
    size_t m_bytes = 0;
};
