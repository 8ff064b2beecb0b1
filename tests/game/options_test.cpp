// The option menus: difficulty, options with key-ahead, sound learning and the speaker test.
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using cbtest::Ended;
using Names = std::vector<std::string>;

// Each test starts at the menu with the menu music loaded and key hearing on; taps are scheduled
// in milliseconds after t0.
struct OptionsTest : cbtest::MenuFixture {
    OptionsTest() {
        prepareLikeStartup();
        game.loadSound("menuBackground", game.objMusicBuffer);
        game.strMode = Mode::Menu;
        startHearing();
    }

    // Runs a menu to its end; the run fails the test if it is still going after 20 s.
    void run(const std::function<void()>& menu) {
        // The fake ends the run at 20 s of virtual time as a backstop, and the time check then
        // fails any menu that only stopped because of it.
        fake.endRunAt(t0 + 20000);
        EXPECT_EQ(runGuarded(menu), Ended::Script);
        EXPECT_LT(fake.nowMs(), t0 + 20000) << "the menu did not return";
    }
};

TEST_F(OptionsTest, TheDifficultyMenuSetsTheChoiceOrGoesBack) {
    bool cancelled = false;
    // Down at 500 ms moves from dif1 to dif2 and Enter at 800 ms picks it, so the menu returns
    // false and difficulty becomes 2.
    tap(500, "Down");
    tap(800, "Enter");
    run([&] { cancelled = game.difficultyMenu(); });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(game.lngDifficulty, 2);
    EXPECT_EQ(prompts(), (Names{"difficultyArrows", "dif1", "dif2"}));

    fake.clearLog();
    // t0 moves to the current time so the second round's taps count from its own start.
    t0 = fake.nowMs();
    // End jumps to the last entry, returnToMenu, Up goes back to dif3, and Escape cancels: the
    // menu returns true and difficulty keeps the earlier 2.
    tap(500, "End");
    tap(800, "Up");
    tap(1100, "Escape");
    run([&] { cancelled = game.difficultyMenu(); });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(game.lngDifficulty, 2);
    EXPECT_EQ(prompts(), (Names{"difficultyArrows", "dif1", "returnToMenu", "dif3"}));
}

// "optionsArrows" ends at about 300, then each option's name speaks for 300 ms,
// followed by its state.
TEST_F(OptionsTest, EachOptionIsFollowedByItsStateAndTheMenuIsSavedOnLeaving) {
    game.blnBackgroundMusic = true;
    game.blnAutoPost = true;
    // Trace: backgroundMusic and "on" are spoken by 1000 ms; Down gives allCoins and "off"; Down
    // at 1700 gives autoPost and "on"; End gives returnToMenu; Enter leaves and writes the file.
    tap(1000, "Down");
    tap(1700, "Down");
    tap(2400, "End");
    tap(2800, "Enter");
    run([&] { game.optionsMenu(); });
    EXPECT_EQ(prompts(), (Names{"optionsArrows", "backgroundMusic", "on", "allCoins", "off", "autoPost", "on",
                                "returnToMenu"}));
    // The options file holds six CRLF lines, five flags in #TRUE#/#FALSE# form and a final 0.
    EXPECT_EQ(readFile("options.dat"), "#TRUE#\r\n#FALSE#\r\n#TRUE#\r\n#FALSE#\r\n#TRUE#\r\n0\r\n");
}

TEST_F(OptionsTest, DownDuringAnOptionsNameMovesOnWithoutItsState) {
    // A 2 s recording keeps the option name speaking when Down arrives at 500 ms; the next option
    // then starts at once, before 510 ms, and its state follows it.
    plat::fake::writeFakeRecording(folder, "backgroundMusic", 2000);
    tap(500, "Down");  // while "backgroundMusic" speaks
    tap(1500, "Escape");
    run([&] { game.optionsMenu(); });
    EXPECT_EQ(prompts(), (Names{"optionsArrows", "backgroundMusic", "allCoins", "off"}));
    const auto allCoins = fake.lastEvent("allCoins", "play");
    ASSERT_TRUE(allCoins);
    EXPECT_LT(allCoins->timeMs, t0 + 510);
}

TEST_F(OptionsTest, EnterDuringAnOptionsNameTogglesIt) {
    plat::fake::writeFakeRecording(folder, "backgroundMusic", 2000);
    game.blnBackgroundMusic = true;
    // Music is set playing so the test can see that turning it off with Enter stops it inside the
    // menu, and that the state spoken is the new one.
    game.setMusic(true);
    tap(500, "Enter");
    tap(1500, "Escape");
    run([&] { game.optionsMenu(); });
    EXPECT_FALSE(game.blnBackgroundMusic);
    EXPECT_FALSE(game.objMusicBuffer->isPlaying()) << "the menu music stops at once";
    EXPECT_EQ(prompts(), (Names{"optionsArrows", "backgroundMusic", "off"}));
}

TEST_F(OptionsTest, MusicTurnedOnStartsTheMenuMusicAndLoadsTheGameMusicOnLeaving) {
    game.blnBackgroundMusic = false;
    // Game music is dropped and marked unloaded to show it is loaded only when the menu is left,
    // not at the moment music is turned on.
    game.objGameMusic.reset();
    game.blnGameMusicLoaded = false;
    tap(1000, "Enter");
    // This check runs at 1200 ms, after Enter at 1000 ms turned music on and before Escape at 1500
    // ms.
    fake.at(t0 + 1200, [this] {
        EXPECT_TRUE(game.objMusicBuffer->isPlaying()) << "music starts as soon as it is turned on";
        EXPECT_FALSE(game.blnGameMusicLoaded);
    });
    tap(1500, "Escape");
    run([&] { game.optionsMenu(); });
    EXPECT_TRUE(game.blnBackgroundMusic);
    EXPECT_TRUE(game.blnGameMusicLoaded);
    ASSERT_TRUE(game.objGameMusic);
    EXPECT_EQ(game.objGameMusic->name(), "clatterbox");
    EXPECT_EQ(prompts(), (Names{"optionsArrows", "backgroundMusic", "off", "on"}));
    // The first line of the saved file carries the background music flag.
    EXPECT_EQ(readFile("options.dat").substr(0, 8), "#TRUE#\r\n");
}

// Each Enter on a volume makes its kind one tenth softer, says the level and keeps it;
// the other kinds stay as they were.
TEST_F(OptionsTest, AVolumeStepsDownItsKindOnlyAndIsSpokenAndKept) {
    // Trace from the end of the list upwards. Each name is followed by its value: the speech rate
    // as rate100 and each level as its number. ownVoice gets no value because the next Up comes
    // while its name still speaks. Each Enter on effectsVolume plays getCoin at the new level.
    tap(1000, "End");
    tap(1300, "Up");     // "ownVoice"
    tap(1500, "Up");     // "speechRate"
    tap(2200, "Up");     // "musicLevel"
    tap(2700, "Up");     // "effectsVolume"
    tap(3400, "Enter");  // 9
    tap(3900, "Enter");  // 8
    tap(4400, "Up");     // "speechVolume"
    tap(5100, "Escape");
    run([&] { game.optionsMenu(); });
    EXPECT_EQ(prompts(), (Names{"optionsArrows", "backgroundMusic", "on", "returnToMenu", "ownVoice", "speechRate",
                                "rate100", "musicLevel", "10", "effectsVolume", "10", "9", "getCoin", "8", "getCoin",
                                "speechVolume", "10"}));
    // Level 8 maps to lround(2000 * log10(0.8)) = -194, the formula the stored-volume test checks;
    // the untouched kinds stay at 0.
    EXPECT_EQ(fake.kindVolume(plat::SoundKind::Effect), -194) << "eight tenths of full amplitude";
    EXPECT_EQ(fake.kindVolume(plat::SoundKind::Speech), 0);
    EXPECT_EQ(fake.kindVolume(plat::SoundKind::Music), 0);
    // The level is kept as a setting string, while the options file still has only its six lines.
    EXPECT_EQ(fake.getSetting("clatterbox", "sound", "effects volume", ""), "8");
    const std::string options = readFile("options.dat");
    EXPECT_EQ(std::count(options.begin(), options.end(), '\n'), 6) << "the options file keeps its six lines";
}

TEST_F(OptionsTest, TheSoftestVolumeStepsBackToFull) {
    // Speech starts at the softest level, 1, and wraps to 10, which is 0; music steps from 10 to
    // 9, and 2000 * log10(0.9) rounds to -92.
    game.arrKindLevels = {1, 10, 10};
    EXPECT_EQ(game.stepKindVolume(plat::SoundKind::Speech), 10);
    EXPECT_EQ(fake.kindVolume(plat::SoundKind::Speech), 0);
    EXPECT_EQ(game.stepKindVolume(plat::SoundKind::Music), 9);
    EXPECT_EQ(fake.kindVolume(plat::SoundKind::Music), -92);
}

// A stored level is used only when it is a whole number from 1 to 10; anything else
// is full loudness, never silence.
TEST_F(OptionsTest, StoredVolumesAreReadAndBadOnesAreFull) {
    // Each pair is the stored text and the level expected: zero, out-of-range values, non-numeric
    // text, two numbers and empty text all give 10.
    const std::pair<const char*, int16_t> cases[] = {
        {"3", 3}, {"1", 1}, {"10", 10}, {"0", 10}, {"11", 10}, {"-4", 10}, {"x", 10}, {"5 7", 10}, {"", 10}};
    for (const auto& [text, level] : cases) {
        fake.saveSetting("clatterbox", "sound", "music volume", text);
        game.readKindVolumes();
        EXPECT_EQ(game.arrKindLevels[2], level) << '"' << text << '"';
        // The kind's volume follows the level as 2000 * log10(level / 10), so 10 gives 0 and 3
        // gives -1046.
        EXPECT_EQ(fake.kindVolume(plat::SoundKind::Music), std::lround(2000 * std::log10(level / 10.0))) << text;
    }
}

TEST_F(OptionsTest, TheSoundLearningMenuSpeaksEachDescriptionThenItsSound) {
    // On a description, Enter does nothing. Down at 1300 ms gives the next description and its
    // sound, End goes to returnToMenu, and Enter there leaves.
    tap(1000, "Enter");  // on a description: nothing happens
    tap(1300, "Down");
    tap(2000, "End");
    tap(2300, "Enter");
    run([&] { game.learnSoundsMenu(); });
    EXPECT_EQ(prompts(),
              (Names{"soundArrows", "sayCoin", "coin", "sayCoinGrab", "getCoin", "returnToMenu"}));
}

TEST_F(OptionsTest, KeyAheadInTheSoundLearningMenuSkipsTheSoundButEnterDoesNot) {
    // Two-second descriptions make both keys land mid-speech, so getCoin never plays and sayRobot
    // with its enemy sound comes next.
    plat::fake::writeFakeRecording(folder, "sayCoin", 2000);
    plat::fake::writeFakeRecording(folder, "sayCoinGrab", 2000);
    tap(500, "Enter");   // cuts "sayCoin" short; the sample still plays
    tap(1000, "Down");   // "sayCoinGrab"
    tap(1500, "Down");   // cuts it short and moves on at once
    tap(2500, "Escape");
    run([&] { game.learnSoundsMenu(); });
    EXPECT_EQ(prompts(),
              (Names{"soundArrows", "sayCoin", "coin", "sayCoinGrab", "sayRobot", "enemy"}));
}

TEST_F(OptionsTest, TheLearningTableHoldsThirteenEntries) {
    // The table is 1-based: entry 6 pairs sayHazard with hazardLoop and entry 13, the last, is
    // enemyDie; adding 27 more brings the count to 40, so the table is not capped at 13.
    EXPECT_EQ(game.intLearnCount, 13);
    EXPECT_EQ(game.arrLearnDescription[6], "sayHazard");
    EXPECT_EQ(game.arrLearnSound[6], "hazardLoop");
    EXPECT_EQ(game.arrLearnSound[13], "enemyDie");
    for (int k = 0; k < 40; ++k) game.addLearnSound("sayCoin", "coin");
    EXPECT_EQ(game.intLearnCount, 40);
}

TEST_F(OptionsTest, NDuringTheLeftSampleAnswersAtOnce) {
    // A 3 s left sample lets N arrive at 200 ms while it plays; the right sample is then skipped
    // and the answer is taken without waiting, saving "n" before 600 ms.
    plat::fake::writeFakeRecording(folder, "leftSpeaker", 3000);
    tap(200, "N");
    run([&] { game.speakerTest(); });
    EXPECT_EQ(prompts(), (Names{"leftSpeaker", "askCorrectSpeakers", "speakerSettingSaved"}));
    EXPECT_EQ(readFile("speaker setting.dat"), "n\r\n");
    EXPECT_LT(fake.nowMs(), t0 + 600) << "the question's wait ends at once";
}

TEST_F(OptionsTest, YAfterBothSamplesKeepsTheSpeakersAsTheyAre) {
    // Y at 1000 ms comes after both samples; the file then holds "y", and the two samples were
    // panned to -10000 and 10000.
    tap(1000, "Y");
    run([&] { game.speakerTest(); });
    EXPECT_EQ(prompts(), (Names{"leftSpeaker", "rightSpeaker", "askCorrectSpeakers", "speakerSettingSaved"}));
    EXPECT_EQ(readFile("speaker setting.dat"), "y\r\n");
    const auto left = fake.lastEvent("leftSpeaker", "pan");
    const auto right = fake.lastEvent("rightSpeaker", "pan");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->value, -10000);
    EXPECT_EQ(right->value, 10000);
}

}  // namespace
