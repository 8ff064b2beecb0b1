// Finding known recordings in captured audio: filtering, rate reduction, FFT
// correlation and peak picking.
#include "e2e/listen.h"

#include "audio/speechrate.h"
#include "audio/wavefile.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <stdexcept>

namespace e2e {
namespace {

// A low-pass filter for `factor` times the listening rate, the same curve in hertz at
// every rate: a Blackman-windowed sinc cutting off at 4 kHz, its length fixed in time.
std::vector<double> lowPass(int factor) {
    const int taps = 32 * factor + 1;
    // The length is fixed in time rather than in samples: 32 taps at the listening rate, so a
    // 44100 Hz input (factor 4) gets 129 taps. The odd count gives the filter a centre tap.
    const double cutoff = 4000.0 / (double(kListenRate) * factor);   // cycles per input sample
    // The cutoff is given as a fraction of the input rate. At factor 4 it is 4000 / 44100, about
    // 0.091 cycles per sample. That stays below the half-rate of 5512.5 Hz after decimation, so
    // what is kept does not alias.
    std::vector<double> h(taps);
    double sum = 0;
    for (int i = 0; i < taps; ++i) {
        // Taps are placed symmetrically about the centre, so the filter delays every frequency
        // equally and the output lines up with the input.
        const double x = i - (taps - 1) / 2.0;
        // At x = 0 the sinc's limit, sin(2πfx)/(πx) → 2f, replaces the division by zero.
        const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * x) / (M_PI * x);
        const double w = 0.42 - 0.5 * std::cos(2 * M_PI * i / (taps - 1)) + 0.08 * std::cos(4 * M_PI * i / (taps - 1));
        h[i] = sinc * w;
        sum += h[i];
    }
    // Dividing by the sum gives the filter a gain of exactly 1 at 0 Hz, so a constant input keeps
    // its level.
    for (double& v : h) v /= sum;
    return h;
}

// The frequencies where a recording sounds, for a spectrum of n bins.
constexpr double kOwnBandDb = 10;
constexpr double kOwnBandHz = 25;

// Returns 1 for a count of 0, and for example 1024 for 1000.
size_t powerOfTwoAtLeast(size_t count) {
    size_t n = 1;
    while (n < count) n <<= 1;
    return n;
}

// Which bins of an n-point FFT lie within kOwnBandHz of a frequency where `t` is no more
// than kOwnBandDb below its strongest.
std::vector<bool> ownBands(const Signal& t, size_t n) {
    // The recording's own spectrum uses its own power-of-two length, which is independent of n.
    // Its bins are then mapped onto n's bins by frequency in hertz.
    const size_t m = powerOfTwoAtLeast(t.size());
    std::vector<Complex> spectrum(m);
    std::copy(t.begin(), t.end(), spectrum.begin());
    fft(spectrum, false);
    double strongest = 0;
    // Only bins up to m/2 are checked, because the spectrum of a real signal mirrors above that.
    for (size_t i = 0; i <= m / 2; ++i) strongest = std::max(strongest, std::norm(spectrum[i]));
    // A 10 dB drop in power is a factor of 10, so the floor is a tenth of the strongest bin.
    const double floor = strongest * std::pow(10.0, -kOwnBandDb / 10);
    std::vector<bool> keep(n / 2 + 1, false);
    const double ownHz = double(kListenRate) / double(m), binHz = double(kListenRate) / double(n);
    for (size_t i = 0; i <= m / 2; ++i) {
        if (std::norm(spectrum[i]) < floor) continue;
        const double hz = double(i) * ownHz;
        // This picks the target bins within ±25 Hz of the frequency, clamped to 0..n/2. For
        // example, 1000 Hz with n = 16384 (0.673 Hz per bin) marks bins 1449 through 1523.
        const size_t low = size_t(std::max(0.0, std::ceil((hz - kOwnBandHz) / binHz)));
        const size_t high = std::min(n / 2, size_t((hz + kOwnBandHz) / binHz));
        for (size_t b = low; b <= high; ++b) keep[b] = true;
    }
    return keep;
}

// `count` samples with every frequency outside `keep` removed, through an n-point FFT.
Signal keepBands(const float* samples, size_t count, const std::vector<bool>& keep, size_t n) {
    // The samples are zero-padded to n, so count must not exceed n.
    std::vector<Complex> x(n);
    for (size_t i = 0; i < count; ++i) x[i] = samples[i];
    fft(x, false);
    for (size_t b = 0; b < n; ++b) {
        // Bin b and bin n−b carry the same frequency. Testing keep at the smaller of the two
        // removes both halves together, so the inverse stays real.
        if (!keep[std::min(b, n - b)]) x[b] = 0;
    }
    fft(x, true);
    Signal out(count);
    // The inverse transform does not scale its output, so the result is divided by n here.
    for (size_t i = 0; i < count; ++i) out[i] = float(x[i].real() / double(n));
    return out;
}

double dot(const float* a, const float* b, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += double(a[i]) * b[i];
    return sum;
}

}  // namespace

// This is an in-place iterative radix-2 FFT, and a.size() must be a power of two. The inverse uses
// the opposite sign of angle and leaves the 1/n scaling to its callers.
void fft(std::vector<Complex>& a, bool inverse) {
    const size_t n = a.size();
    // This is the bit-reversal permutation: j is kept equal to i with its bits reversed by adding
    // one from the top bit down. The test i < j swaps each pair once.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * M_PI / double(len) * (inverse ? 1 : -1);
        const Complex step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            // Each butterfly's twiddle factor is built up by repeated multiplication by step,
            // rather than by calling cos and sin each time.
            Complex w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const Complex u = a[i + k];
                const Complex v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Output sample m is the filtered input centred on frame m·factor. Results are appended to out, so
// a caller can filter [first, last) piece by piece and the pieces join seamlessly.
void filterInto(const float* interleaved, size_t frames, int channels, int channel, int rate, size_t first,
                       size_t last, Signal& out) {
    // A rate such as 48000 is refused, because the decimation must be by a whole number.
    if (rate % kListenRate != 0) throw std::runtime_error("rate " + std::to_string(rate) + " is not a multiple of 11025");
    const int factor = rate / kListenRate;
    // Filters are cached per factor, and the cache is thread_local, so no two threads share the
    // map.
    static thread_local std::map<int, std::vector<double>> filters;
    auto found = filters.find(factor);
    if (found == filters.end()) found = filters.emplace(factor, lowPass(factor)).first;
    const std::vector<double>& h = found->second;
    const long half = long(h.size() - 1) / 2;
    const auto sample = [&](long i) -> double {
        // Frames outside the buffer count as silence, which softens the edges instead of reading
        // past them.
        if (i < 0 || i >= long(frames)) return 0.0;
        const float* frame = interleaved + size_t(i) * channels;
        // A channel of 0 or more takes that channel alone. A negative channel averages all
        // channels into mono.
        if (channel >= 0) return frame[channel];
        double sum = 0;
        for (int c = 0; c < channels; ++c) sum += frame[c];
        return sum / channels;
    };
    for (size_t m = first; m < last; ++m) {
        const long centre = long(m) * factor;
        double sum = 0;
        for (long k = 0; k < long(h.size()); ++k) sum += h[k] * sample(centre + k - half);
        out.push_back(float(sum));
    }
}

Signal toListenRate(const std::vector<float>& interleaved, int channels, int channel, int rate) {
    const size_t frames = interleaved.size() / channels;
    Signal out;
    // The output holds one sample per factor frames; one second at 44100 Hz gives 11025.
    filterInto(interleaved.data(), frames, channels, channel, rate, 0, frames / (rate / kListenRate), out);
    return out;
}

std::vector<float> decodeSamples(const uint8_t* bytes, size_t size, int formatTag, int bits) {
    std::vector<float> out;
    // Format tag 3 is IEEE float in WAV, copied as is. 16-bit samples are signed and 8-bit samples
    // are unsigned, centred on 128. A trailing partial sample is dropped.
    if (formatTag == 3 && bits == 32) {
        out.resize(size / 4);
        std::memcpy(out.data(), bytes, out.size() * 4);
    } else if (bits == 16) {
        out.resize(size / 2);
        for (size_t i = 0; i < out.size(); ++i) {
            int16_t v;
            std::memcpy(&v, bytes + 2 * i, 2);
            out[i] = v / 32768.0f;
        }
    } else if (bits == 8) {
        out.resize(size);
        for (size_t i = 0; i < size; ++i) out[i] = (int(bytes[i]) - 128) / 128.0f;
    } else {
        throw std::runtime_error("unsupported sample format");
    }
    return out;
}

Template makeTemplate(std::string name, const Signal& samples, double from, double seconds) {
    float peak = 0;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    const float quiet = peak * 0.01f;   // -40 dB of the peak
    size_t first = 0, last = samples.size();
    while (first < last && std::fabs(samples[first]) <= quiet) ++first;
    while (last > first && std::fabs(samples[last - 1]) <= quiet) --last;
    // from and seconds are measured from the first sample above 1% of the peak, not from the
    // file's start. With 500 quiet samples and from = 0.1, first becomes 500 + 1102 = 1602.
    first = std::min(last, first + size_t(from * kListenRate));
    last = std::min(last, first + size_t(seconds * kListenRate));
    return Template{std::move(name), Signal(samples.begin() + first, samples.begin() + last)};
}

std::vector<Heard> findAll(const Stereo& capture, const Template& sound, double from, double to,
                           double threshold) {
    const Signal& t = sound.samples;
    const size_t begin = size_t(std::max(0.0, from) * kListenRate);
    const size_t end = std::min(capture.mix.size(), size_t(std::max(0.0, to) * kListenRate));
    const size_t length = t.size();
    if (length == 0 || end <= begin || end - begin < length) return {};
    const size_t span = end - begin;

    // Since places k < span − length + 1, every index k + i stays below span ≤ n, so the circular
    // correlation never wraps.
    const size_t n = powerOfTwoAtLeast(span);
    std::vector<Complex> x(n), y(n);
    for (size_t i = 0; i < span; ++i) x[i] = capture.mix[begin + i];
    for (size_t i = 0; i < length; ++i) y[i] = t[i];
    fft(x, false);
    fft(y, false);
    // Multiplying by the conjugate gives correlation, x[k+i]·t[i], rather than convolution.
    for (size_t i = 0; i < n; ++i) x[i] *= std::conj(y[i]);
    fft(x, true);

    // The energy of every window of the capture, from running sums of squares.
    std::vector<double> energy(span + 1, 0.0);
    // These are prefix sums, so the energy of any window [k, k+length) costs one subtraction.
    for (size_t i = 0; i < span; ++i) energy[i + 1] = energy[i] + double(capture.mix[begin + i]) * capture.mix[begin + i];
    const double templateEnergy = dot(t.data(), t.data(), length);
    if (templateEnergy <= 0) return {};
    const size_t places = span - length + 1;
    std::vector<double> score(places);
    for (size_t k = 0; k < places; ++k) {
        // Window energy is floored at 1e-4 of the recording's energy, so near-silent stretches
        // cannot inflate the score.
        const double windowEnergy = std::max(energy[k + length] - energy[k], templateEnergy * 1e-4);
        // This is a normalised correlation: 1 when the window is the recording at any loudness, 0
        // when it is unrelated.
        score[k] = x[k].real() / double(n) / std::sqrt(windowEnergy * templateEnergy);
    }

    // Local peaks over the threshold, the best first; neighbours within half the
    // template's length are the same hearing.
    std::vector<size_t> peaks;
    // On a flat run of equal scores, only its last place passes both neighbour tests.
    for (size_t k = 0; k < places; ++k) {
        if (score[k] < threshold) continue;
        if (k > 0 && score[k - 1] > score[k]) continue;
        if (k + 1 < places && score[k + 1] >= score[k]) continue;
        peaks.push_back(k);
    }
    std::sort(peaks.begin(), peaks.end(), [&](size_t a, size_t b) { return score[a] > score[b]; });
    // The separation is at least 1/20 s (551 samples). A 0.4 s recording (4410 samples) needs
    // peaks 2205 samples apart.
    const size_t apart = std::max<size_t>(length / 2, kListenRate / 20);
    std::vector<size_t> kept;
    // The best peaks are kept greedily, and a weaker peak near a kept one is dropped.
    for (size_t k : peaks) {
        const bool near = std::any_of(kept.begin(), kept.end(),
                                      [&](size_t other) { return (k > other ? k - other : other - k) < apart; });
        if (!near) kept.push_back(k);
    }
    std::sort(kept.begin(), kept.end());

    std::vector<Heard> heard;
    for (size_t k : kept) {
        // The true peak lies between samples; a parabola through the neighbours finds its height.
        double best = score[k];
        if (k > 0 && k + 1 < places) {
            const double a = score[k - 1], b = score[k], c = score[k + 1];
            // A negative curvature means b is a true maximum of the parabola. The vertex lies
            // offset samples from k and has the height computed below.
            const double curve = a - 2 * b + c;
            if (curve < 0) {
                const double offset = std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
                best = b - 0.25 * (a - c) * offset;
            }
        }
        Heard h;
        h.name = sound.name;
        h.at = double(begin + k) / kListenRate;
        // Interpolation can overshoot slightly, so the score is capped at 1.
        h.score = std::min(best, 1.0);
        // The projection of each channel onto the recording gives its gain there: 1 is the
        // recording's own loudness, and 0.5 is half of it.
        h.left = dot(capture.left.data() + begin + k, t.data(), length) / templateEnergy;
        h.right = dot(capture.right.data() + begin + k, t.data(), length) / templateEnergy;
        heard.push_back(h);
    }
    return heard;
}

std::vector<Heard> findAllInOwnBands(const Stereo& capture, const Template& sound, double from, double to,
                                     double threshold) {
    const size_t begin = size_t(std::max(0.0, from) * kListenRate);
    const size_t end = std::min(capture.mix.size(), size_t(std::max(0.0, to) * kListenRate));
    const size_t length = sound.samples.size();
    if (length == 0 || end <= begin || end - begin < length) return {};
    // The filter also hears a recording's length before the span: a sound cut off at the
    // span's start would otherwise leave a fading edge there that looks like a sound of its
    // own. Only places from the span's start on are searched.
    const size_t lead = std::min(begin, length);
    // first reaches back up to one recording length before the span, and count covers from there
    // to the span's end.
    const size_t first = begin - lead, count = end - first;
    // Room after the samples and the recording, so the filter's wrap-around falls on silence.
    const size_t n = powerOfTwoAtLeast(count + length);
    const std::vector<bool> keep = ownBands(sound.samples, n);
    Stereo part;
    part.mix = keepBands(capture.mix.data() + first, count, keep, n);
    part.left = keepBands(capture.left.data() + first, count, keep, n);
    part.right = keepBands(capture.right.data() + first, count, keep, n);
    const Template own{sound.name, keepBands(sound.samples.data(), length, keep, n)};
    std::vector<Heard> heard =
        findAll(part, own, (double(lead) + 0.5) / kListenRate, double(count) / kListenRate + 1.0, threshold);
    // Times come back relative to first, so they are shifted back into capture time.
    for (Heard& h : heard) h.at += double(first) / kListenRate;
    return heard;
}

const Template& Ear::sound(const std::string& name) { return part(name, 0, m_maxSeconds); }

const Template& Ear::part(const std::string& name, double from, double seconds, int percent) {
    // Times are keyed in whole milliseconds, so nearby doubles for the same part share one cached
    // template.
    const auto key = std::make_tuple(name, int(std::lround(from * 1000)), int(std::lround(seconds * 1000)), percent);
    const auto found = m_templates.find(key);
    if (found != m_templates.end()) return found->second;
    plat::WaveData wave;
    WaveError why = WaveError::None;
    if (!readWaveFile(m_folder, name + ".wav", true, wave, &why))
        throw std::runtime_error("cannot read " + name + ".wav: " + waveErrorText(why));
    // The wave is both source and result, so a copy is passed as the source.
    if (percent != kNormalSpeechRate && !stretchSpeech(plat::WaveData(wave), percent, wave))
        throw std::runtime_error("cannot stretch " + name + ".wav");
    // The decoded bytes are bounded by both the header's length and the bytes actually read.
    const size_t bytes = std::min<size_t>(wave.length, wave.bytes.size());
    const std::vector<float> samples =
        decodeSamples(wave.bytes.data(), bytes, wave.format.formatTag, wave.format.bitsPerSample);
    const Signal mono = toListenRate(samples, wave.format.channels, -1, int(wave.format.samplesPerSec));
    return m_templates.emplace(key, makeTemplate(name, mono, from, seconds)).first->second;
}

}  // namespace e2e
