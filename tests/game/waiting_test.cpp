// The waiting yield: a loop that waits sleeps until the first moment anything can happen
// (a key, a deadline of the game, the end of a sound it waits on) instead of passing
// every millisecond. Long scripted sessions, played once with the clock stepping 1 ms per
// yield and once sleeping, must sound the same to the millisecond.
#include "support/game_on_fake.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using plat::fake::FakePlatform;

// The keys of a session, drawn from a seed before it starts: whatever the game does, both
// runs get the same keys at the same moments.
class Script {
public:
    explicit Script(uint64_t seed) : m_rng(seed) {}

    // The introduction and menu cut short, Easy chosen, then a game played blind: walking,
    // tools, pauses, the exit question, the information keys, the sonar and volume keys and
    // typed codes. A game that ends leads back to the menu, where the same keys go on.
    void write(FakePlatform& fake, int64_t untilMs) {
        for (int64_t at : {1000, 2000, 3000, 4000, 5000}) fake.tapKey(at, "Enter");
        for (int64_t at = 6000; at < untilMs; at += between(80, 1500)) act(fake, at);
    }

private:
    void act(FakePlatform& fake, int64_t at) {
        static const char* const arrows[] = {"Left", "Right", "Up", "Down"};
        static const char* const taps[] = {"E", "C", "W", "S", "LeftShift", "Enter", "T", "H", "Numpad0",
                                           "1", "2", "3", "5", "M", "Space", "Tab"};
        static const char* const codes[] = {"hi37hi", "wvkpj", "352fine", "41zap", "so4qbem"};
        const int roll = between(0, 99);
        if (roll < 55) {
            const int64_t hold = between(60, 2500);
            if (roll < 8) fake.tapKey(at, "LeftCtrl", hold + 40);
            fake.tapKey(at, arrows[between(0, 3)], hold);
        } else if (roll < 80) {
            fake.tapKey(at, taps[between(0, std::size(taps) - 1)], between(20, 400));
        } else if (roll < 86) {
            fake.tapKey(at, "P", 40);
            if (between(0, 3) == 0) type(fake, at + 300, "treat");
            fake.tapKey(at + between(400, 4000), "P", 40);
        } else if (roll < 90) {
            fake.tapKey(at, "Escape", 40);
            fake.tapKey(at + between(200, 3000), between(0, 5) == 0 ? "Enter" : "Down", 40);
        } else if (roll < 94) {
            type(fake, at, codes[between(0, std::size(codes) - 1)]);
        } else {
            fake.tapKey(at, between(0, 1) ? "PageUp" : "PageDown", between(30, 600));
        }
    }

    void type(FakePlatform& fake, int64_t at, std::string_view word) {
        for (char c : word) {
            const char name[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(c))), '\0'};
            fake.tapKey(at, name, 25);
            at += 60;
        }
    }

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }

    std::mt19937_64 m_rng;
};

struct Session {
    std::vector<std::string> heard;   // every sound operation that changed what is heard
    int64_t yields = 0;
    int64_t endedAt = 0;
    int programRuns = 0;   // times the keys ended the program before the script's end
};

// The whole program under one script, from start-up until the script's end.
Session play(uint64_t seed, int64_t untilMs, bool sleepUntilDue) {
    cbtest::GameOnFake program({.seed = std::nullopt});
    FakePlatform& fake = program.fake;
    fake.setSleepUntilDue(sleepUntilDue);
    fake.setLoggingRepeats(false);
    fake.setLogLimit(std::numeric_limits<size_t>::max());
    fake.setConnected(false);
    Script(seed).write(fake, untilMs);
    fake.endRunAt(untilMs);

    // The program is started again whenever the keys end it (Escape in the main menu),
    // until the script's end.
    Session session;
    for (uint32_t run = 0;; ++run) {
        program.reopen();
        frmMain& game = program.game;
        game.seedRandom(static_cast<uint32_t>(seed) + run);
        try {
            game.formLoad();
        } catch (const plat::fake::EndOfRun&) {
            break;
        } catch (const ProgramExit&) {
            game.formUnload();
            ++session.programRuns;
        }
    }
    session.endedAt = fake.nowMs();
    session.yields = fake.yieldCount();
    for (const plat::fake::SoundEvent& e : fake.log()) {
        std::ostringstream line;
        line << e.timeMs << ' ' << e.name << ' ' << e.op << " #" << e.bufferId << ' ' << e.value << " (" << e.x
             << ' ' << e.y << ' ' << e.z << ')';
        session.heard.push_back(line.str());
    }
    return session;
}

// The first line where two logs part, for a readable failure.
std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string left = i < a.size() ? a[i] : "(nothing)";
        const std::string right = i < b.size() ? b[i] : "(nothing)";
        if (left != right) return "at entry " + std::to_string(i) + ": stepping " + left + " / sleeping " + right;
    }
    return "none";
}

class WaitingTest : public testing::TestWithParam<uint64_t> {};

TEST_P(WaitingTest, ASessionSoundsTheSameWhenTheYieldSleepsUntilDue) {
    constexpr int64_t kSessionMs = 12 * 60 * 1000;
    const Session stepping = play(GetParam(), kSessionMs, false);
    const Session sleeping = play(GetParam(), kSessionMs, true);

    EXPECT_EQ(stepping.endedAt, sleeping.endedAt);
    EXPECT_GT(stepping.heard.size(), 5000u) << "the session played too little to show anything";
    EXPECT_EQ(stepping.heard.size(), sleeping.heard.size());
    EXPECT_TRUE(stepping.heard == sleeping.heard) << firstDifference(stepping.heard, sleeping.heard);
    // And it did sleep: far fewer passes for the same session.
    EXPECT_LT(sleeping.yields * 4, stepping.yields) << sleeping.yields << " waiting yields against "
                                                    << stepping.yields;
}

INSTANTIATE_TEST_SUITE_P(Seeds, WaitingTest, testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));

}  // namespace
