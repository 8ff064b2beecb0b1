// The robot "1D1 bot" and the mover table: creation, target choice, pace and stepping.
#include "game/frmMain.h"

#include <cmath>
#include <cstdlib>

namespace {

// Whole milliseconds from a computed delay, half to even, kept inside 16 bits.
int16_t roundDelay(double ms) {
    const double whole = std::nearbyint(ms);
    if (whole > INT16_MAX) return INT16_MAX;
    if (whole < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(whole);
}

// One square from `from` toward `to` (no move when already there).
int16_t stepToward(int16_t from, int16_t to) {
    if (from < to) return static_cast<int16_t>(from + 1);
    if (from > to) return static_cast<int16_t>(from - 1);
    return from;
}

float distance(int dx, int dy) {
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}

}  // namespace

int16_t frmMain::halfWidth() const { return static_cast<int16_t>(std::nearbyint(intFieldWidth / 2.0)); }
int16_t frmMain::halfHeight() const { return static_cast<int16_t>(std::nearbyint(intFieldHeight / 2.0)); }

int16_t frmMain::firstFreeMover() {
    for (int16_t i = 1; i <= kMoverSlots; ++i)
        if (!arrMovers[i].blnActive) return i;
    return 0;
}

void frmMain::createMover(int16_t x, int16_t y, double stepDelay, int16_t kind,
                          int16_t targetX, int16_t targetY) {
    const int16_t slot = firstFreeMover();
    // Without a free slot below kMoverSlots the call returns and nothing is created; slot 0 is the
    // "none" answer of firstFreeMover.
    if (slot == 0 || slot >= kMoverSlots) return;
    Mover& m = arrMovers[slot];
    m.intX = x;
    m.intY = y;
    m.intKind = kind;
    // The delay is kept in whole milliseconds: a base of 250 at pace 2 gives 250 / 1.414 = 176.78,
    // stored as 177.
    m.intStepDelay = roundDelay(stepDelay);
    m.lngFrozenUntil = 0;
    // The old sound is released first, so a kind with no bank sound is left with an empty sound,
    // which positionMover and playStepSound then receive.
    m.objSound.reset();
    switch (kind) {
        case kMoverRobot: loadBankSound("enemy", m.objSound); break;
        case kMoverRocket: loadBankSound("rocket", m.objSound); break;
        case kMoverShot: loadBankSound("shoot", m.objSound); break;
        default: break;
    }
    // A last step at 0 makes the first step due on the next pass of stepMovers.
    m.sngLastStep = 0;
    m.strTag.clear();
    m.intTargetX = targetX;
    m.intTargetY = targetY;
    // The flag is set last, once every field is filled in.
    m.blnActive = true;
}

void frmMain::removeMover(int16_t slot) {
    Mover& m = arrMovers[slot];
    // The sound is stopped before it is released, so nothing keeps playing from a freed slot.
    if (m.objSound) m.objSound->stop();
    m.objSound.reset();
    m.blnActive = false;
}

void frmMain::positionMover(int16_t slot) {
    const Mover& m = arrMovers[slot];
    placeSound3D(m.objSound, m.intX, m.intY);
    // The robot's speed-up loop follows the robot while that effect lasts.
    const TimedEffect& speedup = arrBadEffects[BadItem::RobotSpeedup];
    if (slot == 1 && speedup.blnActive) placeSound3D(speedup.objLoop, m.intX, m.intY);
}

void frmMain::playStepSound(int16_t slot) {
    const Mover& m = arrMovers[slot];
    if (m.blnActive) playOnce(m.objSound);
}

void frmMain::stepMovers() {
    for (int16_t i = 1; i <= kMoverSlots; ++i) {
        Mover& m = arrMovers[i];
        // A frozen mover neither steps nor moves its step time on; stillBefore records when the
        // freeze ends.
        if (!m.blnActive || stillBefore(m.lngFrozenUntil)) continue;
        const int16_t oldX = m.intX, oldY = m.intY;
        if (!timeReached(m.sngLastStep + m.intStepDelay, Clock::Wall)) continue;
        // The next step counts from now, not from the due time, so a late pass delays later steps
        // rather than making them up.
        m.sngLastStep = tick(Clock::Wall);

        // At its target a rocket gets a new one and a shot disappears. The robot stays put until
        // chooseRobotTarget gives it a new target.
        if (m.intX == m.intTargetX && m.intY == m.intTargetY) {
            if (m.intKind == kMoverRocket) {
                newRocketTarget(i);
            } else if (m.intKind == kMoverShot) {
                removeMover(i);
                continue;
            }
        }

        // The robot's target is re-chosen before every mover's step, not only its own.
        chooseRobotTarget();

        // Each step moves one square along a single axis. When both axes differ the axis is picked
        // at random, so a mover at (0,0) heading for (2,1) takes three steps along one of several
        // paths.
        if (m.intX == m.intTargetX) {
            m.intY = stepToward(m.intY, m.intTargetY);
        } else if (m.intY == m.intTargetY) {
            m.intX = stepToward(m.intX, m.intTargetX);
        } else if (randomBetween(1, 2) == 1) {
            m.intY = stepToward(m.intY, m.intTargetY);
        } else {
            m.intX = stepToward(m.intX, m.intTargetX);
        }

        // A mover that did not move makes no sound and triggers no pick-up.
        if (m.intX != oldX || m.intY != oldY) {
            positionMover(i);
            playStepSound(i);
            // Whichever mover stepped, the robot takes what lies on its own square.
            pickUpItems(false);
        }
    }
}

int16_t frmMain::nearestRobotItem() {
    const Mover& robot = arrMovers[1];
    // The start value only needs to exceed any distance on the field. The strict "<" keeps the
    // lowest slot on a tie, and 0 comes back when no non-piece item is active.
    float best = 100000.0f;
    int16_t pick = 0;
    for (int16_t i = 1; i <= kItemSlots; ++i) {
        const BoardItem& item = arrBoardItems[i];
        if (!item.blnActive || item.intKind == kPieceKind) continue;
        const float d = distance(item.intX - robot.intX, item.intY - robot.intY);
        if (d < best) {
            best = d;
            pick = i;
        }
    }
    return pick;
}

void frmMain::chooseRobotTarget() {
    Mover& robot = arrMovers[1];
    auto huntPlayer = [&] {
        robot.intTargetX = intPlayerX;
        robot.intTargetY = intPlayerY;
    };
    const difficulty::RobotAim aim = difficulty::kRobotAim(lngDifficulty);
    // When every item on the board is a piece, there is nothing for the robot to take, so it hunts
    // the player.
    if (lngItemsOnBoard == lngPiecesOnBoard || aim == difficulty::RobotAim::Player) {
        huntPlayer();
        return;
    }
    // Keep leaves whatever target the robot already has.
    if (aim == difficulty::RobotAim::Keep) return;

    // The counts say an item lies on the field; should the table disagree, the player it is.
    const int16_t slot = nearestRobotItem();
    if (slot == 0) {
        huntPlayer();
        return;
    }
    const BoardItem& item = arrBoardItems[slot];
    const float toItem = distance(item.intX - robot.intX, item.intY - robot.intY);
    bool goForItem;
    if (aim == difficulty::RobotAim::NearerThanPlayer) {
        const float toPlayer = distance(intPlayerX - robot.intX, intPlayerY - robot.intY);
        goForItem = toPlayer > toItem;
    } else {
        // Crazy: the robot races the player and only goes when it would arrive first.
        const float playerToItem = distance(item.intX - intPlayerX, item.intY - intPlayerY);
        // Each side is its step delay times its distance. A robot at 200 ms and 5 squares (1000)
        // beats a player at 150 ms and 8 squares (1200), so the robot goes for the item.
        goForItem = robot.intStepDelay * toItem < intPlayerStepDelay * playerToItem;
    }
    if (goForItem) {
        robot.intTargetX = item.intX;
        robot.intTargetY = item.intY;
    } else {
        huntPlayer();
    }
}

int16_t frmMain::robotBaseStepDelay() { return static_cast<int16_t>(difficulty::kRobotStepMs(lngDifficulty)); }

// The pace adds the dropped levels. At base 400 and pace 4 the delay is 400 / 2 = 200, and a pace
// of 0 or less keeps the base delay.
double frmMain::robotStepDelayForLevel(int32_t level) {
    const int32_t pace = level + intLevelsDropped;
    if (pace <= 0) return robotBaseStepDelay();
    return robotBaseStepDelay() / std::sqrt(static_cast<double>(pace));
}

// A new value is drawn from the difficulty's range on each call.
int16_t frmMain::robotToughness() { return static_cast<int16_t>(drawIn(difficulty::kRobotToughness(lngDifficulty))); }

void frmMain::createRobot() {
    // On the 20 by 20 field the player starts at (-10,-10) and the robot at (10,10), in opposite
    // corners. The robot's initial target (0,0) is replaced the first time any mover steps.
    intFieldWidth = 20;
    intFieldHeight = 20;
    intPlayerX = static_cast<int16_t>(-halfWidth());
    intPlayerY = static_cast<int16_t>(-halfHeight());
    // The robot code reads slot 1, which this mover gets only when slot 1 is free.
    createMover(halfWidth(), halfHeight(), robotBaseStepDelay(), kMoverRobot, 0, 0);
    intPlayerStepDelay = intNormalStepDelay;
    restartMusic();
}

void frmMain::restartMusic() {
    if (!objMusicBuffer) return;
    // Rewinds and sets the volume even when background music is off; it starts the loop only when
    // music is on.
    objMusicBuffer->setCurrentPosition(0);
    objMusicBuffer->setVolume(lngMusicVolume);
    if (blnBackgroundMusic) objMusicBuffer->play(true);
}

void frmMain::moveRobotHome() {
    Mover& robot = arrMovers[1];
    robot.intX = halfWidth();
    robot.intY = halfHeight();
    // An inactive robot is moved without placing its sound.
    if (robot.blnActive) positionMover(1);
}

void frmMain::robotHitByOil() {
    intRobotHitsLeft = static_cast<int16_t>(intRobotHitsLeft - 1);
    // Only the hit that takes the count to zero or below kills the robot; earlier hits only make
    // it scream.
    if (intRobotHitsLeft > 0) {
        playOnce(objEnemyScreamSound);
        return;
    }
    addToLevelLog("You killed 1D1 bot and got major points!");
    playOnce(objEnemyDieSound);
    addScore(300000);
    // The next robot gets a fresh toughness.
    intRobotHitsLeft = robotToughness();
    Mover& robot = arrMovers[1];
    // The frozen time shrinks with difficulty: 4000 ms at difficulty 1 and 2000 ms at difficulty
    // 3.
    robot.lngFrozenUntil = tick() + 5000 - 1000 * static_cast<int64_t>(lngDifficulty);
    stopAndRewind(robot.objSound);
    // Its target stays until the next step of any mover re-chooses it.
    moveRobotHome();
}
