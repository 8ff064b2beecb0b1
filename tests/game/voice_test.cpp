// Speech through the player's own synthesizer: whole sentences instead of recorded
// pieces, the game's waits kept, the switch in the options, and the recordings kept
// when no synthesizer answers.
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cbtest::Ended;
using Names = std::vector<std::string>;

struct VoiceTest : cbtest::MenuFixture {
    // Taps a key 50 ms after the n-th text (from 1) began, or 100 ms after it ended;
    // `before` runs just before the key.
    void tapAfterText(size_t n, std::string key, bool afterItsEnd = false, std::function<void()> before = {}) {
        fake.endRunWhen([=, this, done = false]() mutable {
            if (done || fake.spoken().size() < n) return false;
            done = true;
            const plat::fake::SpokenRecord& text = fake.spoken()[n - 1];
            const int64_t at = text.startMs + (afterItsEnd ? int64_t(text.text.size()) * plat::fake::FakePlatform::kVoiceMsPerCharacter + 100 : 50);
            if (before) fake.at(at - 1, before);
            fake.tapKey(at, key);
            return false;
        });
    }

    // A game in the own voice, 100 ms into saying the score and the level.
    void playSayingTheScore() {
        fake.setVoiceAvailable(true);
        fake.seedSetting("clatterbox", "sound", "own voice", "1");
        game.readOwnVoiceSetting();
        startGameDirect();
        freezeMovers();
        game.lngScore = 1234;
        game.sayScoreAndLevel();
        EXPECT_EQ(playFor(100), Ended::Script);
    }

    // What the voice said, each text marked when it was cut off before its end.
    std::vector<std::string> heard() const {
        std::vector<std::string> texts;
        for (const plat::fake::SpokenRecord& record : fake.spoken())
            texts.push_back(record.cut ? record.text + " [cut]" : record.text);
        return texts;
    }
};

// One helper, one line a case: the queue's pieces and the sentence said for them.
TEST(SpokenSentences, NumbersStayNumbersAndEachPhraseClosesItsClause) {
    const std::pair<Names, std::string> cases[] = {
        {{"sayLevel", "1234"}, "Level 1234"},
        {{"1234", "sayPoints", "sayLevel", "3"}, "1234 points, Level 3"},
        {{"0", "sayPoints"}, "0 points"},
        {{"3", "sayCoinsRemaining", "100", "sayHealth"}, "3 coins remaining, 100 health"},
        {{"1", "sayCoinRemaining"}, "1 coin remaining"},
        {{"14", "5"}, "14 5"},                                          // the time of day
        {{"4", "0", "5", "sayPoints", "sayLevel", "2"}, "4 0 5 points, Level 2"},  // the score spelled
        {{"2", "sayNeutralize", "1", "sayFusion"}, "2 item neutralizers, 1 wall fusions"},
        {{"timeBonus1", "userHealth", "sayLevel", "6"}, "Ultimate time bonus! Health increase! Level 6"},
        {{"returnToMenu"}, "Return to the main menu"},
        {{"noSuchRecording", "7"}, "7"},
        {{}, ""},
    };
    for (const auto& [pieces, sentence] : cases) EXPECT_EQ(frmMain::spokenSentence(pieces), sentence);
}

// The program from its start with the own voice stored: the menus, a game, a number and
// the game over are said as whole texts in order; each prompt the game waits for is
// said to its end, and the ones a key moves on from are cut off there.
TEST_F(VoiceTest, AMenuWalkAGameANumberAndTheGameOverAreSaidAsWholeSentences) {
    fake.seedSetting("clatterbox", "sound", "own voice", "1");
    fake.setVoiceAvailable(true);
    tapAfterText(2, "Down");            // during "Start game": "Options"
    tapAfterText(3, "Up");              // "Start game"
    tapAfterText(4, "Enter");           // the difficulty menu
    tapAfterText(6, "Enter");           // during "Easy": the game starts
    tapAfterText(7, "LeftShift", true, [this] {
        freezeMovers();
        game.lngScore = 1234;
    });
    tapAfterText(8, "Escape", true);
    tapAfterText(9, "Enter");           // the game ends
    // The game over, its music, then the main menu again.
    fake.endRunWhen([this] { return fake.spoken().size() >= 14; });
    fake.setTimeLimit(120000);
    EXPECT_EQ(runProgram(), Ended::Script);

    EXPECT_EQ(heard(), (Names{
                           "Main menu. Use the up and down arrows to choose, and Enter to select.",
                           "Start game [cut]",
                           "Options [cut]",
                           "Start game [cut]",
                           "Choose a difficulty. Use the up and down arrows to choose, and Enter to select.",
                           "Easy",
                           "Level 1",
                           "1234 points, Level 1",
                           "Do you really want to end this game? Press Enter to end it, or any other key to keep "
                           "playing. [cut]",
                           "Game over.",
                           "Your final score is",
                           "1234 points",
                           "Main menu. Use the up and down arrows to choose, and Enter to select.",
                           "Start game",
                       }));
    // Where the game waits for speech, the next text begins only after the last has ended.
    const std::vector<plat::fake::SpokenRecord>& said = fake.spoken();
    for (size_t i = 9; i + 1 < said.size(); ++i) EXPECT_GE(said[i + 1].startMs, said[i].endMs) << said[i + 1].text;
    // A second passes between "Game over." and the final score, as with the recordings.
    EXPECT_GE(said[10].startMs, said[9].endMs + 1000);
    // The game-over music follows the final score, and the menu follows the music.
    const auto music = fake.lastEvent("gameOver", "play");
    ASSERT_TRUE(music);
    EXPECT_GE(music->timeMs, said[11].endMs);
    EXPECT_GE(said[12].startMs, music->timeMs);
    // No speech recording was played; effects and music still were.
    for (const char* recording : {"arrows", "startGame", "sayLevel", "1", "sayPoints", "sayGameOver"})
        EXPECT_EQ(fake.count(recording, "play"), 0u) << recording;
    EXPECT_GE(fake.count("menuBackground", "loop"), 1u);
}

// Without a synthesizer the recordings say so at start-up, at the player's rate, and speak
// on; the stored choice stays for a later run.
TEST_F(VoiceTest, WithoutASynthesizerTheRecordingsSaySoAndStay) {
    fake.seedSetting("clatterbox", "sound", "own voice", "1");
    fake.seedSetting("clatterbox", "sound", "speech rate", "150");
    fake.endRunWhen([this] { return fake.count("arrows", "play") == 1; });
    EXPECT_EQ(runProgram(), Ended::Script);
    EXPECT_EQ(fake.count("ownVoiceNotAvailable", "play"), 1u);
    // The fake folder's speech is 300 ms of 16-bit sound at 22050 Hz; at 150% it lasts 200 ms.
    constexpr double kBytesAtRate = 200.0 * 22050 / 1000 * 2;
    const auto made = fake.lastEvent("ownVoiceNotAvailable", "create");
    ASSERT_TRUE(made);
    EXPECT_NEAR(double(made->value), kBytesAtRate, 0.03 * kBytesAtRate);
    EXPECT_FALSE(game.blnOwnVoice);
    EXPECT_TRUE(fake.spoken().empty());
    EXPECT_EQ(fake.setting("clatterbox", "sound", "own voice"), "1");
}

// Nothing is said before the profile check: without a profile, only that it is missing.
TEST_F(VoiceTest, WithoutAProfileTheMissingSynthesizerIsNotSaid) {
    fake.seedSetting("clatterbox", "sound", "own voice", "1");
    removeFile("config.dat");
    EXPECT_EQ(runProgram(), Ended::ProgramExit);
    EXPECT_EQ(prompts(), (Names{"sayConfigFirst"}));
}

// The options item: switched on, the state is said in the new voice and kept, and the
// speech of the start-up list moves with it; switched off, back to the recordings.
// Without a synthesizer the item says so and stays off.
TEST_F(VoiceTest, TheOptionsItemSwitchesTheVoiceAndKeepsIt) {
    prepareLikeStartup();
    game.strMode = Mode::Menu;
    fake.setVoiceAvailable(true);
    startHearing();
    EXPECT_TRUE(game.toggleOwnVoice());
    EXPECT_EQ(fake.setting("clatterbox", "sound", "own voice"), "1");
    EXPECT_EQ(heard(), (Names{"on"}));
    game.playOnce(game.objNoItemsSound);
    fake.runFor(2000);
    EXPECT_EQ(fake.spokenTexts().back(), "You have no items.");
    EXPECT_EQ(fake.count("noItems", "play"), 0u);

    EXPECT_FALSE(game.toggleOwnVoice());
    EXPECT_EQ(fake.setting("clatterbox", "sound", "own voice"), "0");
    EXPECT_EQ(fake.count("off", "play"), 1u);
    game.playOnce(game.objNoItemsSound);
    EXPECT_EQ(fake.count("noItems", "play"), 1u);

    fake.setVoiceAvailable(false);
    EXPECT_FALSE(game.toggleOwnVoice());
    EXPECT_EQ(fake.count("ownVoiceNotAvailable", "play"), 1u);
    EXPECT_EQ(fake.setting("clatterbox", "sound", "own voice"), "0");
}

// Speech first loaded in the own voice is remembered like recorded speech: a change of
// rate leaves the synthesizer's texts as they are, and switching the voice off loads
// each slot again as its recording, at the rate chosen meanwhile.
TEST_F(VoiceTest, SpeechLoadedInTheOwnVoiceReturnsToItsRecordingsAtTheRateChosenMeanwhile) {
    fake.setVoiceAvailable(true);
    fake.seedSetting("clatterbox", "sound", "own voice", "1");
    game.readOwnVoiceSetting();
    prepareLikeStartup();
    game.strMode = Mode::Menu;
    EXPECT_EQ(fake.count("noItems", "create"), 0u) << "said by the synthesizer from the start";
    startHearing();
    game.playOnce(game.objNoItemsSound);
    fake.runFor(2000);
    EXPECT_EQ(fake.spokenTexts(), (Names{"You have no items."}));

    game.setSpeechRate(200);
    EXPECT_EQ(fake.count("noItems", "create"), 0u) << "the synthesizer's texts are not made again for a rate";
    game.playOnce(game.objNoItemsSound);
    fake.runFor(2000);
    EXPECT_EQ(fake.spokenTexts().size(), 2u);

    EXPECT_FALSE(game.toggleOwnVoice());
    const auto made = fake.lastEvent("noItems", "create");
    ASSERT_TRUE(made) << "loaded again as its recording";
    constexpr double kSpeechBytes = 300 * 22050 / 1000 * 2;   // the fake program folder's speech
    EXPECT_NEAR(double(made->value), kSpeechBytes / 2, 0.03 * kSpeechBytes / 2) << "at 200%";
    game.playOnce(game.objNoItemsSound);
    EXPECT_EQ(fake.count("noItems", "play"), 1u);
    EXPECT_EQ(fake.spokenTexts().size(), 2u);
}

// A synthesizer that goes away mid-game leaves nothing waiting on it: the game goes on
// with its recordings, and queued numbers no recording holds are dropped.
TEST_F(VoiceTest, ASynthesizerThatGoesAwayLeavesTheGameOnItsRecordings) {
    playSayingTheScore();
    ASSERT_FALSE(fake.spoken().empty());
    EXPECT_EQ(fake.spokenTexts().back(), "1234 points, Level 1");
    game.sayLevel();
    fake.loseVoice();
    EXPECT_TRUE(playUntilTrue([this] { return fake.count("1", "play") == 1; }, 10000));
    EXPECT_EQ(fake.count("sayLevel", "play"), 1u) << "the level, said again from the recordings";
    EXPECT_FALSE(game.blnOwnVoice);
    EXPECT_EQ(fake.notices().size(), 1u);
}

// What hit the player is heard as the hit comes, over whatever is being said, as with the
// recordings: the synthesizer says one text at a time, and would say it only after the
// rest, so these alerts play as their recordings.
TEST_F(VoiceTest, AHitsAlertIsHeardAtOnceOverTheSpeech) {
    playSayingTheScore();
    ASSERT_EQ(fake.spokenTexts(), (Names{"1234 points, Level 1"}));

    struct Case {
        const char* alert;
        int16_t kind;   // the mover that hits; 0 for the hazard zone
    };
    for (const Case& c : {Case{"kbEnemy", 1}, Case{"kbRocket", 2}, Case{"kbShot", 3}, Case{"kbHazard", 0}}) {
        SCOPED_TRACE(c.alert);
        game.arrMovers = {};
        game.arrBadEffects[BadItem::Hazard].blnActive = false;
        game.intPlayerX = 3;
        game.intPlayerY = 3;
        if (c.kind != 0) {
            Mover& hitter = game.arrMovers[c.kind == 1 ? 1 : 5];
            hitter.blnActive = true;
            hitter.intKind = c.kind;
            hitter.intX = hitter.intY = 3;
        } else {
            TimedEffect& zone = game.arrBadEffects[BadItem::Hazard];
            zone.blnActive = true;
            zone.intCentreX = zone.intCentreY = 3;
            zone.intRadius = 1;
        }
        const int64_t hit = fake.nowMs();
        game.checkCollisions();
        const auto played = fake.lastEvent(c.alert, "play");
        ASSERT_TRUE(played) << "played as its recording";
        EXPECT_LE(played->timeMs - hit, 1) << "at the hit (a prompt's load yields once), not after the speech";
    }
    game.arrBadEffects[BadItem::Hazard].blnActive = false;
    EXPECT_EQ(playFor(3000), Ended::Script);
    EXPECT_EQ(heard(), (Names{"1234 points, Level 1"})) << "said to its end, and nothing queued behind it";
    EXPECT_FALSE(game.speaksInOwnVoice("kbBomb")) << "the bomb's alert too";
}

}  // namespace
