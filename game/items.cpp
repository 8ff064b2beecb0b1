// Items on the field: creation, the coin streak, the nasty-item timer, pick-up and effects.

#include "game/frmMain.h"

#include <algorithm>
#include <cmath>


// Puts a new good or nasty item on a random square and lets whoever stands there take it.
void frmMain::createItem(bool good) {
    int16_t slot = firstFreeItemSlot();
    if (slot == 0 || slot >= kItemSlots) return;   // the last slot is left to the pieces

    int16_t x, y;
    do {
        x = randomFieldX();
        y = randomFieldY();
    } while (isSquareTaken(x, y));

    BoardItem& item = arrBoardItems[slot];
    item.intX = x;
    item.intY = y;
    item.intKind = 0;
    item.intPieceNumber = 0;
    if (good) ++lngGoodItemsCreated; else ++lngBadItemsCreated;
    ++lngItemsOnBoard;

    item.objSound = duplicateSound(good ? *objGoodItemSound : *objBadItemSound);
    item.blnGood = good;
    item.lngBaseFrequency = lngItemsOnBoard * 300 + 20050;
    placeSound3D(item.objSound, x, y);
    item.objSound->play(true);
    item.blnActive = true;

    pickUpItems(true);
    pickUpItems(false);
    updateItemPitches();
}

int16_t frmMain::firstFreeItemSlot() {
    for (int16_t slot = 1; slot <= kItemSlots; ++slot)
        if (!arrBoardItems[slot].blnActive) return slot;
    return 0;
}

// The walk stops at the first slot that never held a sound or lost it to a pick-up,
// so objects lying in later slots are not seen; the player, coins and bombs never are.
bool frmMain::isSquareTaken(int16_t x, int16_t y) {
    for (int16_t slot = 1; slot <= kItemSlots; ++slot) {
        const BoardItem& item = arrBoardItems[slot];
        if (!item.objSound) return false;
        if (item.blnActive && item.intX == x && item.intY == y) return true;
    }
    return false;
}

// Takes everything lying on the player's square, or every item (never a piece) on the
// robot's. The kind is drawn only now, at the moment of taking.
void frmMain::pickUpItems(bool byPlayer) {
    int16_t x = intPlayerX, y = intPlayerY;
    if (!byPlayer) {
        const Mover& robot = arrMovers[1];
        if (!robot.blnActive) return;   // no robot on the field (a bonus round)
        x = robot.intX;
        y = robot.intY;
    }
    for (int16_t slot = 1; slot <= kItemSlots; ++slot) {
        BoardItem& item = arrBoardItems[slot];
        if (!item.blnActive || item.intX != x || item.intY != y) continue;
        if (!byPlayer && item.intKind == kPieceKind) continue;
        item.blnActive = false;
        if (item.objSound) item.objSound->stop();
        item.objSound.reset();
        if (item.intKind != kPieceKind) item.intKind = drawItemKind(item.blnGood);
        applyItem(byPlayer, item.blnGood, item.intKind, item.intPieceNumber);
    }
}

// Never armor while armor is held; a nasty item's level drop is halved in chance and
// never happens on level 1, where it turns into "nothing".
int16_t frmMain::drawItemKind(bool good) {
    int16_t kind;
    bool retry;
    do {
        retry = false;
        kind = static_cast<int16_t>(randomBetween(1, 6));
        if (good && GoodItem{kind} == GoodItem::Armor && blnArmor) retry = true;
        int32_t r = randomBetween(1, 2);
        const bool dropLevel = !good && BadItem{kind} == BadItem::DropLevel;
        if (dropLevel && r == 1) retry = true;
        if (dropLevel && lngLevel == 1 && !retry) kind = int16_t(BadItem::Nothing);
    } while (retry);
    return kind;
}

void frmMain::applyItem(bool byPlayer, bool good, int16_t kind, int16_t pieceNumber) {
    --lngItemsOnBoard;
    if (kind == kPieceKind) --lngPiecesOnBoard;

    if (byPlayer) {
        playOnce(objGoodGetSound);
        if (!good) {
            ++lngBadItemsDisarmed;
            return;
        }
        if (kind != kPieceKind) {
            ++lngGoodItemsCollected;
            ++lngGoodItemsThisLevel;
        }
        addScore(10000);
        playOnce(arrGoodEffects[GoodItem{kind}].objAnnounce);
        std::string text;
        switch (GoodItem{kind}) {
            case GoodItem::Speedup:
                startPlayerSpeedup();
                text = "a speedup";
                break;
            case GoodItem::Health:
                lngHealth += 30;
                text = "a health increase of " + std::to_string(30);
                break;
            case GoodItem::Points: {
                int32_t points = randomBetween(5, 10) * 1000;
                addScore(points);
                text = "a bonus of " + std::to_string(points) + " points";
                break;
            }
            case GoodItem::Invisibility:
                startInvisibility();
                text = "an invisibility mechanism";
                break;
            case GoodItem::Armor:
                blnArmor = true;
                text = "armor";
                break;
            case GoodItem::CoinSpawn:
                spawnCoins();
                text = "a coin spawn";
                break;
            case GoodItem::Piece:
                takePiece(pieceNumber);
                return;
            default:
                break;
        }
        addToLevelLog("You collected a good item and obtained " + text);
        return;
    }

    playOnce(objBadGetSound);
    if (good) {
        ++lngGoodItemsStolen;
        return;
    }
    ++lngBadItemsTriggered;
    playOnce(arrBadEffects[BadItem{kind}].objAnnounce);
    std::string text;
    switch (BadItem{kind}) {
        case BadItem::RobotSpeedup:
            startRobotSpeedup();
            text = "obtained a speedup";
            break;
        case BadItem::Hazard:
            createHazard();
            text = "created a hazard zone";
            break;
        case BadItem::StealTime:
            stealTime();
            text = "stole your time";
            break;
        case BadItem::Bombs: {
            scatterBombs(drawIn(difficulty::kNastyBombs(lngDifficulty)), false);
            text = "scattered an array of ticking bombs";
            break;
        }
        case BadItem::DropLevel:
            text = "dropped you down a level";
            break;
        default:
            text = "did absolutely nothing";
            break;
    }
    addToLevelLog("The robot picked up a nasty item and it " + text);
    if (BadItem{kind} == BadItem::DropLevel) dropLevel();
}

// Called for every coin the player takes outside a bonus round: enough coins within the
// window bring a good item (two with the code) and 5000 points.
void frmMain::recordCoinForStreak() {
    int64_t now = tick();
    if (intStreakNext == 1) {
        arrStreakTimes[1] = now;
        intStreakNext = 2;
        return;
    }
    int16_t i = 1;
    while (i <= intStreakNext - 1) {
        if (now - arrStreakTimes[i] > streakWindow()) {
            for (int16_t k = i; k < intStreakNext - 1; ++k) arrStreakTimes[k] = arrStreakTimes[k + 1];
            --intStreakNext;
        } else {
            ++i;
        }
    }
    arrStreakTimes[intStreakNext] = now;
    ++intStreakNext;
    if (intStreakNext > coinsForStreak()) {
        intStreakNext = 1;
        createItem(true);
        if (cheatOn(cheatTwoGoodItems)) createItem(true);
        addScore(5000);
    }
}

int32_t frmMain::streakWindow() { return difficulty::kStreakWindowMs(lngDifficulty); }

int16_t frmMain::coinsForStreak() {
    if (lngLevel <= 8) return 3;
    if (lngLevel <= 18) return 4;
    return 5;
}

// The wait shortens as the level produces more nasty items; the code halves it.
int32_t frmMain::badItemWait() {
    if (!difficulty::kNastyItemWaitMs.known(lngDifficulty)) return 0;
    const auto& waits = difficulty::kNastyItemWaitMs(lngDifficulty);
    int32_t wait = drawIn(waits[std::min<int32_t>(lngBadItemsThisLevel, 9)]);
    if (cheatOn(cheatNastyItems)) wait = static_cast<int32_t>(std::lrint(wait / 2.0));
    return wait;
}

void frmMain::scheduleNextBadItem() {
    sngNextBadItemTime = tick(Clock::Wall) + badItemWait();
}

// Once per pass. The clock is the wall's, so an item may follow a pause at once.
void frmMain::badItemTimer() {
    if (!timeReached(sngNextBadItemTime, Clock::Wall)) return;
    createItem(false);
    ++lngBadItemsThisLevel;
    scheduleNextBadItem();
}

// Adds 3 to 7 coins to the level; only the coins that found a free slot are owed.
void frmMain::spawnCoins() {
    auto activeCoins = [this] {
        return std::count_if(arrCoins.begin() + 1, arrCoins.end(),
                             [](const CoinSlot& coin) { return coin.blnActive; });
    };
    auto before = activeCoins();
    placeCoins(static_cast<int16_t>(randomBetween(3, 7)));
    intCoinsNeeded = static_cast<int16_t>(intCoinsNeeded + (activeCoins() - before));
    checkCoinPickup();
    updateCoinPitches();
    if (!blnNearestCoins) startCoinLoops();
}

// The level seems 30 s older to the time bonus, and the next nasty item is due at once.
void frmMain::stealTime() {
    sngLevelStart -= 30000;
    sngNextBadItemTime = 0;
}

void frmMain::dropLevel() {
    ++intLevelsDropped;
    if (lngLevel <= 1) return;
    for (int16_t i = 1; i <= kCoinSlots; ++i) {
        CoinSlot& coin = arrCoins[i];
        if (coin.objBuffer) {
            coin.objBuffer->stop();
            coin.objBuffer->setCurrentPosition(0);
        }
        coin.blnActive = false;
    }
    changeLevel(false, false);
}
