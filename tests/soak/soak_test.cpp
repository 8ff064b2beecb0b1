// Thousands of random games from the main menu: nothing crashes, nothing nests from game
// to game, the state stays in range and every file the game writes reads back whole.
//
//   CLATTERBOX_SOAK_GAMES=n        play at least n games (sessions are added until then)
//   CLATTERBOX_SOAK_FIRST_SEED=s   start at seed s instead of 1, to explore other games
//   CLATTERBOX_SOAK_SEED=s         replay the one session of seed s
//   CLATTERBOX_SOAK_SOUNDLOG=file  append every sound operation of the fake machine to the
//                                  file: the same seeds give the same bytes on the same code
#include "soak.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

// Under the sanitizers the soak plays thousands of games; the normal build plays a few
// sessions' worth so that the whole suite stays quick. A build may set its own count
// with the compile definition CLATTERBOX_SOAK_DEFAULT_GAMES.
#ifndef CLATTERBOX_SOAK_DEFAULT_GAMES
#if defined(__SANITIZE_ADDRESS__)
#define CLATTERBOX_SOAK_DEFAULT_GAMES 2000
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CLATTERBOX_SOAK_DEFAULT_GAMES 2000
#endif
#endif
#endif
#ifndef CLATTERBOX_SOAK_DEFAULT_GAMES
#define CLATTERBOX_SOAK_DEFAULT_GAMES 150
#endif

namespace {

uint64_t fromEnvironment(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    return std::strtoull(text, nullptr, 10);
}

std::string describe(uint64_t seed, const soak::SessionResult& result) {
    std::string text = "session of seed " + std::to_string(seed) + ", game " +
                       std::to_string(result.failedGame) + " of the session:\n";
    for (const std::string& failure : result.failures) text += "  " + failure + "\n";
    text += "replay it with CLATTERBOX_SOAK_SEED=" + std::to_string(seed);
    return text;
}

TEST(Soak, RandomGamesNeverCrashNorLoseAScore) {
    if (std::getenv("CLATTERBOX_SOAK_SEED")) {
        const uint64_t seed = fromEnvironment("CLATTERBOX_SOAK_SEED", 1);
        const soak::SessionResult result = soak::playSession(seed);
        std::cout << result.figures.summary();
        EXPECT_TRUE(result.failures.empty()) << describe(seed, result);
        return;
    }

    const uint64_t wanted = fromEnvironment("CLATTERBOX_SOAK_GAMES", CLATTERBOX_SOAK_DEFAULT_GAMES);
    soak::Figures total;
    for (uint64_t seed = fromEnvironment("CLATTERBOX_SOAK_FIRST_SEED", 1);
         static_cast<uint64_t>(total.games) < wanted; ++seed) {
        const soak::SessionResult result = soak::playSession(seed);
        total.add(result.figures);
        ASSERT_TRUE(result.failures.empty()) << describe(seed, result);
    }
    std::cout << total.summary();

    // Neither the game loop nor the main menu sits deeper after hundreds of games.
    EXPECT_NE(total.gameDepthHigh, 0u) << "no game loop depth was seen";
    EXPECT_NE(total.menuDepthHigh, 0u) << "no main menu depth was seen";
    EXPECT_LT(total.gameStackSpread(), 512u);
    EXPECT_LT(total.menuStackSpread(), 512u);
    EXPECT_GT(total.stateChecks, total.games);

    // The random player did reach what it is meant to reach.
    if (wanted < 100) return;   // too few games to count on anything
    const int games = total.games;
    EXPECT_GE(total.endedByHealth, games / 5);
    EXPECT_GE(total.endedByEscape, games / 20);
    EXPECT_GE(total.endedByCap, 1);
    for (int difficulty = 1; difficulty <= 3; ++difficulty)
        EXPECT_GE(total.byDifficulty[difficulty], games / 6) << "difficulty " << difficulty;
    EXPECT_GE(total.gamesWithBonus, games / 20);
    EXPECT_GE(total.coinShowers, 1);
    EXPECT_GE(total.mineFields, 1);
    EXPECT_GE(total.gamesWithTools, games / 10);
    EXPECT_GE(total.gamesPaused, games / 5);
    EXPECT_GE(total.exitQuestions, games / 20);
    for (int code = 1; code <= 12; ++code) EXPECT_GE(total.codes[code], 1) << "code " << code;
    EXPECT_GE(total.codesFiles, 1);
    EXPECT_GE(total.menuVisits, games / 10);
}

}  // namespace
