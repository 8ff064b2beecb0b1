// The player's ear on the coin sonar: which coin sounds in a span of the mix, at what
// pitch, and how loud in each ear; and what that says about where the coin lies.
#pragma once

#include "e2e/listen.h"


namespace e2e::player {

// A coin below the player's row plays 14000 Hz slower than its own rate of 44200 to
// 49100 Hz: a pitch of 0.68 to 0.80 of the recording, against 1.00 to 1.11 level or above.
inline constexpr double kBelowPitch = 0.9;

// The strongest coin sounding in one span of the mix.
struct CoinHeard {
    bool heard = false;
    double pitch = 0;               // playback rate relative to the recording's own
    double left = 0, right = 0;     // amplitude in each ear relative to the recording
    double loudestAt = 0;           // seconds: where its loudest tenth of a second begins
    bool below() const { return pitch < kBelowPitch; }
    // -1 all left .. 1 all right.
    double pan() const { return left + right > 0 ? (right - left) / (right + left) : 0; }
    double loudness() const { return left + right; }
    // The coin's slot in the coin table, from its own pitch.
    int slot() const;
};

// Where a coin lies relative to the player, as heard.
struct CoinPlace {
    double distance = 0;     // cells
    double dx = 0, dy = 0;   // cells, right and down positive
};

// Finds the coin's three partials (2 : 3 : 4) in the spectrum of each ear.
class CoinEar {
public:
    // `coin` is the coin recording at the listening rate.
    explicit CoinEar(const Template& coin) : m_coin(coin.samples) {}
    CoinHeard hear(const Stereo& mix, double from, double to);
    // Seconds of a ping's loud start, over which a coin's loudness is measured.
    static double pingSeconds();

    // The mixer's law, inverted: loudness falls as 1 / distance, and the pan is the share
    // of the distance that lies across the listener (dx / distance).
    static CoinPlace place(const CoinHeard& heard);
    // The loudness of a coin one square away.
    static double oneSquare(bool below);

private:
    double reference();   // the measure of the recording's own start, unmixed

    Signal m_coin;
    double m_reference = 0;
};

}  // namespace e2e::player
