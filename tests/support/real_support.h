// Helpers of the real-backend tests: tones made in memory, loudness per channel of a
// loopback render, temporary folders and scoped environment variables.
#pragma once

#include "platform/platform.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace realtest {

struct Tone {
    double hz = 441.0;
    double seconds = 0.5;
    uint32_t rate = 22050;
    uint16_t channels = 1;
    uint16_t bits = 16;
    double amplitude = 0.5;        // of full scale
    bool leftOnly = false;         // stereo: the right channel stays silent
};

// A sine tone as wave data in the format asked for.
inline plat::WaveData makeTone(const Tone& tone) {
    plat::WaveData wave;
    wave.format.channels = tone.channels;
    wave.format.samplesPerSec = tone.rate;
    wave.format.bitsPerSample = tone.bits;
    wave.format.blockAlign = static_cast<uint16_t>(tone.channels * tone.bits / 8);
    wave.format.avgBytesPerSec = tone.rate * wave.format.blockAlign;
    const auto frames = static_cast<size_t>(tone.seconds * tone.rate);
    for (size_t f = 0; f < frames; ++f) {
        const double value = tone.amplitude * std::sin(2.0 * M_PI * tone.hz * f / tone.rate);
        for (uint16_t c = 0; c < tone.channels; ++c) {
            const double sample = (tone.leftOnly && c == 1) ? 0.0 : value;
            if (tone.bits == 8) {
                wave.bytes.push_back(static_cast<uint8_t>(std::lround(128 + sample * 127)));
            } else {
                const auto s = static_cast<int16_t>(std::lround(sample * 32767));
                uint8_t raw[2];
                std::memcpy(raw, &s, 2);
                wave.bytes.insert(wave.bytes.end(), raw, raw + 2);
            }
        }
    }
    wave.length = static_cast<uint32_t>(wave.bytes.size());
    return wave;
}

// Root-mean-square level of one channel (0 left, 1 right) of interleaved stereo.
inline double rms(const std::vector<float>& stereo, int channel) {
    double sum = 0;
    const size_t frames = stereo.size() / 2;
    for (size_t f = 0; f < frames; ++f) sum += double(stereo[2 * f + channel]) * stereo[2 * f + channel];
    return frames ? std::sqrt(sum / frames) : 0.0;
}

// Upward zero crossings of one channel per second: the frequency of a pure tone.
inline double pitchOf(const std::vector<float>& stereo, int channel, int rate) {
    size_t crossings = 0;
    const size_t frames = stereo.size() / 2;
    for (size_t f = 1; f < frames; ++f)
        if (stereo[2 * (f - 1) + channel] < 0 && stereo[2 * f + channel] >= 0) ++crossings;
    return frames ? crossings * double(rate) / frames : 0.0;
}

// A fresh empty folder, removed with its contents at the end of the scope.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cbreal-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Sets (or with nullopt unsets) an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

inline bool hasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

}  // namespace realtest
