// What costs the player health: contact with the movers, the hazard zone, and the loss itself.
#include "game/frmMain.h"

#include <cstdlib>

void frmMain::checkCollisions() {
    for (int16_t i = 1; i <= kMoverSlots; ++i) {
        const Mover& m = arrMovers[i];
        if (!m.blnActive || stillBefore(m.lngFrozenUntil)) continue;
        // A hit moves the player, so later slots are compared with the new square.
        if (m.intX != intPlayerX || m.intY != intPlayerY) continue;
        switch (m.intKind) {
            case kMoverRobot:
                playOnce(objKbEnemySound);
                loseHealth(kCauseEnemy, 0);
                break;
            case kMoverRocket:
                playOnce(objKbRocketSound);
                loseHealth(kCauseRocket, i);
                break;
            case kMoverShot:
                playOnce(objKbShotSound);
                loseHealth(kCauseShot, i);
                break;
            default:
                break;
        }
    }

    const TimedEffect& zone = arrBadEffects[2];
    if (zone.blnActive && std::abs(intPlayerX - zone.intCentreX) <= zone.intRadius &&
        std::abs(intPlayerY - zone.intCentreY) <= zone.intRadius) {
        playSound("kbHazard");
        loseHealth(kCauseHazard, 0);
    }
}

void frmMain::loseHealth(std::string_view cause, int16_t index) {
    lngHitsTaken += 1;
    playOnce(objLoseHealthSound);

    int32_t amount = 0;
    std::string reason;
    if (cause == kCauseEnemy) {
        amount = 20;
        reason = "getting caught by the robot";
        moveRobotHome();
    } else if (cause == kCauseHazard) {
        amount = 15;
        reason = "walking into a hazard";
    } else if (cause == kCauseBomb) {
        const bool easy = lngDifficulty == 1;
        switch (index) {
            case 0: amount = easy ? 15 : 25; break;
            case 1: amount = easy ? 10 : 20; break;
            case 2: amount = 15; break;
            case 3: amount = 12; break;
            default: amount = 0; break;
        }
        reason = "getting hit by a bomb exploding";
    } else if (cause == kCauseRocket) {
        amount = 10;
        reason = "getting hit by a rocket";
        throwRocketBack(index);
    } else if (cause == kCauseEdge) {
        amount = 2;
        reason = "crashing into wall";
    } else if (cause == kCauseShot) {
        amount = 10;
        reason = "getting shot by robot";
        removeMover(index);
    } else if (cause == kCauseOil) {
        amount = 2;
        reason = "getting wiped out by your own oil trap!";
    }

    if (cause == kCauseEscape)
        addToLevelLog("You lost all of your remaining health by pressing escape");
    else
        addToLevelLog("You lost " + std::to_string(amount) + " health, as a result of " + reason);

    lngHealth -= amount;
    if (lngHealth > 0) resetAfterHit();
    else gameOver();
}

void frmMain::resetAfterHit() {
    strLastStep.clear();
    intPlayerX = static_cast<int16_t>(-halfWidth());
    intPlayerY = static_cast<int16_t>(-halfHeight());
    arrMovers[1].strTag.clear();
    placeListener();
    updateCoinPitches();
    updateItemPitches();
}

void frmMain::createHazard() {
    TimedEffect& zone = arrBadEffects[2];
    zone.blnWarned = false;

    // The zone keeps clear of the edges x = -10 and y = -10 and of the player's row and
    // column bands, so it never opens around the player.
    const double edgeX = intFieldWidth / 2.0, edgeY = intFieldHeight / 2.0;
    int16_t cx, cy;
    int16_t r = zone.intRadius;
    for (;;) {
        cx = randomFieldX();
        cy = randomFieldY();
        switch (lngDifficulty) {
            case 1: r = static_cast<int16_t>(randomBetween(1, 3)); break;
            case 2: r = static_cast<int16_t>(randomBetween(2, 4)); break;
            case 3: r = static_cast<int16_t>(randomBetween(3, 5)); break;
            default: break;
        }
        const bool inside = cx - r > -edgeX && cx + r <= edgeX && cy - r > -edgeY && cy + r <= edgeY;
        const bool clearOfColumns = intPlayerX < cx - r || intPlayerX > cx + r;
        const bool clearOfRows = intPlayerY < cy - r || intPlayerY > cy + r;
        if (inside && clearOfColumns && clearOfRows) break;
    }
    zone.intRadius = r;
    zone.intCentreX = cx;
    zone.intCentreY = cy;
    zone.blnActive = true;

    if (zone.objLoop) {
        zone.objLoop->setMinDistance(static_cast<float>(r));
        placeSound3D(zone.objLoop, cx, cy);
        zone.objLoop->play(true);
    }

    // A second zone while one runs moves it and adds 15 s to the old end.
    const int64_t now = tick();
    zone.sngExpiry = zone.sngExpiry > now ? zone.sngExpiry + 15000 : now + 15000;
}

void frmMain::tickHazard() {
    TimedEffect& zone = arrBadEffects[2];
    if (!zone.blnActive) return;
    if (!zone.blnWarned && timeReached(zone.sngExpiry - 2000)) {
        zone.blnWarned = true;
        playOnce(objBadWarnSound);
    }
    if (timeReached(zone.sngExpiry)) {
        zone.blnActive = false;
        stopAndRewind(zone.objLoop);
        playOnce(objBadGoneSound);
    }
}
