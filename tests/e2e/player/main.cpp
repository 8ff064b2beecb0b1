// earplayer: plays the real game by ear, one or more seeded runs, and prints each run's
// time, coins and wrong turns with their totals.
//
//   earplayer [--runs N] [--seed S] [--sonar K] [--levels L] [--limit SECONDS]
//             [--keep FOLDER] [--keep-always] [--echo]
//
// Run i uses seed S + i. CLATTERBOX_BIN names the program folder (the game and its
// recordings); a failed run's mix and beliefs go to FOLDER (default: the current folder).
#include "e2e/player/earplayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace e2e::player;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: earplayer [--runs N] [--seed S] [--sonar 1..5] [--levels L] [--limit SECONDS] "
                 "[--keep FOLDER] [--keep-always] [--echo]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    PlayerOptions options;
    options.keepFolder = ".";
    int runs = 1;
    unsigned long seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (flag == "--keep-always") options.keepAlways = true;
        else if (flag == "--echo") options.echo = true;
        else if (!value) return usage();
        else if (flag == "--runs") runs = std::atoi(value), ++i;
        else if (flag == "--seed") seed = std::strtoul(value, nullptr, 10), ++i;
        else if (flag == "--sonar") options.sonarSize = std::atoi(value), ++i;
        else if (flag == "--levels") options.levels = std::atoi(value), ++i;
        else if (flag == "--limit") options.timeLimit = std::atof(value), ++i;
        else if (flag == "--keep") options.keepFolder = value, ++i;
        else return usage();
    }
    if (runs < 1 || options.sonarSize < 1 || options.sonarSize > 5 || options.levels < 1) return usage();
    const std::string why = e2e::Game::missing();
    if (!why.empty()) {
        std::fprintf(stderr, "earplayer: %s\n", why.c_str());
        return 2;
    }

    int finished = 0, coins = 0, steps = 0, wrong = 0;
    double seconds = 0;
    std::printf("%-6s %-6s %-9s %-8s %-6s %-6s %-7s %-6s %-5s %s\n", "seed", "sonar", "finished", "seconds", "coins",
                "steps", "wrong", "crash", "hits", "coins/min");
    for (int run = 0; run < runs; ++run) {
        options.seed = std::to_string(seed + run);
        const RunResult result = EarPlayer(options).play();
        finished += result.finished;
        coins += result.coins;
        steps += result.steps;
        wrong += result.wrongTurns;
        seconds += result.seconds;
        std::printf("%-6s %-6d %-9s %-8.1f %-6d %-6d %-7d %-6d %-5d %.1f%s%s\n", options.seed.c_str(), options.sonarSize,
                    result.finished ? "yes" : "no", result.seconds, result.coins, result.steps, result.wrongTurns,
                    result.crashes, result.hits, result.seconds > 0 ? result.coins * 60 / result.seconds : 0.0,
                    result.finished ? "" : ("  " + result.why).c_str(),
                    result.keptIn.empty() ? "" : ("  kept in " + result.keptIn).c_str());
        std::fflush(stdout);
    }
    std::printf("all: %d of %d finished; %.2f s per coin, %.1f coins per minute, %.2f wrong turns per coin, "
                "%.1f steps per coin\n",
                finished, runs, coins ? seconds / coins : 0.0, seconds > 0 ? coins * 60 / seconds : 0.0,
                coins ? double(wrong) / coins : 0.0, coins ? double(steps) / coins : 0.0);
    return finished == runs ? 0 : 1;
}
