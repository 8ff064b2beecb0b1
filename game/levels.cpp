// Starting a level, changing level and ending a level early.
#include "game/frmMain.h"

#include <cmath>
#include <string>

namespace difficulty {

using Aim = RobotAim;
//                                     other    Easy     Normal   Crazy
const Table<int32_t> kCrashLimit{{      30,      30,      15,      5}};
const Table<int32_t> kBlastRange{{      1,       1,       2,       3}};
const Table<int32_t> kExperimentEvery{{ 3,       2,       3,       3}};
const Table<int32_t> kExperimentPieces{{0,       3,       4,       5}};
const Table<int32_t> kShowerCoins{{     30,      7,       15,      30}};
const Table<int32_t> kWaveEveryMs{{     2000,    5000,    3000,    2000}};
const Table<WaveSize> kWaveBombs{{{     {0, {0, 0}}, {1, {6, 6}}, {1.5, {8, 9}}, {2, {8, 10}}}}};
const Table<Range> kNastyBombs{{{       {0, 0},  {15, 20}, {20, 25}, {25, 30}}}};
const Table<int32_t> kStreakWindowMs{{  0,       5000,    4600,    4300}};
const Table<int32_t> kRocketFromLevel{{ kLevelSlots + 1, 10, 8,  5}};
const Table<int32_t> kRocketStepMs{{    0,       600,     450,     300}};
const Table<int32_t> kShotsFromLevel{{  kLevelSlots + 1, 17, 14, 11}};
const Table<Range> kShotStepMs{{{       {0, 0},  {350, 450}, {250, 350}, {150, 250}}}};
const Table<Range> kMineFuseMs{{{       {0, 0},  {6000, 15000}, {4000, 10000}, {3000, 8000}}}};
const Table<Range> kFirstBombsFuseMs{{{ {0, 0},  {4000, 40000}, {4000, 20000}, {4000, 20000}}}};
const Table<Range> kLaterBombsFuseMs{{{ {0, 0},  {20000, 45000}, {15000, 30000}, {15000, 30000}}}};
const Table<int32_t> kRobotStepMs{{     0,       920,     770,     620}};
const Table<Range> kRobotToughness{{{   {0, 0},  {2, 4},  {3, 5},  {6, 12}}}};
const Table<RobotAim> kRobotAim{{       Aim::Keep, Aim::Player, Aim::NearerThanPlayer, Aim::BeforePlayer}};
const Table<Range> kHazardRadius{{{     {0, 0},  {1, 3},  {2, 4},  {3, 5}}}};
const Table<std::array<int32_t, 4>> kBombDamage{{{{25, 20, 15, 12}, {15, 10, 15, 12}, {25, 20, 15, 12}, {25, 20, 15, 12}}}};

// The wait shortens as the level makes more nasty items.
const Table<std::array<Range, 10>> kNastyItemWaitMs{{{
    {},
    {{{45000, 60000}, {40000, 55000}, {35000, 50000}, {30000, 40000}, {25000, 35000},
      {15000, 25000}, {12000, 20000}, {10000, 20000}, {8000, 18000}, {6000, 14000}}},
    {{{35000, 50000}, {30000, 45000}, {25000, 40000}, {20000, 35000}, {15000, 25000},
      {10000, 20000}, {6000, 12000}, {4000, 9000}, {4000, 9000}, {4000, 9000}}},
    {{{35000, 50000}, {25000, 40000}, {20000, 35000}, {15000, 25000}, {10000, 20000},
      {6000, 12000}, {4000, 9000}, {4000, 9000}, {4000, 9000}, {4000, 9000}}},
}}};

namespace {
struct ShotIntervalRow {
    int32_t difficulty, firstLevel, lastLevel;
    Range wait;
};
// The open row of a difficulty (levels 0..0) covers every other level.
constexpr ShotIntervalRow kShotIntervals[] = {
    {1, 17, 22, {5000, 5000}}, {1, 0, 0, {4000, 4000}},
    {2, 14, 18, {4000, 5000}}, {2, 19, 25, {3500, 4500}}, {2, 26, 30, {3000, 4500}}, {2, 0, 0, {3000, 4000}},
    {3, 11, 16, {3500, 4000}}, {3, 17, 22, {3000, 3500}}, {3, 23, 30, {2000, 2500}}, {3, 0, 0, {1500, 2500}},
};
}  // namespace

std::optional<Range> shotInterval(int32_t difficulty, int32_t level) {
    for (const ShotIntervalRow& row : kShotIntervals) {
        if (row.difficulty != difficulty) continue;
        const bool open = row.firstLevel == 0;
        if (!open && (level < row.firstLevel || level > row.lastLevel)) continue;
        return row.wait;
    }
    return std::nullopt;
}

}  // namespace difficulty

int16_t frmMain::coinsForLevel(int32_t level) {
    if (level <= 8) return 20;
    if (level <= 18) return 30;
    return 35;
}

// From level 3: even levels on Easy, multiples of 3 on Normal and Crazy.
bool frmMain::isExperimentLevel(int32_t level) const {
    if (level < 3) return false;
    return level % difficulty::kExperimentEvery(lngDifficulty) == 0;
}

bool frmMain::experimentPieceOnField() const {
    for (int i = 1; i <= kItemSlots; ++i)
        if (arrBoardItems[i].blnActive && arrBoardItems[i].intKind == kPieceKind) return true;
    return false;
}

// Clears LevelState at once, then sets it up for lngLevel.
void frmMain::startLevel() {
    clearGroup<LevelState>();
    lngNumberToSay = lngLevel;
    queueSpeech("sayLevel");
    sayNumber(false);
    arrMovers[1].intStepDelay = static_cast<int16_t>(std::nearbyint(robotStepDelayForLevel(lngLevel)));

    const int16_t coins = coinsForLevel(lngLevel);
    placeCoins(coins);
    intCoinsNeeded = coins;
    lngCoinQuota = coins;

    drawShotInterval();
    setUpRocket();
    sngLevelStart = tick();
    scheduleNextBadItem();
    intBlastRange = static_cast<int16_t>(difficulty::kBlastRange(lngDifficulty));

    // No new experiment while a piece of an earlier one still lies on the field.
    blnNoExperiment = experimentPieceOnField() || !isExperimentLevel(lngLevel);
    if (!blnNoExperiment) {
        lngExperimentStart = tick();
        blnExperimentArmed = true;
        lngExperimentDelay = randomBetween(40000, 120000);
    }

    strMode = Mode::Game;
    placeListener();
    if (!blnNearestCoins) startCoinLoops();
    checkCoinPickup();  // a coin that landed under the player is taken at once
    updateCoinPitches();
    updateItemPitches();
}

// Beating a level (up) or losing one to the drop-level item. A bonus round due after
// the level replaces the change; it calls here again when it is over.
void frmMain::changeLevel(bool up, bool skipAwards) {
    nextLevelLogEntry(lngLevel);
    if (up) {
        playOnce(objBeatLevelSound);
        if (!skipAwards && !blnBonusRound) awardLevel();
        if (arrBonusAfter[lngLevel]) {
            arrBonusAfter[lngLevel] = false;
            blnBonusRound = true;
            if (blnBackgroundMusic) loadSound("backgroundBonus", objMusicBuffer);
            setMusic(true);
            clearField();
            if (randomBetween(1, 2) == 1) coinShower();
            else mineField();
            return;
        }
        blnBonusRound = false;
        if (lngLevel < 200) ++lngLevel;  // beating level 200 plays it again
    } else {
        playOnce(objDropLevelSound);
        if (lngLevel > 1) --lngLevel;
    }
    arrLevelLog[arrLevelLog[0].lngLevel].lngLevel = lngLevel;
    startLevel();
}

// The end-level key: with at most two of the level's own coins left, the level ends;
// without awards unless the quota was already reached.
void frmMain::endLevelEarly() {
    if (blnBonusRound || lngCoinQuota - intCoinsCollected > 2) return;
    for (int i = 1; i <= kCoinSlots; ++i) {
        if (arrCoins[i].objBuffer) arrCoins[i].objBuffer->stop();
        arrCoins[i].blnActive = false;
    }
    if (intCoinsCollected >= lngCoinQuota) {
        changeLevel(true, false);
    } else {
        addToLevelLog("You copped out and beat the level with " +
                      std::to_string(lngCoinQuota - intCoinsCollected) + " coins remaining.");
        changeLevel(true, true);
    }
}
