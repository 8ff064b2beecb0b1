// The awards for a beaten level: the time bonus, the good-item reward and the health bonus.

#include "game/frmMain.h"

#include <algorithm>
#include <cmath>

namespace {

// Announcements of the time-bonus tiers 1..4.
// sound names
constexpr const char* kTimeBonusSounds[] = {nullptr, "timeBonus1", "timeBonus2", "timeBonus3", "timeBonus4"};

constexpr const char* kTimeBonusNames[] = {nullptr, "an ultimate time bonus", "a super time bonus",
                                           "a crazy time bonus", "a normal time bonus"};

std::string wholeNumber(double value) {
    return std::to_string(static_cast<int64_t>(std::nearbyint(value)));
}

}  // namespace

// The limits 20, 40, 70 and 120 seconds double while the double-time code is on.
int16_t frmMain::timeBonusTier(double elapsedMs) {
    double f = cheatOn(cheatDoubleTime) ? 2 : 1;
    if (elapsedMs <= 20000 * f) return 1;
    if (elapsedMs <= 40000 * f) return 2;
    if (elapsedMs <= 70000 * f) return 3;
    if (elapsedMs <= 120000 * f) return 4;
    return 0;
}

int32_t frmMain::timeBonusPoints(int16_t tier, double elapsedMs) {
    double f = cheatOn(cheatDoubleTime) ? 2 : 1;
    switch (tier) {
        case 1: return 300000;
        case 2: return 100000;
        case 3: return 60000;
        case 4: return static_cast<int32_t>(std::nearbyint(std::nearbyint(120000 * f - elapsedMs) / 2));
        default: return 0;
    }
}

int32_t frmMain::goodItemReward(int32_t goodItems) {
    if (goodItems <= 0) return 0;
    if (goodItems == 1) return 3000;
    if (goodItems == 2) return 10000;
    if (goodItems <= 4) return 50000;
    if (goodItems <= 6) return 100000;
    return 150000;
}

// Runs after the level change has moved the log on, so every sentence goes to the
// beaten level's entry.
void frmMain::awardLevel() {
    stopSpeech();

    const auto elapsed = static_cast<double>(tick() - sngLevelStart);
    int16_t tier = timeBonusTier(elapsed);
    if (tier != 0) addScore(timeBonusPoints(tier, elapsed));
    std::string seconds = wholeNumber(elapsed / 1000);
    if (tier != 0) {
        addToPreviousLevelLog("You beat the level in " + seconds + " seconds, and received " +
                              kTimeBonusNames[tier] + "!");
        queueSpeech(kTimeBonusSounds[tier]);
    } else {
        addToPreviousLevelLog("You took " + seconds + " seconds to beat the level, so received no time bonus");
    }

    int32_t reward = goodItemReward(lngGoodItemsThisLevel);
    if (lngGoodItemsThisLevel > 0)
        addToPreviousLevelLog("You collected " + std::to_string(lngGoodItemsThisLevel) +
                              " good items, and were rewarded " + std::to_string(reward) + " points!");
    else
        addToPreviousLevelLog("You collected absolutely no good powerups");
    addScore(reward);
    lngGoodItemsThisLevel = 0;

    if (lngHitsTaken != 0 && !cheatOn(cheatHealthBonus)) {
        lngHitsTaken = 0;
        return;
    }
    switch (randomBetween(1, 3)) {
        case 1:
            queueSpeech("userHealth");
            lngHealth += 30;
            addToPreviousLevelLog("You were awarded a health increase of " + std::to_string(30) + " as a health bonus");
            break;
        case 2:
            queueSpeech("permaspeed");
            intNormalStepDelay = static_cast<int16_t>(std::max(60, intNormalStepDelay - 5));
            // The new pace applies at once unless a speed-up is running, which ends at it.
            if (!arrGoodEffects[GoodItem::Speedup].blnActive) intPlayerStepDelay = intNormalStepDelay;
            addToPreviousLevelLog("You were awarded a permanent speed increase as a health bonus");
            break;
        default:
            break;
    }
    lngHitsTaken = 0;
}
