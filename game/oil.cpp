// Oil slicks: laying them ahead of the player and springing them on the player or the robot.

#include "game/frmMain.h"

#include <cstdlib>

// The oil key: a slick is spent only when there is a free square ahead to lay it on.
void frmMain::useOilSlick() {
    if (arrTools[4] <= 0) {
        playNoItems();
        return;
    }
    if (!canPlaceOil(3)) return;
    --arrTools[4];
    placeOilSlick();
}

// Is any of the n squares ahead, in the direction of the last move request, inside the
// field and free of oil?
bool frmMain::canPlaceOil(int16_t n) {
    int dx = 0, dy = 0;
    if (strDirection == "right") dx = 1;
    else if (strDirection == "left") dx = -1;
    else if (strDirection == "down") dy = 1;
    else if (strDirection == "up") dy = -1;
    else return false;

    double halfW = intFieldWidth / 2.0, halfH = intFieldHeight / 2.0;
    for (int k = 1; k <= n; ++k) {
        int x = intPlayerX + dx * k, y = intPlayerY + dy * k;
        bool inside = x >= -halfW && x <= halfW && y >= -halfH && y <= halfH;
        if (inside && !roomForOil(static_cast<int16_t>(x), static_cast<int16_t>(y))) return true;
    }
    return false;
}

// True when a slick already lies on the square (the name is the game's own).
bool frmMain::roomForOil(int16_t x, int16_t y) {
    for (int16_t slot = 1; slot <= kOilSlots; ++slot) {
        const OilSlick& slick = arrOilSlicks[slot];
        if (slick.blnActive && slick.intX == x && slick.intY == y) return true;
    }
    return false;
}

int16_t frmMain::firstFreeOilSlot() {
    for (int16_t slot = 1; slot <= kOilSlots; ++slot)
        if (!arrOilSlicks[slot].blnActive) return slot;
    return 0;
}

// Lays one slick on a free square up to three ahead, drawn between the next square and
// the edge. With 29 slicks down the slick is spent but not laid.
void frmMain::placeOilSlick() {
    if (strDirection.empty()) return;
    int16_t slot = firstFreeOilSlot();
    if (slot == 0 || slot >= kOilSlots) return;

    int32_t halfW = halfWidth(), halfH = halfHeight();
    int16_t x, y;
    do {
        x = intPlayerX;
        y = intPlayerY;
        if (strDirection == "down") y = static_cast<int16_t>(randomBetween(intPlayerY + 1, halfH));
        else if (strDirection == "up") y = static_cast<int16_t>(randomBetween(-halfH, intPlayerY - 1));
        else if (strDirection == "left") x = static_cast<int16_t>(randomBetween(-halfW, intPlayerX - 1));
        else if (strDirection == "right") x = static_cast<int16_t>(randomBetween(intPlayerX + 1, halfW));
        else return;
    } while (std::abs(x - intPlayerX) > 3 || std::abs(y - intPlayerY) > 3 ||
             (x == intPlayerX && y == intPlayerY) || roomForOil(x, y));

    slot = firstFreeOilSlot();
    OilSlick& slick = arrOilSlicks[slot];
    slick.intX = x;
    slick.intY = y;
    slick.sngExpiry = tick() + randomBetween(4000, 10000);
    ++lngOilSlicksDown;
    if (slick.objSound) {
        placeSound3D(slick.objSound, x, y);
        slick.objSound->setCurrentPosition(0);
        slick.objSound->play(true);
    }
    slick.blnActive = true;
}

// Once per pass: a slick dries up, or springs on the player (2 health) or on the robot.
// Each slick takes one victim and is gone.
void frmMain::tickOilSlicks() {
    for (int16_t slot = 1; slot <= kOilSlots; ++slot) {
        OilSlick& slick = arrOilSlicks[slot];
        if (!slick.blnActive) continue;
        bool playerOn = intPlayerX == slick.intX && intPlayerY == slick.intY;
        const Mover& robot = arrMovers[1];
        bool robotOn = !playerOn && robot.blnActive && robot.intX == slick.intX && robot.intY == slick.intY;
        if (!playerOn && !robotOn && !timeReached(slick.sngExpiry)) continue;
        if (slick.objSound) slick.objSound->stop();
        --lngOilSlicksDown;
        slick.blnActive = false;
        if (playerOn) {
            playOnce(objKBOilSound);
            loseHealth(Cause::Oil, 0);
        } else if (robotOn) {
            robotHitByOil();
        }
    }
}
