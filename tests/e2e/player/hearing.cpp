// The coin sonar heard: a comb over the spectrum of each ear finds the coin's partials,
// whose frequency gives the pitch cue and whose strength in each ear gives the place.
#include "e2e/player/hearing.h"

#include <algorithm>
#include <cmath>

namespace e2e::player {
namespace {

constexpr double kFundamental = 1760;               // Hz: the recording's lowest partial
constexpr double kPartials[] = {1.0, 1.5, 2.0};     // its partials: 1760, 2640 and 3520 Hz
// The pitches a coin can have: 44200 to 49100 Hz level or above, 14000 Hz less below.
constexpr double kPitches[][2] = {{30200.0 / 44100, 35100.0 / 44100}, {44200.0 / 44100, 49100.0 / 44100}};
constexpr double kPitchSlack = 0.01;
constexpr int kBandBins = 3;                        // bins each side of a partial
constexpr size_t kPingSamples = 1024;               // a ping's loud start: 93 ms
constexpr double kCombShape = 0.15;                 // the weakest partial against the strongest
constexpr double kQuietest = 0.01;                  // loudness: fainter is not heard
// The loudness of a coin one square away: a coin below rings longer at its lower
// pitch, so more of it falls into a ping's first tenth of a second.
constexpr double kOneSquare = 1.02, kOneSquareBelow = 1.53;

struct Spectrum {
    std::vector<double> left, right;
    double binHz = 0;
};

std::vector<double> power(const float* samples, size_t n, size_t size) {
    std::vector<Complex> x(size);
    for (size_t i = 0; i < n; ++i) x[i] = samples[i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1)));
    fft(x, false);
    std::vector<double> p(size / 2);
    for (size_t i = 0; i < p.size(); ++i) p[i] = std::norm(x[i]);
    return p;
}

size_t fftSize(size_t n) {
    size_t size = 1;
    while (size < n) size <<= 1;
    return size;
}

Spectrum spectrum(const float* left, const float* right, size_t n) {
    const size_t size = fftSize(n);
    return Spectrum{power(left, n, size), power(right, n, size), double(kListenRate) / double(size)};
}

double band(const std::vector<double>& p, double hz, double binHz) {
    const long centre = std::lround(hz / binHz);
    double sum = 0;
    for (long b = std::max(0L, centre - kBandBins); b <= centre + kBandBins && b < long(p.size()); ++b) sum += p[size_t(b)];
    return sum;
}

// The strength of the coin's two lower partials at this fundamental (the third lies
// where the listening filter begins to cut).
double amplitude(const std::vector<double>& p, double hz, double binHz) {
    return std::sqrt(band(p, hz, binHz) + band(p, hz * kPartials[1], binHz));
}

// The weakest and the strongest of the coin's partials at this fundamental, both ears.
std::pair<double, double> partials(const Spectrum& s, double hz) {
    double weakest = 1e300, strongest = 0;
    for (double partial : kPartials) {
        const double p = band(s.left, hz * partial, s.binHz) + band(s.right, hz * partial, s.binHz);
        weakest = std::min(weakest, p);
        strongest = std::max(strongest, p);
    }
    return {weakest, strongest};
}

// The fundamental refined from the peaks of the partials themselves: each peak's place
// between bins from the parabola through the log power of its three highest bins, the
// higher partials (finer in proportion) weighing by their strength.
double refinedFundamental(const Spectrum& s, double hz) {
    double sum = 0, weight = 0;
    for (double partial : kPartials) {
        for (const std::vector<double>* p : {&s.left, &s.right}) {
            const long centre = std::lround(hz * partial / s.binHz);
            long peak = centre;
            for (long b = centre - kBandBins; b <= centre + kBandBins; ++b) {
                if (b > 0 && b + 1 < long(p->size()) && (*p)[size_t(b)] > (*p)[size_t(peak)]) peak = b;
            }
            if (peak <= 0 || peak + 1 >= long(p->size())) continue;
            const double a = std::log((*p)[size_t(peak - 1)] + 1e-30), b = std::log((*p)[size_t(peak)] + 1e-30),
                         c = std::log((*p)[size_t(peak + 1)] + 1e-30);
            const double curve = a - 2 * b + c;
            const double offset = curve < 0 ? std::clamp(0.5 * (a - c) / curve, -0.5, 0.5) : 0.0;
            const double strength = (*p)[size_t(peak)] * partial;
            sum += strength * (double(peak) + offset) * s.binHz / partial;
            weight += strength;
        }
    }
    return weight > 0 ? sum / weight : hz;
}

}  // namespace

int CoinHeard::slot() const {
    // Coin i plays at 44100 + 100 i Hz, and 14000 Hz lower below the player's row.
    const double rate = pitch * 44100 + (below() ? 14000 : 0);
    return int(std::lround((rate - 44100) / 100));
}

double CoinEar::reference() {
    if (m_reference > 0) return m_reference;
    // One ping of the recording from its start, as loud as the file.
    Signal ping(kPingSamples, 0.0f);
    std::copy_n(m_coin.begin(), std::min(m_coin.size(), ping.size()), ping.begin());
    const Spectrum s = spectrum(ping.data(), ping.data(), ping.size());
    m_reference = std::max(amplitude(s.left, kFundamental, s.binHz), 1e-12);
    return m_reference;
}

CoinHeard CoinEar::hear(const Stereo& mix, double from, double to) {
    const size_t first = size_t(std::max(0.0, from) * kListenRate);
    const size_t last = std::min(std::min(mix.left.size(), mix.right.size()), size_t(std::max(0.0, to) * kListenRate));
    if (last < first + kPingSamples) return {};
    const Spectrum whole = spectrum(mix.left.data() + first, mix.right.data() + first, last - first);

    // The fundamental whose weakest partial is strongest: only a coin has all three.
    double bestHz = 0, bestWeakest = 0, bestStrongest = 0;
    for (const auto& pitches : kPitches) {
        const double lowest = kFundamental * (pitches[0] - kPitchSlack), highest = kFundamental * (pitches[1] + kPitchSlack);
        for (double hz = lowest; hz <= highest; hz += whole.binHz) {
            const auto [weakest, strongest] = partials(whole, hz);
            if (weakest > bestWeakest) bestHz = hz, bestWeakest = weakest, bestStrongest = strongest;
        }
    }
    if (bestHz <= 0 || bestWeakest < kCombShape * bestStrongest) return {};

    // A ping is loud for a tenth of a second and then fades fast: its loudest stretch
    // in the span gives its place.
    CoinHeard heard;
    heard.pitch = refinedFundamental(whole, bestHz) / kFundamental;
    for (size_t at = first; at + kPingSamples <= last; at += kPingSamples / 4) {
        const Spectrum s = spectrum(mix.left.data() + at, mix.right.data() + at, kPingSamples);
        // All three partials at once: an item's arpeggio plays the same notes one by one.
        const auto [weakest, strongest] = partials(s, bestHz);
        if (weakest < kCombShape * strongest) continue;
        const double left = amplitude(s.left, bestHz, s.binHz), right = amplitude(s.right, bestHz, s.binHz);
        if (left + right > heard.left + heard.right) {
            heard.left = left, heard.right = right;
            heard.loudestAt = double(at) / kListenRate;
        }
    }
    if (heard.loudness() <= 0) return {};
    heard.left /= reference();
    heard.right /= reference();
    heard.heard = heard.loudness() > kQuietest;
    return heard;
}

double CoinEar::pingSeconds() { return double(kPingSamples) / kListenRate; }

double CoinEar::oneSquare(bool below) { return below ? kOneSquareBelow : kOneSquare; }

CoinPlace CoinEar::place(const CoinHeard& heard) {
    CoinPlace place;
    const double oneSquare = CoinEar::oneSquare(heard.below());
    place.distance = std::max(1.0, oneSquare / std::max(heard.loudness(), 1e-6));
    place.dx = place.distance * std::clamp(heard.pan(), -1.0, 1.0);
    const double across = std::sqrt(std::max(0.0, place.distance * place.distance - place.dx * place.dx));
    place.dy = heard.below() ? across : -across;
    return place;
}

}  // namespace e2e::player
