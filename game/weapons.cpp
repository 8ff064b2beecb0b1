// The robot's weapons: the roaming rocket, the shots toward the player's side, and bombs.
#include "game/frmMain.h"

#include <cmath>
#include <cstdlib>

// Scales the draw by the field width, truncates it, then shifts it so the field is centred on 0.
// For example, with width 20 and halfWidth() 10, a draw of 0.0 gives -9 and a draw of 0.99 gives
// 19+1-10 = 10.
int16_t frmMain::randomFieldX() {
    return static_cast<int16_t>(static_cast<int>(rnd() * intFieldWidth) + 1 - halfWidth());
}

int16_t frmMain::randomFieldY() {
    return static_cast<int16_t>(static_cast<int>(rnd() * intFieldHeight) + 1 - halfHeight());
}

int32_t frmMain::pickEither(int32_t first, int32_t second, int32_t threshold) {
    // For draws below 1, r runs from 1 to 100. first is returned when r is at most threshold, so
    // 50 gives an even choice and 70 favours first 70 times in 100.
    const int32_t r = static_cast<int32_t>(rnd() * 100) + 1;
    return r > threshold ? second : first;
}

// ---------------------------------------------------------------- the rocket

bool frmMain::levelHasRocket() { return lngLevel >= difficulty::kRocketFromLevel(lngDifficulty); }


double frmMain::rocketStepDelayForLevel(int32_t level) {
    // The pace adds intLevelsDropped to the level. The delay then falls with the square root of
    // the pace: a base of 400 gives 200 at pace 4 and 100 at pace 16. A pace of zero or less keeps
    // the base and never reaches the square root.
    const int32_t pace = level + intLevelsDropped;
    const double base = difficulty::kRocketStepMs(lngDifficulty);
    if (pace <= 0) return base;
    return base / std::sqrt(static_cast<double>(pace));
}

// Counts active rockets in slot order and returns the slot of the nth one. It returns 0 when fewer
// than n exist; slot 0 is never a mover.
int16_t frmMain::findNthRocket(int16_t n) {
    int16_t seen = 0;
    for (int16_t i = 1; i <= kMoverSlots; ++i) {
        if (arrMovers[i].blnActive && arrMovers[i].intKind == kMoverRocket && ++seen == n) return i;
    }
    return 0;
}

void frmMain::setUpRocket() {
    if (!levelHasRocket()) return;
    const int16_t rocket = findNthRocket(1);
    if (rocket == 0) {
        // A new rocket starts in a random corner at the base pace of the difficulty.
        const auto x = static_cast<int16_t>(pickEither(-halfWidth(), halfWidth(), 50));
        const auto y = static_cast<int16_t>(pickEither(-halfHeight(), halfHeight(), 50));
        createMover(x, y, difficulty::kRocketStepMs(lngDifficulty), kMoverRocket, 0, 0);
        // createMover returns no slot, so the new rocket is looked up again. If none is found, it
        // gets no target.
        const int16_t created = findNthRocket(1);
        if (created != 0) newRocketTarget(created);
        return;
    }
    // An existing rocket keeps its position and target; only its step delay is set for the current
    // level, rounded to the nearest whole number.
    arrMovers[rocket].intStepDelay =
        static_cast<int16_t>(std::nearbyint(rocketStepDelayForLevel(lngLevel)));
}

void frmMain::newRocketTarget(int16_t slot) {
    Mover& rocket = arrMovers[slot];
    int16_t x, y;
    do {
        x = randomFieldX();
        y = randomFieldY();
    } while (!(std::abs(x - rocket.intX) > 5 && std::abs(y - rocket.intY) > 5));
    rocket.intTargetX = x;
    rocket.intTargetY = y;
}

void frmMain::throwRocketBack(int16_t slot) {
    Mover& rocket = arrMovers[slot];
    rocket.intX = halfWidth();
    // The rocket moves to the + x edge, at either the top or the bottom row, chosen evenly.
    rocket.intY = static_cast<int16_t>(pickEither(-halfHeight(), halfHeight(), 50));
}

// ---------------------------------------------------------------- shots

bool frmMain::robotCanShoot() { return lngLevel >= difficulty::kShotsFromLevel(lngDifficulty); }


void frmMain::drawShotInterval() {
    // The interval is redrawn only when the difficulty gives one for this level; otherwise the
    // previous interval stays.
    if (const auto wait = difficulty::shotInterval(lngDifficulty, lngLevel)) sngShotInterval = drawIn(*wait);
}

double frmMain::drawShotStepDelay() {
    const int32_t base = drawIn(difficulty::kShotStepMs(lngDifficulty));
    const int32_t k = randomBetween(2, 3);
    // For example, a drawn base of 60 at level 12 with k = 3 gives 60 - 36 = 24. The floor of 10
    // applies once the level term eats up the base.
    const double delay = static_cast<double>(base) - static_cast<double>(lngLevel) * k;
    return delay < 10 ? 10 : delay;
}

void frmMain::robotShoots() {
    if (!robotCanShoot()) return;
    if (!timeReached(sngLastShotTime + sngShotInterval, Clock::Wall)) return;
    drawShotInterval();
    // The stamp is taken after the next interval is drawn, so the next wait runs from this shot.
    sngLastShotTime = tick(Clock::Wall);
    // Slot 1 is used as the robot.
    const Mover& robot = arrMovers[1];
    // A player level with the robot on an axis draws the shot to the + side.
    const auto targetX = static_cast<int16_t>(intPlayerX < robot.intX ? -halfWidth() : halfWidth());
    const auto targetY = static_cast<int16_t>(intPlayerY < robot.intY ? -halfHeight() : halfHeight());
    createMover(robot.intX, robot.intY, drawShotStepDelay(), kMoverShot, targetX, targetY);
}

// ---------------------------------------------------------------- bombs

int16_t frmMain::firstFreeBomb() {
    for (int16_t i = 1; i <= kBombSlots; ++i)
        if (!arrBombs[i].blnActive) return i;
    return 0;
}

void frmMain::scatterBombs(int32_t count, bool mineField) {
    for (int32_t n = 1; n <= count; ++n) {
        const int16_t slot = firstFreeBomb();
        // Running out of slots ends the whole scatter, so fewer bombs than count may be laid.
        if (slot == 0 || slot >= kBombSlots) return;

        // In the mine field two draws in three must fall near the player.
        int16_t x, y;
        for (;;) {
            x = randomFieldX();
            y = randomFieldY();
            // Outside the mine field the first draw is kept. In the mine field a 1-in-3 roll keeps
            // any square; otherwise draws repeat until one lies within 4 squares of the player on
            // both axes.
            if (!mineField || randomBetween(1, 3) == 1) break;
            if (std::abs(x - intPlayerX) <= 4 && std::abs(y - intPlayerY) <= 4) break;
        }

        Bomb& bomb = arrBombs[slot];
        bomb.intX = x;
        bomb.intY = y;
        // The count is raised before the pitch is set. The first bomb on an empty board ticks at
        // 22050 + 200 = 22250, and the third at 22650.
        lngBombsOnBoard += 1;

        const int64_t now = tick();
        // Fuse times are set only when the mine table knows this difficulty; otherwise the slot
        // keeps its earlier fuse time.
        if (difficulty::kMineFuseMs.known(lngDifficulty)) {
            const difficulty::Table<difficulty::Range>& fuses =
                mineField ? difficulty::kMineFuseMs : n <= 10 ? difficulty::kFirstBombsFuseMs : difficulty::kLaterBombsFuseMs;
            bomb.sngFuseTime = now + drawIn(fuses(lngDifficulty));
        }

        // The more bombs lie, the higher each new one ticks.
        if (bomb.objTickSound) {
            bomb.objTickSound->setFrequency(static_cast<uint32_t>(22050 + 200 * lngBombsOnBoard));
            placeSound3D(bomb.objTickSound, x, y);
            placeSound3D(bomb.objBlastSound, x, y);
            // Rewinding makes a reused slot's tick start from the beginning.
            bomb.objTickSound->setCurrentPosition(0);
            bomb.objTickSound->play(true);
        }
        bomb.blnActive = true;
    }
}

void frmMain::tickBombs() {
    for (int16_t i = 1; i <= kBombSlots; ++i) {
        Bomb& bomb = arrBombs[i];
        // Fuses are checked on the default clock, while shots use the wall clock.
        if (!bomb.blnActive || !timeReached(bomb.sngFuseTime)) continue;
        if (bomb.objTickSound) bomb.objTickSound->stop();
        playOnce(bomb.objBlastSound);
        lngBombsOnBoard -= 1;
        bomb.blnActive = false;

        const int dx = std::abs(bomb.intX - intPlayerX);
        const int dy = std::abs(bomb.intY - intPlayerY);
        // The range test is a square: a bomb beyond intBlastRange on either axis counts as
        // avoided, even if the straight-line distance would be shorter.
        if (dx > intBlastRange || dy > intBlastRange) {
            lngBombsAvoided += 1;
            continue;
        }
        // Inside the square, the distance passed on is the straight-line distance, floored: dx 3
        // and dy 4 give 5.
        const auto d = static_cast<int16_t>(std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
        playOnce(objKbBombSound);
        // In a bonus round a hit only sets blnBlasted; health is not touched.
        if (blnBonusRound) blnBlasted = true;
        else loseHealth(Cause::Bomb, d);
    }
}
