// Start-up and shutdown: the order of start-up, the introduction, and the ways it ends.
#include "fixture.h"

namespace {

using cbtest::Ended;

struct StartupTest : cbtest::GameFixture {};

TEST_F(StartupTest, WithoutProfileSaysConfigFirstAndEndsBeforeLoadingTheBank) {
    removeFile("config.dat");
    EXPECT_EQ(runProgram(), Ended::ProgramExit);
    EXPECT_EQ(fake.count("sayConfigFirst", "play"), 1u);
    // Nothing of the start-up list was loaded.
    EXPECT_EQ(fake.count("beatHigh", "create"), 0u);
    EXPECT_EQ(fake.count("coin", "create"), 0u);
    EXPECT_EQ(fake.count("gameIntro", "create"), 0u);
}

}  // namespace
