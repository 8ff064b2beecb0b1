// The verdict of the idle-processor benchmark: its goal is for the whole program, OpenAL's
// mixing threads included, and a figure over it reads "not met".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The benchmark's report for samples over 10 s at 100 ticks a second (a tick is 0.1%).
std::string report(double wholeTicks, double mixerTicks, const std::string& mixerThreads) {
    const char* source = std::getenv("CLATTERBOX_SOURCE");
    if (!source) return "CLATTERBOX_SOURCE is not set (run the tests through ctest)";
    const std::string command = "awk -v a=0 -v b=" + std::to_string(wholeTicks) + " -v am=0 -v bm=" +
                                std::to_string(wholeTicks - mixerTicks) + " -v aa=0 -v ba=" +
                                std::to_string(mixerTicks) + " -v openal='" + mixerThreads +
                                "' -v mode=level -v s=0 -v e=10 -v t=100 -v ran=yes -f '" + source +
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
        double whole, mixer;
        const char* threads;
        const char* verdict;
    };
    const Case cases[] = {
        {25.9, 8.0, "4711 4712", "-> not met"},   // 2.59% in all, 1.79% without the mixer
        {20.0, 5.0, "4711", "-> met"},            // exactly 2%
        {21.0, 0.0, "", "-> not met"},            // no mixer threads found
        {15.0, 0.0, "", "-> met"},
    };
    for (const Case& c : cases) {
        const std::string out = report(c.whole, c.mixer, c.threads);
        SCOPED_TRACE(out);
        const size_t goal = out.find("goal: the whole program at most 2% of one core ");
        ASSERT_NE(goal, std::string::npos);
        const std::string line = out.substr(goal, out.find('\n', goal) - goal);
        EXPECT_TRUE(line.ends_with(c.verdict)) << line;
        char whole[64];
        std::snprintf(whole, sizeof whole, "whole program %.2f%%", c.whole / 10);
        EXPECT_NE(out.find(whole), std::string::npos);
    }
}

}  // namespace
