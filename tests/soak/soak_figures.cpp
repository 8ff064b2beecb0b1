// The soak's figures: summed over sessions and told in a few lines.
#include "soak.h"

#include <algorithm>
#include <sstream>

namespace soak {
namespace {

// Unsigned subtraction would wrap when low exceeds high, so that case gives 0. For example, low
// 0x6F00 and high 0x7000 give 256, while low 0x7000 and high 0x6F00 give 0.
uintptr_t spread(uintptr_t low, uintptr_t high) { return high >= low ? high - low : 0; }

}  // namespace

// The bytes between the shallowest and deepest frame address recorded for the game loop's yield. A
// value that keeps growing across games points to stack that is not given back.
uintptr_t Figures::gameStackSpread() const { return spread(gameDepthLow, gameDepthHigh); }
uintptr_t Figures::menuStackSpread() const { return spread(menuDepthLow, menuDepthHigh); }

// Counts are summed and highestLevel takes the larger value. The depth bounds take the min of the
// lows and the max of the highs, so the merged range covers every session.
void Figures::add(const Figures& other) {
    games += other.games;
    programRuns += other.programRuns;
    virtualMs += other.virtualMs;
    endedByHealth += other.endedByHealth;
    endedByEscape += other.endedByEscape;
    endedByCap += other.endedByCap;
    // byDifficulty and codes are merged slot by slot, including the unused slot 0.
    for (size_t d = 0; d < byDifficulty.size(); ++d) byDifficulty[d] += other.byDifficulty[d];
    levelsBeaten += other.levelsBeaten;
    highestLevel = std::max(highestLevel, other.highestLevel);
    bonusRounds += other.bonusRounds;
    coinShowers += other.coinShowers;
    mineFields += other.mineFields;
    gamesWithBonus += other.gamesWithBonus;
    toolUses += other.toolUses;
    gamesWithTools += other.gamesWithTools;
    pauses += other.pauses;
    gamesPaused += other.gamesPaused;
    exitQuestions += other.exitQuestions;
    focusLosses += other.focusLosses;
    for (size_t i = 0; i < codes.size(); ++i) codes[i] += other.codes[i];
    windfalls += other.windfalls;
    codesFiles += other.codesFiles;
    menuVisits += other.menuVisits;
    stateChecks += other.stateChecks;
    gameDepthLow = std::min(gameDepthLow, other.gameDepthLow);
    gameDepthHigh = std::max(gameDepthHigh, other.gameDepthHigh);
    menuDepthLow = std::min(menuDepthLow, other.menuDepthLow);
    menuDepthHigh = std::max(menuDepthHigh, other.menuDepthHigh);
}

std::string Figures::summary() const {
    std::ostringstream out;
    // Virtual milliseconds are turned into hours. For example, 5400000 ms prints as 1.5.
    out << games << " games in " << programRuns << " program runs, " << virtualMs / 3600000.0
        << " virtual hours\n"
        << "  ended by health " << endedByHealth << ", by Escape and Enter " << endedByEscape
        << ", at the time cap " << endedByCap << "\n"
        << "  difficulties " << byDifficulty[1] << " / " << byDifficulty[2] << " / " << byDifficulty[3] << "\n"
        << "  levels beaten " << levelsBeaten << ", highest level " << highestLevel << "\n"
        << "  bonus rounds " << bonusRounds << " (" << coinShowers << " coin showers, " << mineFields
        << " mine fields) in " << gamesWithBonus << " games\n"
        << "  tools used " << toolUses << " times in " << gamesWithTools << " games\n"
        << "  pauses " << pauses << " in " << gamesPaused << " games; exit questions answered to go on "
        << exitQuestions << ", focus lost " << focusLosses << " times\n"
        << "  codes completed:";
    // Codes are printed by index 1..12, slot 0 being unused, so the column position gives the
    // code's index.
    for (int i = 1; i <= 12; ++i) out << ' ' << codes[i];
    out << "\n  windfalls " << windfalls << ", codes files " << codesFiles << ", side trips from the main menu "
        << menuVisits << ", state checks " << stateChecks << "\n"
        << "  stack spread over the games: game loop " << gameStackSpread()
        << " bytes, main menu " << menuStackSpread() << " bytes\n";
    return out.str();
}

}  // namespace soak
