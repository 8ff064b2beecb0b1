// The verdict of the idle-processor benchmark: its goal is for the whole program, OpenAL's
// mixing threads included (1% of a core waiting in a level or the menu, 2.5% walking), and a
// figure over it reads "not met".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The benchmark's report for samples over 10 s at 100 ticks a second (a tick is 0.1%).
std::string report(const std::string& mode, double wholeTicks, double mixerTicks, const std::string& mixerThreads) {
    const char* source = std::getenv("CLATTERBOX_SOURCE");
    if (!source) return "CLATTERBOX_SOURCE is not set (run the tests through ctest)";
    const std::string command = "awk -v a=0 -v b=" + std::to_string(wholeTicks) + " -v am=0 -v bm=" +
                                std::to_string(wholeTicks - mixerTicks) + " -v aa=0 -v ba=" +
                                std::to_string(mixerTicks) + " -v openal='" + mixerThreads +
                                "' -v aw=100 -v bw=340 -v mode=" + mode + " -v s=0 -v e=10 -v t=100 -v ran=yes -f '" + source +
                                "/bench/idle_report.awk'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, pipe)) out += chunk;
        ::pclose(pipe);
    }
    return out;
}

TEST(IdleReport, TheGoalIsForTheWholeProgramMixerIncluded) {
    struct Case {
        const char* mode;
        double whole, mixer;
        const char* threads;
        const char* goal;
        const char* verdict;
    };
    const Case cases[] = {
        {"level", 25.9, 8.0, "4711 4712", "at most 1%", "-> not met"},  // 2.59% in all, 1.79% without the mixer
        {"level", 10.0, 5.0, "4711", "at most 1%", "-> met"},            // exactly 1%
        {"level", 10.5, 9.0, "4711", "at most 1%", "-> not met"},        // the mixer alone is over
        {"menu", 11.0, 0.0, "", "at most 1%", "-> not met"},             // no mixer threads found
        {"menu", 6.0, 0.0, "", "at most 1%", "-> met"},
        {"walking", 25.0, 10.0, "4711", "at most 2.5%", "-> met"},
        {"walking", 39.0, 10.0, "4711", "at most 2.5%", "-> not met"},
    };
    for (const Case& c : cases) {
        const std::string out = report(c.mode, c.whole, c.mixer, c.threads);
        SCOPED_TRACE(out);
        const size_t goal = out.find(std::string("goal: the whole program ") + c.goal + " of one core ");
        ASSERT_NE(goal, std::string::npos);
        const std::string line = out.substr(goal, out.find('\n', goal) - goal);
        EXPECT_TRUE(line.ends_with(c.verdict)) << line;
        char whole[64];
        std::snprintf(whole, sizeof whole, "whole program %.2f%%", c.whole / 10);
        EXPECT_NE(out.find(whole), std::string::npos);
        EXPECT_NE(out.find("game thread wake-ups: 24 a second"), std::string::npos);
    }
}

}  // namespace
