// The real game played by ear: keys typed into its window, and what a player hears
// checked in the sound it wrote, in order.
#include "e2e/harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace e2e {
namespace {

class PlayedForReal : public RealGameTest {
protected:
    // From the start to the options menu's headphones item (the fifth), spoken with its state.
    static bool toHeadphonesItem(Game& game, const char* state) {
        return toMainMenu(game) && game.press("Down") && game.hear("options") && game.press("Return") &&
               game.hear("optionsArrows") && game.hear("backgroundMusic") && game.press("Down Down Down Down") &&
               game.hear("headphones") && game.hear(state);
    }
};

TEST_F(PlayedForReal, StartsWithTheIntroductionThenTheMainMenu) {
    Game game;
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.hear("gameIntro", 90));
    const auto instructions = game.hear("arrows");
    ASSERT_TRUE(instructions);
    const auto item = game.hear("startGame");
    ASSERT_TRUE(item);
    // The instructions play to their end before the first item.
    EXPECT_GE(item->at - instructions->at, game.ear().sound("arrows").seconds());
    EXPECT_TRUE(item->centred());
}

TEST_F(PlayedForReal, TheArrowsWalkTheMainMenuWithoutWrappingAround) {
    Game game;
    ASSERT_TRUE(toMainMenu(game));
    for (const auto& [key, item] : std::vector<std::pair<std::string, std::string>>{
             {"Down", "options"}, {"Down", "viewLocalTop10"}, {"Up", "options"}, {"End", "quit"}, {"Home", "startGame"}}) {
        SCOPED_TRACE(key + " to " + item);
        ASSERT_TRUE(game.press(key));
        ASSERT_TRUE(game.hear(item));
    }
    // Up on the first item says nothing; the next Down speaks the second.
    const double before = game.now();
    ASSERT_TRUE(game.press("Up"));
    game.listen(1.5);
    ASSERT_TRUE(game.press("Down"));
    const auto second = game.hear("options");
    ASSERT_TRUE(second);
    EXPECT_TRUE(game.heardBetween("startGame", before, second->at).empty());
}

TEST_F(PlayedForReal, StartingAGameAnnouncesLevelOne) {
    Game game;
    ASSERT_TRUE(startEasyGame(game));
    // The Enter that chose the difficulty is not also the game's coins-and-health key.
    game.listen(2);
    EXPECT_TRUE(game.heardBetween("sayCoinsRemaining", 0, game.now()).empty());
    EXPECT_TRUE(game.heardBetween("sayHealth", 0, game.now()).empty());
}

TEST_F(PlayedForReal, WalkingIntoTheWallSmashesOnce) {
    Game game;
    ASSERT_TRUE(startEasyGame(game));
    // The player starts in the upper-left corner: left is the wall.
    const double before = game.now();
    ASSERT_TRUE(game.press("Left"));
    const auto crash = game.hear("smash");
    ASSERT_TRUE(crash);
    EXPECT_TRUE(crash->centred());
    game.listen(2);
    EXPECT_EQ(game.heardBetween("smash", before, game.now()).size(), 1u);
}

TEST_F(PlayedForReal, PausingSilencesTheGameUntilPIsPressedAgain) {
    Game game;
    ASSERT_TRUE(startEasyGame(game));
    ASSERT_TRUE(game.press("p"));
    const auto music = game.hear("backgroundPause");
    ASSERT_TRUE(music);
    // The walking keys do nothing while the game is paused.
    ASSERT_TRUE(game.press("Left"));
    game.listen(1);
    EXPECT_TRUE(game.heardBetween("smash", music->at, game.now()).empty());
    ASSERT_TRUE(game.press("p"));
    const double resumed = game.now();
    ASSERT_TRUE(game.press("Left"));
    ASSERT_TRUE(game.hear("smash"));
    // The pause music stopped with the pause: its later bars never play.
    game.listen(3);
    const double stopped = music->at + 4;
    ASSERT_LT(resumed, stopped) << "the machine was too slow to resume within the music's first bars";
    EXPECT_TRUE(game.heardBetween(game.ear().part("backgroundPause", 4, 1), music->at, game.now()).empty());
}

TEST_F(PlayedForReal, EscapeThenEnterEndsTheGameAndWritesItsFiles) {
    Game game;
    ASSERT_TRUE(startEasyGame(game));
    ASSERT_TRUE(game.press("Escape"));
    ASSERT_TRUE(game.hear("confirmExit"));
    ASSERT_TRUE(game.press("Return"));
    for (const char* sound : {"sayGameOver", "sayFinalScore", "0", "sayPoints", "gameOver"}) {
        ASSERT_TRUE(game.hear(sound, 60)) << sound;
    }
    // Back in the main menu.
    ASSERT_TRUE(game.hear("arrows", 60));

    const auto scores = lines(game.readFile("highscor.dat"));
    EXPECT_EQ(scores.size(), 60u);
    const auto stats = lines(game.readFile("stats.txt"));
    ASSERT_GE(stats.size(), 8u);
    EXPECT_EQ(stats[0].rfind("***Statistics for Game Started on ", 0), 0u) << stats[0];
    EXPECT_EQ(stats[2], "Final Score: 0; not high enough to reach local top ten");
    EXPECT_EQ(stats[3], "Final Level: 1");
    EXPECT_EQ(stats[4], "Difficulty: Easy");
    EXPECT_EQ(lines(game.readFile("options.dat")),
              (std::vector<std::string>{"#FALSE#", "#FALSE#", "#FALSE#", "#FALSE#", "#FALSE#", "0"}));
}

// A recording in the player's "sounds" folder is played in place of the shipped one of
// its name: here the main menu's instructions, re-voiced with another recording.
TEST_F(PlayedForReal, ARecordingInThePlayersSoundsFolderIsTheOnePlayed) {
    Game game;
    std::filesystem::create_directories(game.programFolder() + "/sounds");
    std::filesystem::copy_file(game.programFolder() + "/dif3.wav", game.programFolder() + "/sounds/arrows.wav");
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.hear("gameIntro", 90));
    const double from = game.now();
    ASSERT_TRUE(game.hear("dif3"));
    ASSERT_TRUE(game.hear("startGame"));
    EXPECT_TRUE(game.heardBetween("arrows", from, game.now()).empty()) << "the shipped instructions played";
}

TEST_F(PlayedForReal, QuitSaysThanksAndEndsTheProgram) {
    Game game;
    ASSERT_TRUE(toMainMenu(game));
    EXPECT_TRUE(quitFromMainMenu(game));
}

TEST_F(PlayedForReal, TheSpeakerTestPlaysLeftThenRight) {
    Game game;
    ASSERT_TRUE(toMainMenu(game));
    ASSERT_TRUE(game.press("End Up"));
    ASSERT_TRUE(game.hear("testSpeakers"));
    ASSERT_TRUE(game.press("Return"));
    const auto left = game.hear("leftSpeaker");
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->onLeft()) << "left " << left->left << ", right " << left->right;
    const auto right = game.hear("rightSpeaker");
    ASSERT_TRUE(right);
    EXPECT_TRUE(right->onRight()) << "left " << right->left << ", right " << right->right;
    ASSERT_TRUE(game.hear("askCorrectSpeakers"));
    ASSERT_TRUE(game.press("y"));
    ASSERT_TRUE(game.hear("speakerSettingSaved"));
    EXPECT_EQ(game.readFile("speaker setting.dat"), "y\r\n");
}


// The options menu's headphones item: on at once and kept for the next run.
TEST_F(PlayedForReal, HeadphoneSoundIsSwitchedOnInTheOptionsAndKept) {
    Game game;
    ASSERT_TRUE(toHeadphonesItem(game, "off"));
    ASSERT_TRUE(game.press("Return"));
    // From here the device renders for headphones: "on" reaches each ear shaped by the head.
    ASSERT_TRUE(game.hear("on"));
    EXPECT_NE(game.readFile(game.folder() + "/config/clatterbox/clatterbox.ini").find("headphones=1"),
              std::string::npos);
    // The next run starts with it on.
    ASSERT_TRUE(game.press("Escape"));
    ASSERT_TRUE(game.hear("arrows"));
    ASSERT_TRUE(game.hear("startGame"));
    ASSERT_TRUE(game.press("Escape"));
    ASSERT_TRUE(game.hear("thanks"));
    ASSERT_TRUE(game.exited(60));
    ASSERT_TRUE(toHeadphonesItem(game, "on"));
}

TEST_F(PlayedForReal, HeadphoneSoundRefusedBySystemIsSaidAndStaysOff) {
    Game game({.alsoftConf = "hrtf = false"});
    ASSERT_TRUE(toHeadphonesItem(game, "off"));
    ASSERT_TRUE(game.press("Return"));
    ASSERT_TRUE(game.hear("headphonesNotAvailable"));
    // Asked again, it is still off.
    ASSERT_TRUE(game.press("Down Up"));
    ASSERT_TRUE(game.hear("headphones"));
    ASSERT_TRUE(game.hear("off"));
    EXPECT_EQ(game.readFile(game.folder() + "/config/clatterbox/clatterbox.ini").find("headphones=1"),
              std::string::npos);
}

// Without a sound device, as a player meets it: the message, in its window and on
// standard error, the program waiting until it is answered, then the usual end; no file
// of the sound is written anywhere.
TEST_F(PlayedForReal, WithoutASoundDeviceTheGameSaysSoAndEndsWritingNothing) {
    Game game({.noSoundCard = true});
    ASSERT_TRUE(game.start());
    const std::string message = "Error: No sound device could be opened, and Clatterbox is played by ear";
    for (int wait = 0; wait < 600 && game.output().find(message) == std::string::npos; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_NE(game.output().find(message), std::string::npos) << game.output();
    EXPECT_FALSE(game.exited(1)) << "the game waits until the message is answered";
    ASSERT_TRUE(game.dismissMessage("Error"));
    const auto status = game.exited(60);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game.folder())) {
        if (entry.path().extension() == ".wav" && !entry.is_symlink())
            ADD_FAILURE() << "a sound file was written: " << entry.path();
    }
}

// Asked for a file (in clatterbox.ini), the game without a sound device is played into it.
TEST_F(PlayedForReal, AskedForASoundFileTheGameIsPlayedIntoIt) {
    Game game({.noSoundCard = true, .soundFile = true});
    ASSERT_TRUE(toMainMenu(game));
    EXPECT_NE(game.output().find("the sound is written to " + game.capturePath()), std::string::npos)
        << game.output();
    ASSERT_TRUE(game.press("End"));
    ASSERT_TRUE(game.hear("quit"));
    ASSERT_TRUE(game.press("Return"));
    ASSERT_TRUE(game.hear("thanks"));
    const auto status = game.exited(60);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// A long run with a small bound (three seconds, through the environment): whenever it is
// read, the file is a whole WAVE file within the bound; at the end it holds the game's
// last words and nothing of its start.
TEST_F(PlayedForReal, ASoundFileKeepsOnlyItsLatestSecondsThroughALongRun) {
    Game game({.noSoundCard = true, .soundFile = true, .soundFileSeconds = 3});
    const uint64_t largest = 44 + 3 * 44100 * 4;
    std::string problem;
    // Waits until the sound is among the latest the file keeps, checking the file each time.
    const auto heardInFile = [&](const Template& sound, double seconds) {
        for (double waited = 0; waited < seconds; waited += 0.2) {
            const std::string now = waveFileProblem(game.capturePath(), largest);
            if (!now.empty()) {
                if (problem.empty()) problem = now;
            } else {
                CaptureFile file(game.capturePath());
                file.update();
                if (!findAll(file.audio(), sound, 0, file.audio().seconds(), Game::kThreshold).empty()) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ADD_FAILURE() << "\"" << sound.name << "\" was not among the latest sound of the file";
        return false;
    };
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(heardInFile(game.ear().sound("startGame"), 90));
    ASSERT_TRUE(game.press("End"));
    ASSERT_TRUE(heardInFile(game.ear().sound("quit"), 30));
    ASSERT_TRUE(game.press("Return"));
    const auto status = game.exited(60);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);

    EXPECT_EQ(problem, "") << "while the game ran";
    ASSERT_EQ(waveFileProblem(game.capturePath(), largest), "") << "at the end";
    CaptureFile file(game.capturePath());
    file.update();
    const Stereo& audio = file.audio();
    EXPECT_GE(audio.seconds(), 1.4);
    EXPECT_FALSE(findAll(audio, game.ear().part("thanks", 0.8, 1.0), 0, audio.seconds(), Game::kThreshold).empty())
        << "the last words";
    EXPECT_TRUE(findAll(audio, game.ear().sound("gameIntro"), 0, audio.seconds(), Game::kThreshold).empty())
        << "the start is long gone";
}

// Without a display the program says what it needs and ends, without a crash.
TEST_F(PlayedForReal, WithoutADisplayTheProgramSaysWhatItNeeds) {
    Game game;
    const auto status = game.runWithoutDisplay(60);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, 1);
    EXPECT_NE(game.output().find("display"), std::string::npos) << game.output();
}

}  // namespace
}  // namespace e2e
