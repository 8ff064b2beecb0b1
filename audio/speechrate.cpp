// Speech rates: time-stretching recordings with Rubber Band's R3 engine, and the memory
// of what was stretched.
#include "audio/speechrate.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using RubberBand::RubberBandStretcher;

// The R3 engine with its short window: several times faster than its standard window
// and, for a voice, cleaner than the older R2 engine at the same cost. Offline, so the
// whole recording is known ahead and the length comes out exact; one thread, since the
// game loads recordings between passes of its loop.
constexpr RubberBandStretcher::Options kOptions =
    RubberBandStretcher::OptionProcessOffline | RubberBandStretcher::OptionEngineFiner |
    RubberBandStretcher::OptionWindowShort | RubberBandStretcher::OptionChannelsTogether |
    RubberBandStretcher::OptionThreadingNever;

constexpr size_t kBlockFrames = 4096;    // samples per channel handed over at a time
constexpr uint32_t kMinFrames = 256;     // shorter than this is a click, not a word

bool stretchable(const plat::WaveFormat& f) {
    return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.samplesPerSec >= 8000 &&
           f.samplesPerSec <= 192000;
}

// One channel per vector, in -1..1.
std::vector<std::vector<float>> decode(const plat::WaveData& wave, size_t frames) {
    const size_t channels = wave.format.channels;
    const size_t bytes = wave.format.bitsPerSample / 8;
    std::vector<std::vector<float>> planes(channels, std::vector<float>(frames));
    const uint8_t* p = wave.bytes.data();
    for (size_t i = 0; i < frames; ++i) {
        for (size_t c = 0; c < channels; ++c, p += bytes) {
            planes[c][i] = bytes == 1 ? (p[0] - 128) / 128.0f
                                      : static_cast<int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
        }
    }
    return planes;
}

std::vector<uint8_t> encode(const std::vector<std::vector<float>>& planes, size_t bits) {
    const size_t frames = planes.empty() ? 0 : planes[0].size();
    std::vector<uint8_t> out;
    out.reserve(frames * planes.size() * bits / 8);
    for (size_t i = 0; i < frames; ++i) {
        for (const std::vector<float>& plane : planes) {
            const float v = std::clamp(plane[i], -1.0f, 1.0f);
            if (bits == 8) {
                out.push_back(static_cast<uint8_t>(std::lround(v * 127.0f) + 128));
            } else {
                const auto s = static_cast<int16_t>(std::lround(v * 32767.0f));
                out.push_back(static_cast<uint8_t>(s & 0xff));
                out.push_back(static_cast<uint8_t>((s >> 8) & 0xff));
            }
        }
    }
    return out;
}

// Takes whatever the stretcher has ready.
void collect(RubberBandStretcher& stretcher, std::vector<std::vector<float>>& out) {
    for (int ready = stretcher.available(); ready > 0; ready = stretcher.available()) {
        std::vector<float*> heads;
        for (std::vector<float>& plane : out) {
            plane.resize(plane.size() + static_cast<size_t>(ready));
            heads.push_back(plane.data() + plane.size() - static_cast<size_t>(ready));
        }
        const size_t got = stretcher.retrieve(heads.data(), static_cast<size_t>(ready));
        for (std::vector<float>& plane : out) plane.resize(plane.size() - static_cast<size_t>(ready) + got);
    }
}

// FNV-1a over the samples: tells a changed file from the one stretched before.
uint64_t hashBytes(const std::vector<uint8_t>& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

}  // namespace

bool isSpeechRate(int32_t percent) {
    return std::ranges::find(kSpeechRates, percent) != kSpeechRates.end();
}

int16_t nextSpeechRate(int32_t percent) {
    const auto at = std::ranges::find(kSpeechRates, percent);
    if (at == kSpeechRates.end() || at + 1 == kSpeechRates.end()) return kSpeechRates.front();
    return *(at + 1);
}

bool stretchSpeech(const plat::WaveData& wave, int percent, plat::WaveData& out) {
    const plat::WaveFormat& format = wave.format;
    if (percent == kNormalSpeechRate || percent <= 0 || !stretchable(format)) return false;
    const size_t frameBytes = size_t{format.channels} * format.bitsPerSample / 8;
    const size_t frames = std::min<size_t>(wave.length, wave.bytes.size()) / frameBytes;
    if (frames < kMinFrames || frames > kMaxStretchSeconds * format.samplesPerSec) return false;

    const std::vector<std::vector<float>> planes = decode(wave, frames);
    RubberBandStretcher stretcher(format.samplesPerSec, format.channels, kOptions, 100.0 / percent);
    stretcher.setExpectedInputDuration(frames);
    stretcher.setMaxProcessSize(kBlockFrames);
    std::vector<std::vector<float>> stretched(format.channels);
    for (size_t done = 0; done < frames;) {
        const size_t count = std::min(kBlockFrames, frames - done);
        std::vector<const float*> heads;
        for (const std::vector<float>& plane : planes) heads.push_back(plane.data() + done);
        done += count;
        stretcher.process(heads.data(), count, done == frames);
        collect(stretcher, stretched);
    }
    collect(stretcher, stretched);
    if (stretched[0].empty()) return false;

    out.format = format;
    out.bytes = encode(stretched, format.bitsPerSample);
    out.length = static_cast<uint32_t>(out.bytes.size());
    return true;
}

bool StretchedSpeech::stretch(const std::string& file, const plat::WaveData& wave, int percent,
                              plat::WaveData& out) {
    if (percent != m_percent) {
        clear();
        m_percent = percent;
    }
    if (percent == kNormalSpeechRate) return false;
    const uint64_t hash = hashBytes(wave.bytes);
    if (const auto known = m_entries.find(file);
        known != m_entries.end() && known->second.sourceHash == hash && known->second.sourceLength == wave.length) {
        out = known->second.stretched;
        return true;
    }
    plat::WaveData made;
    if (!stretchSpeech(wave, percent, made)) return false;
    if (m_bytes + made.bytes.size() > kBudgetBytes) clear();
    if (const auto old = m_entries.find(file); old != m_entries.end()) {
        m_bytes -= old->second.stretched.bytes.size();
        m_entries.erase(old);
    }
    out = made;
    // One recording may not take over the memory of all the others.
    if (made.bytes.size() > kBudgetBytes / 4) return true;
    m_bytes += made.bytes.size();
    m_entries.insert_or_assign(file, Entry{hash, wave.length, std::move(made)});
    return true;
}

void StretchedSpeech::clear() {
    m_entries.clear();
    m_bytes = 0;
}
