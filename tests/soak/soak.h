// The soak: sessions of random games played like a player, from the main menu through
// the game and back, on the fake machine. A session is one seed: a fresh program folder
// state, then the program started (and started again after every quit) until the
// session's games are played. Everything in it follows from the seed, so a failing
// session can be replayed alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace soak {

// What the soak played, counted over its games, so that it cannot silently degenerate
// into games that all end the same way at once.
struct Figures {
    int games = 0;
    int programRuns = 0;
    int64_t virtualMs = 0;        // virtual time of the whole sessions, menus included
    int endedByHealth = 0;        // health used up by the robot, its weapons, walls, oil, hazards
    int endedByEscape = 0;        // Escape and Enter, by the player's choice
    int endedByCap = 0;           // Escape and Enter because the game ran past the time cap
    std::array<int, 4> byDifficulty{};  // games per difficulty 1..3
    int levelsBeaten = 0;         // levels left upwards, summed over the games
    int highestLevel = 0;
    int bonusRounds = 0, coinShowers = 0, mineFields = 0;
    int gamesWithBonus = 0;
    int toolUses = 0, gamesWithTools = 0;
    int pauses = 0, gamesPaused = 0;
    int exitQuestions = 0;        // Escape during play answered with a key that goes on
    int focusLosses = 0;          // the game window lost the keyboard for a while
    std::array<int, 13> codes{};  // completed typed codes, by their index 1..12
    int windfalls = 0;            // Normal games given 2,000,000 points to reach the codes file
    int codesFiles = 0;           // games after which the codes file was written and checked
    int menuVisits = 0;           // side trips from the main menu (options, top tens, ...)
    int stateChecks = 0;          // in-game consistency checks made
    // The shallowest stack address seen in the game loop and in the main menu, per game;
    // their spread over all games shows whether anything nests from game to game.
    uintptr_t gameDepthLow = UINTPTR_MAX, gameDepthHigh = 0;
    uintptr_t menuDepthLow = UINTPTR_MAX, menuDepthHigh = 0;

    // How far apart the shallowest stack addresses of the games lie (0 when none was seen).
    uintptr_t gameStackSpread() const;
    uintptr_t menuStackSpread() const;

    void add(const Figures& other);
    std::string summary() const;
};

struct SessionResult {
    Figures figures;
    std::vector<std::string> failures;   // empty when the session passed every check
    int failedGame = 0;                  // the game (1-based, within the session) that failed
};

// A program folder shared by every session of this process: the generated recordings
// (with a short introduction) and the player profile.
const std::string& soakFolder();

// Plays one session. Its game count, like everything else in it, comes from the seed.
SessionResult playSession(uint64_t seed);

}  // namespace soak
