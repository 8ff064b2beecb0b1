// What costs the player health: contact with the movers, the hazard zone, and the loss itself.
#include "game/frmMain.h"

#include <cstdlib>
#include <iterator>

void frmMain::checkCollisions() {
    for (int16_t i = 1; i <= kMoverSlots; ++i) {
        const Mover& m = arrMovers[i];
        if (!m.blnActive || stillBefore(m.lngFrozenUntil)) continue;
        // A hit moves the player, so later slots are compared with the new square.
        if (m.intX != intPlayerX || m.intY != intPlayerY) continue;
        switch (m.intKind) {
            case kMoverRobot:
                playOnce(objKbEnemySound);
                loseHealth(Cause::Enemy, 0);
                break;
            case kMoverRocket:
                playOnce(objKbRocketSound);
                loseHealth(Cause::Rocket, i);
                break;
            case kMoverShot:
                playOnce(objKbShotSound);
                loseHealth(Cause::Shot, i);
                break;
            default:
                break;
        }
    }

    const TimedEffect& zone = arrBadEffects[BadItem::Hazard];
    if (zone.blnActive && std::abs(intPlayerX - zone.intCentreX) <= zone.intRadius &&
        std::abs(intPlayerY - zone.intCentreY) <= zone.intRadius) {
        playSound("kbHazard");
        loseHealth(Cause::Hazard, 0);
    }
}

namespace {

// What each cause costs and how the level log says it, in the order of Cause. A bomb's
// amount follows its distance instead (difficulty::kBombDamage); giving up costs what health is left.
struct CauseRow {
    int32_t amount;
    const char* sentence;
};
constexpr CauseRow kCauses[] = {
    {20, "getting caught by the robot"},
    {15, "walking into a hazard"},
    {0, "getting hit by a bomb exploding"},
    {10, "getting hit by a rocket"},
    {2, "crashing into wall"},
    {10, "getting shot by robot"},
    {2, "getting wiped out by your own oil trap!"},
    {0, nullptr},
};
static_assert(std::size(kCauses) == size_t(Cause::Escape) + 1, "one row per cause");

}  // namespace

void frmMain::loseHealth(Cause cause, int16_t index) {
    lngHitsTaken += 1;
    playOnce(objLoseHealthSound);

    const CauseRow& row = kCauses[size_t(cause)];
    const auto& bombDamage = difficulty::kBombDamage(lngDifficulty);
    const bool bombNear = index >= 0 && index < static_cast<int16_t>(bombDamage.size());
    const int32_t amount = cause != Cause::Bomb ? row.amount : bombNear ? bombDamage[size_t(index)] : 0;
    switch (cause) {
        case Cause::Enemy: moveRobotHome(); break;
        case Cause::Rocket: throwRocketBack(index); break;
        case Cause::Shot: removeMover(index); break;
        default: break;
    }

    if (cause == Cause::Escape)
        addToLevelLog("You lost all of your remaining health by pressing escape");
    else
        addToLevelLog("You lost " + std::to_string(amount) + " health, as a result of " + row.sentence);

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
    TimedEffect& zone = arrBadEffects[BadItem::Hazard];
    zone.blnWarned = false;

    // The zone keeps clear of the edges x = -10 and y = -10 and of the player's row and
    // column bands, so it never opens around the player.
    const double edgeX = intFieldWidth / 2.0, edgeY = intFieldHeight / 2.0;
    int16_t cx, cy;
    int16_t r = zone.intRadius;
    for (;;) {
        cx = randomFieldX();
        cy = randomFieldY();
        if (difficulty::kHazardRadius.known(lngDifficulty))
            r = static_cast<int16_t>(drawIn(difficulty::kHazardRadius(lngDifficulty)));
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
    TimedEffect& zone = arrBadEffects[BadItem::Hazard];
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
