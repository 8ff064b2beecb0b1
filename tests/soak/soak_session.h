// The soak's session: the program on a fake machine and the random player at its keys.
#pragma once

#include "soak.h"
#include "soak_checks.h"

#include "support/game_on_fake.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace soak {

constexpr int64_t kGameCapMs = 5 * 60 * 1000;  // longer games are left by Escape and Enter

template <size_t N>
inline const char* pick(std::mt19937_64& rng, const char* const (&keys)[N]) {
    return keys[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

template <size_t N>
inline bool contains(const char* const (&names)[N], const std::string& name) {
    return std::ranges::find(names, name) != std::end(names);
}

// A key of the main menu's plan; the last letter of a typed code carries its index.
struct PlanKey {
    std::string key;
    int code = 0;
};

// Runs one session; the player's turns (soak_player.cpp) decide the keys at every yield.
class Session {
public:
    explicit Session(uint64_t seed);
    SessionResult run();

private:
    bool onYield();
    void fail(const std::string& what);
    void failAll(const Problems& problems, const std::string& when);

    void gameStarted(int64_t now);
    void gameFinished(int64_t now);
    void watchGame(int64_t now, uintptr_t depth);

    void playTurn(int64_t now);
    void pauseTurn(int64_t now);
    void breakableTurn(int64_t now);
    void menuTurn(int64_t now);
    void planMainMenu();
    void typeCode(int index, int64_t now);
    void watchCode(int index, int64_t dueMs);

    double uniform() { return std::uniform_real_distribution<double>(0, 1)(m_rng); }
    bool chance(double p) { return uniform() < p; }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    void tap(int64_t atMs, const std::string& key, int64_t holdMs = 30) { m_run.fake.tapKey(atMs, key, holdMs); }
    // One of the keys, held for a while. The draws are made one after the other, so that a
    // seed plays the same session whatever order a compiler evaluates arguments in.
    template <size_t N>
    void tapOneOf(int64_t atMs, const char* const (&keys)[N], int holdLow, int holdHigh) {
        const char* key = pick(m_rng, keys);
        tap(atMs, key, between(holdLow, holdHigh));
    }
    std::string lastPrompt() const;
    bool inMainMenu() const;
    std::string directionToNearestCoin(int64_t& holdMs);
    void answerHttp();
    void writeSoundLog();

    std::mt19937_64 m_rng;
    std::ofstream m_soundLog;         // CLATTERBOX_SOAK_SOUNDLOG: every sound operation, for comparing builds
    cbtest::GameOnFake m_run;         // the program folder, the machine, and the window of the program's run
    Checker m_checker;
    SessionResult m_result;
    Figures& m_figures = m_result.figures;
    int m_targetGames = 1;
    int m_gamesFinished = 0;
    int64_t m_nextTurn = 0;
    int64_t m_lastProgress = 0;
    std::deque<PlanKey> m_plan;
    std::string m_lastTransID = "none";
    Checker::Record m_record;         // what the files must show of the finished games

    // The game being played.
    bool m_playing = false;
    int64_t m_gameStart = 0;
    double m_skill = 0;               // how often the player walks to the nearest coin
    int64_t m_quitAt = 0;             // when the player means to leave by Escape and Enter (0: never)
    int64_t m_windfallAt = 0;         // when a Normal game gets its 2,000,000 points (0: never)
    bool m_quitting = false;          // Escape was pressed to leave
    bool m_capped = false;
    bool m_enterSent = false;
    bool m_bonusKindSeen = false;
    bool m_inBonus = false, m_wasPaused = false;
    bool m_goOnSent = false;          // a key that goes on answered the exit question
    Figures m_atGameStart;            // the figures before this game, to tell what it did
    std::array<int32_t, 5> m_tools{};
    int32_t m_level = 1;
    int64_t m_nextPlayCheck = 0;
    uintptr_t m_gameDepth = 0, m_menuDepth = 0;
    struct CodeWatch {
        int index = 0;
        int64_t dueMs = 0;
        int32_t usedBefore = 0;
        bool activeBefore = false;
    } m_code;
};

}  // namespace soak
