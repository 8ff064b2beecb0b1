// Listening to a recording of what the game played: finds known recordings in the
// captured stereo audio by normalised cross-correlation, and tells on which side each
// was heard.
//
// Both the capture and the recordings are low-pass filtered and brought to one
// listening rate, where the correlation runs through an FFT; the peak value is refined
// between samples, so a recording that the mixer resampled still scores close to 1.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace e2e {

// Samples per second at which sounds are compared: every rate the game's files and
// the capture use (11025, 22050, 44100) divides down to it.
inline constexpr int kListenRate = 11025;

// Mono floats at the listening rate.
using Signal = std::vector<float>;

using Complex = std::complex<double>;

// In-place radix-2 FFT of a power-of-two length; the inverse without the 1/n scale.
void fft(std::vector<Complex>& a, bool inverse);

// Filters and brings one channel (or the average of all, channel -1) of interleaved
// samples at `rate` to the listening rate. The rate must be a multiple of it.
Signal toListenRate(const std::vector<float>& interleaved, int channels, int channel, int rate);

// Appends listening samples first..last-1 of one channel (-1: all averaged) of
// `frames` interleaved frames at `rate`.
void filterInto(const float* interleaved, size_t frames, int channels, int channel, int rate, size_t first,
                size_t last, Signal& out);

// Decodes 8/16-bit PCM and 32-bit float sample bytes into floats in -1..1.
std::vector<float> decodeSamples(const uint8_t* bytes, size_t size, int formatTag, int bits);

// One known recording, trimmed of its silent ends.
struct Template {
    std::string name;
    Signal samples;        // at the listening rate
    double seconds() const { return double(samples.size()) / kListenRate; }
};

// Makes a template; the silent start and end go, then only `seconds` from `from`
// seconds on stay (the start of a sound that a key cuts short still matches).
Template makeTemplate(std::string name, const Signal& samples, double from, double seconds);

// One place where a recording was heard.
struct Heard {
    std::string name;
    double at = 0;       // seconds into the capture where the (trimmed) recording starts
    double score = 0;    // normalised correlation, 1 = the recording exactly
    double left = 0;     // the recording's gain in each channel (1 = as loud as the file)
    double right = 0;
    bool onLeft() const { return left > 4 * right + 1e-4; }
    bool onRight() const { return right > 4 * left + 1e-4; }
    bool centred() const { return left > 0.5 * right && right > 0.5 * left; }
};

// A stereo capture at the listening rate.
struct Stereo {
    Signal left, right, mix;
    double seconds() const { return double(mix.size()) / kListenRate; }
};

// Every place in capture[from, to) seconds where the template scores at least
// threshold; places closer than half the template's length count once (the best).
std::vector<Heard> findAll(const Stereo& capture, const Template& sound, double from, double to,
                           double threshold);

// The same, comparing only the frequencies where the recording itself sounds (every part
// of its spectrum within 10 dB of its strongest, and 25 Hz either side): another sound at
// other pitches playing at the same moment, such as a wall's approach cue over a coin's
// chime, then no longer hides it.
std::vector<Heard> findAllInOwnBands(const Stereo& capture, const Template& sound, double from, double to,
                                     double threshold);

// The recordings of a program folder, loaded and prepared on first use.
class Ear {
public:
    explicit Ear(std::string folder, double maxSeconds = 1.5) : m_folder(std::move(folder)), m_maxSeconds(maxSeconds) {}
    // The template of "<name>.wav"; throws std::runtime_error when the file cannot be read.
    const Template& sound(const std::string& name);
    // The template of only the first `seconds` of the recording.
    const Template& start(const std::string& name, double seconds) { return part(name, 0, seconds); }
    // The template of `seconds` of the recording from `from` seconds on, as the game
    // plays it at a speech rate (percent of the recorded speed).
    const Template& part(const std::string& name, double from, double seconds, int percent = 100);
    // The template of a speech recording as the game plays it at a speech rate.
    const Template& atRate(const std::string& name, int percent) { return part(name, 0, m_maxSeconds, percent); }

private:
    std::string m_folder;
    double m_maxSeconds;
    std::map<std::tuple<std::string, int, int, int>, Template> m_templates;
};

}  // namespace e2e
