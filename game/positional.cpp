// Positional sound: the listener on the player's cell, the coins, the coin sonar and the pitch cue.
#include "game/frmMain.h"

#include <cmath>

namespace {

// Things below the player's row sound lower; the sound restarts when its pitch changes,
// so the new pitch is heard from the start.
void setRowPitch(const plat::SoundRef& sound, int32_t baseFrequency, int32_t drop, bool below) {
    if (!sound) return;
    const uint32_t before = sound->frequency();
    sound->setFrequency(static_cast<uint32_t>(below ? baseFrequency - drop : baseFrequency));
    if (sound->frequency() != before) sound->setCurrentPosition(0);
}

}  // namespace

// One cell is one unit of distance; with the speakers swapped the scene is mirrored.
float frmMain::soundX(int16_t x) const { return static_cast<float>(blnSwapSpeakers ? -x : x); }

void frmMain::placeSound3D(const plat::SoundRef& sound, int16_t x, int16_t y) {
    if (sound) sound->setPosition(soundX(x), static_cast<float>(y), 0.0f);
}

void frmMain::placeListener() {
    if (plat::SoundDevice* device = platform.sound()) {
        device->setListenerPosition(soundX(intPlayerX), static_cast<float>(intPlayerY), 0.0f);
    }
}

void frmMain::placeCoin(int16_t i) { placeSound3D(arrCoins[i].objBuffer, arrCoins[i].intX, arrCoins[i].intY); }

// A coin still sounding is not rewound: the ping lets it go on.
void frmMain::pingCoin(int16_t i) {
    if (arrCoins[i].blnActive && arrCoins[i].objBuffer) arrCoins[i].objBuffer->play(false);
}

// New coins on free random cells, each with a pitch of its own. A coin that finds no
// free slot in the table is refused; returns how many were placed.
int16_t frmMain::placeCoins(int16_t count) {
    int16_t placed = 0;
    for (int16_t n = 0; n < count; ++n) {
        const int16_t i = firstFreeCoin();
        if (i == 0) break;
        int16_t x = 0, y = 0;
        do {
            x = static_cast<int16_t>(static_cast<int>(rnd() * intFieldWidth) + 1 - intFieldWidth / 2);
            y = static_cast<int16_t>(static_cast<int>(rnd() * intFieldHeight) + 1 - intFieldHeight / 2);
        } while (coinAt(x, y));
        CoinSlot& coin = arrCoins[i];
        coin.intX = x;
        coin.intY = y;
        coin.lngFrequency = 44100 + 100 * i;
        if (coin.objBuffer) coin.objBuffer->setFrequency(static_cast<uint32_t>(coin.lngFrequency));
        coin.blnActive = true;
        ++placed;
    }
    return placed;
}

bool frmMain::coinAt(int16_t x, int16_t y) {
    for (int i = 1; i <= kCoinSlots; ++i) {
        if (arrCoins[i].blnActive && arrCoins[i].intX == x && arrCoins[i].intY == y) return true;
    }
    return false;
}

int16_t frmMain::firstFreeCoin() {
    for (int16_t i = 1; i <= kCoinSlots; ++i) {
        if (!arrCoins[i].blnActive) return i;
    }
    return 0;
}

// The sonar names only coins within 10 cells of the player along each axis.
bool frmMain::isCoinOutOfRange(int16_t i) {
    return std::abs(arrCoins[i].intX - intPlayerX) > 10 || std::abs(arrCoins[i].intY - intPlayerY) > 10;
}

// The intSweepSize nearest coins in range, nearest first; a tie keeps the lower index.
void frmMain::buildCoinSweep() {
    intSweepCount = 0;
    if (intSweepSize == 0) return;
    for (;;) {
        float best = 100000.0f;
        int16_t pick = 0;
        for (int16_t i = 1; i <= kCoinSlots; ++i) {
            if (!arrCoins[i].blnActive || isCoinOutOfRange(i)) continue;
            bool swept = false;
            for (int k = 1; k <= intSweepCount; ++k) swept = swept || arrCoinSweep[k] == i;
            if (swept) continue;
            const float dx = static_cast<float>(arrCoins[i].intX - intPlayerX);
            const float dy = static_cast<float>(arrCoins[i].intY - intPlayerY);
            const float d = std::sqrt(dy * dy + dx * dx);
            if (d < best) {
                best = d;
                pick = i;
            }
        }
        if (pick == 0) return;
        arrCoinSweep[++intSweepCount] = pick;
        if (intSweepCount == intSweepSize) return;
    }
}

bool frmMain::anySweepCoinPlaying() {
    for (int k = 1; k <= intSweepCount; ++k) {
        const plat::SoundRef& buffer = arrCoins[arrCoinSweep[k]].objBuffer;
        if (buffer && buffer->isPlaying()) return true;
    }
    return false;
}

// Once per pass: pings the sweep's coins one after another. A ping waits 300 ms only
// while a coin of the sweep still sounds; a lone coin in range is pinged on every pass.
void frmMain::runCoinSonar() {
    if (!blnSweeping) {
        buildCoinSweep();
        if (intSweepCount > 0) {
            blnSweeping = true;
            intSweepIndex = 1;
            // A lone coin is pinged whenever it is silent: its sweep keeps no time.
            sngSweepTick = intSweepCount == 1 ? 0 : tick(Clock::Wall);
        }
    }
    if (!anySweepCoinPlaying() || intSweepCount == 1) sngSweepTick = 0;
    // Unheld (no time kept), the ping is no deadline of its own: a lone coin is pinged on
    // every pass, which restarts it only once it has ended.
    const int64_t pingAt = sngSweepTick + 300;
    if (!blnSweeping || (sngSweepTick == 0 ? stillBefore(pingAt, Clock::Wall) : !timePassed(pingAt, Clock::Wall)))
        return;
    const int16_t coin = arrCoinSweep[intSweepIndex];
    placeCoin(coin);
    pingCoin(coin);
    if (intSweepCount > 1) sngSweepTick = tick(Clock::Wall);
    if (++intSweepIndex > intSweepCount) blnSweeping = false;
}

void frmMain::placeAllCoins() {
    for (int16_t i = 1; i <= kCoinSlots; ++i) {
        if (arrCoins[i].blnActive) placeCoin(i);
    }
}

void frmMain::startCoinLoops() {
    for (int i = 1; i <= kCoinSlots; ++i) {
        if (!arrCoins[i].blnActive || !arrCoins[i].objBuffer) continue;
        arrCoins[i].objBuffer->setCurrentPosition(0);
        arrCoins[i].objBuffer->play(true);
    }
}

void frmMain::stopCoinLoops() {
    for (int i = 1; i <= kCoinSlots; ++i) stopAndRewind(arrCoins[i].objBuffer);
}

void frmMain::toggleCoinMode() {
    if (blnNearestCoins) {
        blnNearestCoins = false;
        startCoinLoops();
    } else {
        blnNearestCoins = true;
        stopCoinLoops();
    }
}

void frmMain::updateCoinPitches() {
    for (int i = 1; i <= kCoinSlots; ++i) {
        const CoinSlot& coin = arrCoins[i];
        if (coin.blnActive) setRowPitch(coin.objBuffer, coin.lngFrequency, 14000, coin.intY > intPlayerY);
    }
}

void frmMain::updateItemPitches() {
    for (int i = 1; i <= kItemSlots; ++i) {
        const BoardItem& item = arrBoardItems[i];
        if (item.blnActive) setRowPitch(item.objSound, item.lngBaseFrequency, 7000, item.intY > intPlayerY);
    }
}
