// Start-up and shutdown: the order of start-up, the introduction, and the ways it ends.
#include "support/game_fixture.h"

#include <deque>

namespace {

using cbtest::Ended;

struct StartupTest : cbtest::GameFixture {
    // Position of the first logged event of that name and operation, or -1.
    long firstIndex(std::string_view name, std::string_view op) const {
        // The fake's whole log in the order the events happened.
        const std::deque<plat::fake::SoundEvent>& log = fake.log();
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].name == name && log[i].op == op) return static_cast<long>(i);
        return -1;
    }

    // The log time of that first event, or -1 when there is none.
    int64_t firstTime(std::string_view name, std::string_view op) const {
        const long i = firstIndex(name, op);
        return i < 0 ? -1 : fake.log()[static_cast<size_t>(i)].timeMs;
    }

    // Runs the program until the main menu starts speaking its instructions.
    Ended runUntilTheMenu() {
        // The run ends as soon as the main menu's arrows instructions start playing.
        fake.endRunWhen([this] { return fake.count("arrows", "play") > 0; });
        return runProgram();
    }
};

// Without config.dat only sayConfigFirst plays before the program exits, and not one sound of the
// start-up list is created.
TEST_F(StartupTest, WithoutProfileSaysConfigFirstAndEndsBeforeLoadingTheBank) {
    removeFile("config.dat");
    EXPECT_EQ(runProgram(), Ended::ProgramExit);
    EXPECT_EQ(fake.count("sayConfigFirst", "play"), 1u);
    // Nothing of the start-up list was loaded.
    EXPECT_EQ(fake.count("beatHigh", "create"), 0u);
    EXPECT_EQ(fake.count("coin", "create"), 0u);
    EXPECT_EQ(fake.count("gameIntro", "create"), 0u);
}

TEST_F(StartupTest, LoadsInOrderWhileTheIntroductionPlays) {
    ASSERT_EQ(runUntilTheMenu(), Ended::Script);
    // Each of these must be created after the one before it.
    const char* first[] = {"beatHigh", "wackBullets", "on", "off", "coin", "tick", "oiltick", "explode"};
    long previous = -1;
    for (const char* name : first) {
        SCOPED_TRACE(name);
        const long at = firstIndex(name, "create");
        ASSERT_GE(at, 0);
        EXPECT_GT(at, previous);
        previous = at;
    }
    // The pools are duplicated before the introduction starts; the rest loads after it.
    EXPECT_EQ(fake.count("tick", "duplicate"), 50u);
    EXPECT_EQ(fake.count("explode", "duplicate"), 50u);
    EXPECT_EQ(fake.count("oiltick", "duplicate"), 30u);
    EXPECT_EQ(fake.count("coin", "duplicate"), 50u);
    const long intro = firstIndex("gameIntro", "play");
    // The introduction starts only after the coin pool is duplicated, and enoughCoins and
    // hazardLoop are created after it has started.
    EXPECT_GT(intro, firstIndex("coin", "duplicate"));
    EXPECT_GT(firstIndex("enoughCoins", "create"), intro);
    EXPECT_GT(firstIndex("hazardLoop", "create"), intro);
    // Nothing is left queued to speak when the menu begins.
    EXPECT_EQ(game.intSpeechCount, 0);
}

TEST_F(StartupTest, TheMenuWaitsForTheIntroductionToEnd) {
    // An 8000 ms introduction: the menu's first words may not come before it ends.
    plat::fake::writeFakeRecording(folder, "gameIntro", 8000);
    ASSERT_EQ(runUntilTheMenu(), Ended::Script);
    const int64_t intro = firstTime("gameIntro", "play");
    ASSERT_GE(intro, 0);
    EXPECT_GE(firstTime("arrows", "play"), intro + 8000);
}

TEST_F(StartupTest, AKeyDuringTheIntroductionStartsTheMenuAtOnce) {
    plat::fake::writeFakeRecording(folder, "gameIntro", 8000);
    // Space at 2000 ms, during the introduction: the menu must start within 100 ms and the
    // introduction must be stopped.
    fake.tapKey(2000, "Space");
    ASSERT_EQ(runUntilTheMenu(), Ended::Script);
    ASSERT_LT(firstTime("gameIntro", "play"), 2000);
    const int64_t menu = firstTime("arrows", "play");
    EXPECT_GE(menu, 2000);
    EXPECT_LT(menu, 2100);
    EXPECT_FALSE(fake.playingNow("gameIntro"));
}

TEST_F(StartupTest, AShortIntroductionLetsTheMenuStartAsSoonAsLoadingIsDone) {
    // With a 20 ms introduction, the menu starts within 50 ms of the last load, hazardLoop.
    plat::fake::writeFakeRecording(folder, "gameIntro", 20);
    ASSERT_EQ(runUntilTheMenu(), Ended::Script);
    const int64_t lastLoad = fake.lastEvent("hazardLoop", "create")->timeMs;
    EXPECT_LT(firstTime("arrows", "play") - lastLoad, 50);
}

TEST_F(StartupTest, WithTheMusicOptionOffTheGamesMusicIsNeverLoaded) {
    // All five options false, background music among them, so the game's music buffer is never
    // created.
    writeFile("options.dat", "#FALSE#\r\n#FALSE#\r\n#FALSE#\r\n#FALSE#\r\n#FALSE#\r\n0\r\n");
    ASSERT_EQ(runUntilTheMenu(), Ended::Script);
    EXPECT_FALSE(game.blnBackgroundMusic);
    EXPECT_EQ(fake.count("clatterbox", "create"), 0u);

}

TEST_F(StartupTest, AMissingRecordingEndsTheProgramWithItsMessage) {
    // Without beatLevel.wav the program exits with its not-found message under the title Error.
    removeFile("beatLevel.wav");
    EXPECT_EQ(runProgram(), Ended::ProgramExit);
    ASSERT_FALSE(fake.messages().empty());
    EXPECT_EQ(fake.messages().back().text, "File beatLevel not found. Please contact Brindle Games support");
    EXPECT_EQ(fake.messages().back().title, "Error");
    // The shutdown ran: the pools are gone.
    EXPECT_LE(fake.liveBuffers("coin").size(), 1u);
}

TEST_F(StartupTest, QuitFromTheMainMenuReleasesEverySoundDuplicate) {
    plat::fake::writeFakeRecording(folder, "gameIntro", 20);
    size_t coinsInTheMenu = 0;
    // Counted at 2500 ms, when the menu is up and before Escape quits at 3000 ms.
    fake.at(2500, [&] { coinsInTheMenu = fake.liveBuffers("coin").size(); });
    fake.tapKey(3000, "Escape");  // "quit"
    EXPECT_EQ(runProgram(), Ended::ProgramExit);
    EXPECT_EQ(coinsInTheMenu, 51u);  // the template and its 50 duplicates
    EXPECT_EQ(fake.count("thanks", "play"), 1u);
    for (const char* name : {"coin", "tick", "explode", "oiltick"}) {
        SCOPED_TRACE(name);
        EXPECT_LE(fake.liveBuffers(name).size(), 1u);  // only the template is left
    }
}

TEST_F(StartupTest, ClosingTheWindowDuringAGameEndsTheProgram) {
    plat::fake::writeFakeRecording(folder, "gameIntro", 20);
    // Three Enters at 2000, 3000 and 4000 ms start an Easy game.
    for (int i = 0; i < 3; ++i) fake.tapKey(2000 + i * 1000, "Enter");  // "startGame", Easy
    // Asks to close as soon as the game mode is reached; returning false means only the program's
    // own exit ends the run.
    fake.endRunWhen([this] {
        if (game.strMode == Mode::Game) game.onCloseRequested();
        return false;
    });
    EXPECT_EQ(runProgram(), Ended::ProgramExit);
    EXPECT_EQ(game.lngDifficulty, 1);
    EXPECT_LE(fake.liveBuffers("coin").size(), 1u);
}

// The fatal sound where some output can still play it, then the message for a player who
// hears nothing, then the usual end.
TEST_F(StartupTest, WithoutASoundDeviceTheFatalSoundPlaysTheMessageIsGivenAndTheProgramEnds) {
    // With the sound device failing, sayFatal goes out once through the fatal path, then one
    // critical message titled Error is shown.
    fake.failSoundDevice(true);
    EXPECT_EQ(runProgram(), Ended::ProgramExit);
    EXPECT_EQ(fake.count("sayFatal", "fatal"), 1u);
    ASSERT_EQ(fake.messages().size(), 1u);
    const plat::fake::MessageRecord& message = fake.messages().front();
    EXPECT_EQ(message.title, "Error");
    EXPECT_EQ(message.text,
              "No sound device could be opened, and Clatterbox is played by ear, so it cannot start. Check that "
              "your speakers or headphones are connected and switched on, then start the game again. The program "
              "will now exit.");
    EXPECT_EQ(message.icon, plat::MessageIcon::Critical);
    // The message comes after every sound event in the log, so nothing is played once it is shown,
    // and the introduction never plays.
    EXPECT_EQ(message.soundEventsBefore, fake.log().size()) << "the fatal sound first, nothing after the message";
    EXPECT_EQ(fake.count("gameIntro", "play"), 0u);
}

}  // namespace
