// The sound bank: loading recordings, the prompt channel, the music and clearing the field.
#include "support/fake_folder.h"
#include "support/game_on_fake.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

// Fixture joining gtest's Test with GameOnFake, which supplies `game` and `fake`, with profile off
// and no fixed seed; before each test it writes a 5000 ms "longPrompt" into the program folder.
struct BankTest : testing::Test, cbtest::GameOnFake {
    BankTest() : GameOnFake({.profile = false, .seed = std::nullopt}) {
        // A prompt long enough to be cut short.
        plat::fake::writeFakeRecording(fake.programFolder(), "longPrompt", 5000);
    }
};

// The first "twin", at 11025 Hz, becomes the .brindle form and a second at 22050 Hz stays as
// twin.wav. Loading picks 22050, so the plain file wins. Once the .wav is removed, the same call
// falls back to the .brindle at 11025. No message is raised either way.
TEST_F(BankTest, APlainRecordingWinsOverAScrambledOneOfTheSameName) {
    const std::string folder = fake.programFolder();
    plat::fake::writeFakeRecording(folder, "twin", 200, 11025);
    // The rename must come before the second write, which would otherwise replace the 11025 Hz
    // twin.wav.
    std::filesystem::rename(plat::joinPath(folder, "twin.wav"), plat::joinPath(folder, "twin.brindle"));
    plat::fake::writeFakeRecording(folder, "twin", 200, 22050);

    plat::SoundRef slot;
    game.loadSound("twin", slot);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->frequency(), 22050u);

    std::filesystem::remove(plat::joinPath(folder, "twin.wav"));
    // Loading again into the same slot replaces what it held, so the frequency read next belongs
    // to the new file.
    game.loadSound("twin", slot);
    EXPECT_EQ(slot->frequency(), 11025u);
    EXPECT_TRUE(fake.messages().empty());
}

// A player's own recording of a name, in the "sounds" folder, is the one played, in either
// form; one that cannot be played gives way to the shipped recording without a message.
TEST_F(BankTest, APlayersOwnRecordingTakesThePlaceOfTheShippedOne) {
    const std::string sounds = plat::joinPath(fake.programFolder(), "sounds");
    std::filesystem::create_directories(sounds);
    // The shipped coin is 22050 Hz, so any case that falls back to it shows up by that frequency
    // alone.
    plat::fake::writeFakeRecording(fake.programFolder(), "coin", 200, 22050);
    // `place` lays down the player's own file for one case; `heard` is the frequency the loaded
    // buffer must then report.
    struct Case {
        const char* what;
        std::function<void()> place;
        uint32_t heard;
    };
    const Case cases[] = {
        {"plain", [&] { plat::fake::writeFakeRecording(sounds, "coin", 200, 11025); }, 11025},
        {"scrambled",
         [&] {
             plat::fake::writeFakeRecording(sounds, "coin", 200, 8000);
             std::filesystem::rename(plat::joinPath(sounds, "coin.wav"), plat::joinPath(sounds, "coin.brindle"));
         },
         8000},
        {"damaged", [&] { std::ofstream(plat::joinPath(sounds, "coin.wav"), std::ios::binary) << "RIFF"; }, 22050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sounds folder is wiped and recreated so that each case sees only the file its own
        // `place` wrote.
        std::filesystem::remove_all(sounds);
        std::filesystem::create_directories(sounds);
        c.place();
        plat::SoundRef slot;
        game.loadSound("coin", slot, true);
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->frequency(), c.heard);
    }
    // Checked after all three cases, so even the damaged four-byte "RIFF" file must fall back
    // without a message.
    EXPECT_TRUE(fake.messages().empty());
}

// A name with no file anywhere gives exactly one critical "Error" box naming the recording, then
// unwinds with ProgramExit; the slot is left empty.
TEST_F(BankTest, AMissingRecordingIsNamedInAMessageAndEndsTheProgram) {
    plat::SoundRef slot;
    EXPECT_THROW(game.loadSound("nowhere", slot), ProgramExit);
    ASSERT_EQ(fake.messages().size(), 1u);
    EXPECT_EQ(fake.messages()[0].text, "File nowhere not found. Please contact Brindle Games support");
    EXPECT_EQ(fake.messages()[0].title, "Error");
    EXPECT_EQ(fake.messages()[0].icon, plat::MessageIcon::Critical);
    EXPECT_FALSE(slot);
}

TEST_F(BankTest, ARecordingThatIsNoSoundFileGivesTheErrorBoxAndEndsTheProgram) {
    // The header starts "RIFX" rather than "RIFF", so the file exists but is not read as a sound.
    // The box then carries the bare text "error" with only an OK button.
    std::ofstream(plat::joinPath(fake.programFolder(), "broken.wav"), std::ios::binary) << "RIFX....WAVEfmt ";
    plat::SoundRef slot;
    EXPECT_THROW(game.loadSound("broken", slot), ProgramExit);
    ASSERT_EQ(fake.messages().size(), 1u);
    EXPECT_EQ(fake.messages()[0].text, "error");
    EXPECT_EQ(fake.messages()[0].buttons, plat::MessageButtons::Ok);
}

// The first sound is started in the music slot. Loading another name into that slot must stop it,
// and the new buffer must be left loaded but not playing.
TEST_F(BankTest, LoadingIntoASlotSilencesWhatItHeld) {
    game.loadSound("longPrompt", game.objMusicBuffer);
    game.objMusicBuffer->play(true);
    game.loadSound("menuBackground", game.objMusicBuffer);
    EXPECT_FALSE(fake.playingNow("longPrompt"));
    EXPECT_EQ(game.objMusicBuffer->name(), "menuBackground");
    EXPECT_FALSE(game.objMusicBuffer->isPlaying());
}

// Each playSound cuts off the prompt before it. playAndWait returns only once its prompt has
// ended, so afterwards neither "startGame" nor "options" is playing.
TEST_F(BankTest, ANewPromptCutsOffThePreviousOne) {
    game.playSound("longPrompt");
    EXPECT_TRUE(fake.playingNow("longPrompt"));
    game.playSound("startGame");
    EXPECT_FALSE(fake.playingNow("longPrompt"));
    EXPECT_TRUE(fake.playingNow("startGame"));
    game.playAndWait("options");
    EXPECT_FALSE(fake.playingNow("startGame"));
    EXPECT_FALSE(fake.playingNow("options"));
}

// On the fake clock, playAndWait must advance time by the full 5000 ms recording, with no more
// than 2 ms of slack.
TEST_F(BankTest, PlayAndWaitReturnsWhenThePromptHasEnded) {
    const int64_t started = fake.nowMs();
    game.playAndWait("longPrompt");
    EXPECT_GE(fake.nowMs() - started, 5000);
    EXPECT_LE(fake.nowMs() - started, 5002);
}

// `minSeconds` is in seconds, while `keyAt` and `endsAfter` are milliseconds measured from the
// case's start.
struct BreakableCase {
    int16_t minSeconds;
    int64_t keyAt;      // after the start; 0: no key
    int64_t endsAfter;  // when the prompt is stopped
};

// A key ends the prompt at once past the limit, or as soon as the limit has passed.
TEST_F(BankTest, ABreakablePromptEndsOnAKeyOnceItsMinimumHasPassed) {
    // Traces: {2, 1000, 2001}: the key comes at 1 s, before the 2 s minimum, so the prompt runs on
    // to about 2000 ms. {2, 3000, 3000}: the key comes after the minimum and stops it at once. {0,
    // 0, 5000}: with no key, the whole recording plays.
    const BreakableCase cases[] = {
        {0, 100, 100},
        {2, 1000, 2001},
        {2, 3000, 3000},
        {0, 0, 5000},
    };
    for (const BreakableCase& c : cases) {
        const int64_t start = fake.nowMs();
        // The key is scheduled at an absolute fake time, so it lands at `keyAt` ms into
        // playBreakable's wait.
        if (c.keyAt) fake.tapKey(start + c.keyAt, "A");
        game.playBreakable("longPrompt", c.minSeconds);
        const int64_t took = fake.nowMs() - start;
        EXPECT_NEAR(static_cast<double>(took), static_cast<double>(c.endsAfter), 2.0) << c.minSeconds << " " << c.keyAt;
        // Each case leaves the prompt stopped and strMode at PlayBreakableSound. blnKeyWaiting is
        // set only when a key actually ended the prompt.
        EXPECT_FALSE(game.objSayBuffer->isPlaying());
        EXPECT_EQ(game.strMode, Mode::PlayBreakableSound);
        EXPECT_EQ(game.blnKeyWaiting, c.keyAt != 0);
        // The clock is moved on and pending events are run so that the next case starts from a
        // fresh moment.
        fake.advance(100);
        fake.doEvents();
    }
}

// The key that stops the prompt is not lost: it stays in blnKeyWaiting and lngKeyWaiting for the
// game to read.
TEST_F(BankTest, TheKeyThatEndedABreakablePromptIsKept) {
    fake.tapKey(fake.nowMs() + 50, "Tab");
    game.playBreakable("longPrompt", 0);
    EXPECT_TRUE(game.blnKeyWaiting);
    EXPECT_EQ(game.lngKeyWaiting, 40);  // Tab without Shift reads as Down
}

// setMusic(true) starts the music only while blnBackgroundMusic is set. It then loops the buffer
// once at lngMusicVolume. setMusic(false) stops the buffer and rewinds it.
TEST_F(BankTest, MusicPlaysOnlyWithTheMusicOption) {
    game.loadSound("menuBackground", game.objMusicBuffer);
    game.lngMusicVolume = -400;
    game.blnBackgroundMusic = false;
    game.setMusic(true);
    EXPECT_FALSE(game.objMusicBuffer->isPlaying());

    game.blnBackgroundMusic = true;
    game.setMusic(true);
    EXPECT_TRUE(game.objMusicBuffer->isPlaying());
    EXPECT_EQ(game.objMusicBuffer->volume(), -400);
    EXPECT_EQ(fake.count("menuBackground", "loop"), 1u);

    // The log is cleared so that the rewind count below covers only the setMusic(false) call.
    fake.clearLog();
    game.setMusic(false);
    EXPECT_FALSE(game.objMusicBuffer->isPlaying());
    EXPECT_EQ(fake.count("menuBackground", "rewind"), 1u);
}

// stepMusicVolume moves lngMusicVolume by 50 within -3000..0, at most once per more than 50 ms. It
// applies the volume to the music buffer in Game mode and to the pause music otherwise.
TEST_F(BankTest, MusicVolumeStepsStayWithinRangeAndComeAtMostEveryFiftyMilliseconds) {
    game.loadSound("menuBackground", game.objMusicBuffer);
    game.loadSound("backgroundPause", game.objPauseMusic);
    game.strMode = Mode::Game;
    fake.advance(1000);

    game.lngMusicVolume = -3000;
    game.stepMusicVolume(false);
    // At the -3000 floor, a downward step changes nothing.
    EXPECT_EQ(game.lngMusicVolume, -3000);

    fake.advance(51);
    game.stepMusicVolume(true);
    EXPECT_EQ(game.lngMusicVolume, -2950);
    EXPECT_EQ(game.objMusicBuffer->volume(), -2950);
    // A gap of exactly 50 ms is not enough: the earlier advance of 51 was needed for a step.
    fake.advance(50);
    game.stepMusicVolume(true);  // within 50 ms of the last step
    EXPECT_EQ(game.lngMusicVolume, -2950);

    game.lngMusicVolume = 0;
    fake.advance(51);
    game.stepMusicVolume(true);
    // At the 0 ceiling, an upward step changes nothing.
    EXPECT_EQ(game.lngMusicVolume, 0);

    // Outside play the pause music takes the step.
    game.strMode = Mode::PauseGame;
    fake.advance(51);
    game.stepMusicVolume(false);
    EXPECT_EQ(game.lngMusicVolume, -50);
    EXPECT_EQ(game.objPauseMusic->volume(), -50);
}

// Repeated down steps are taken only as doEvents lets fake time pass the 50 ms gap. Sixty steps of
// 50 bring the volume from 0 to the -3000 floor, and the remaining passes leave it there.
TEST_F(BankTest, HeldPageDownWalksTheVolumeDownInFiftyStepsToItsFloor) {
    game.strMode = Mode::Game;
    fake.advance(1000);
    int steps = 0;
    for (int pass = 0; pass < 4000; ++pass) {
        const int32_t before = game.lngMusicVolume;
        game.stepMusicVolume(false);
        if (game.lngMusicVolume != before) {
            EXPECT_EQ(game.lngMusicVolume, before - 50);
            ++steps;
        }
        fake.doEvents();
    }
    EXPECT_EQ(steps, 60);
    EXPECT_EQ(game.lngMusicVolume, -3000);
}

// Every table gets an active entry, and each looping sound is started on its own duplicated
// buffer. clearField must then deactivate each entry, silence each sound, zero the counters and
// restore the step delay.
TEST_F(BankTest, ClearingTheFieldSilencesAndEmptiesEveryTable) {
    game.loadFirstSounds();
    game.loadSoundBank();
    plat::SoundDevice& device = *fake.sound();
    // The coin gets its own duplicate of the coin template, so stopping it leaves the template
    // untouched.
    game.arrCoins[3] = {2, 2, true, device.duplicate(*game.objCoinSound), 44400};
    game.arrCoins[3].objBuffer->play(true);
    game.arrBombs[7].blnActive = true;
    game.arrBombs[7].objTickSound = device.duplicate(*game.objTickSound);
    game.arrBombs[7].objTickSound->play(true);
    game.arrBoardItems[2].blnActive = true;
    game.lngItemsOnBoard = 1;
    game.lngBombsOnBoard = 1;
    game.lngOilSlicksDown = 2;
    game.arrOilSlicks[1].blnActive = true;
    game.arrMovers[1].blnActive = true;
    game.arrGoodEffects[GoodItem::Speedup].blnActive = true;
    game.arrGoodEffects[GoodItem::Speedup].objLoop->play(true);
    game.arrBadEffects[BadItem::Hazard].blnActive = true;
    game.arrBadEffects[BadItem::Hazard].objLoop->play(true);
    game.blnWallFusion = true;
    game.objFusionLoop->play(true);
    game.intNormalStepDelay = 120;
    game.intPlayerStepDelay = 60;

    game.clearField();

    EXPECT_FALSE(game.arrCoins[3].blnActive);
    EXPECT_FALSE(game.arrCoins[3].objBuffer->isPlaying());
    // The count of zero also holds if any rewind hit the coin template; only stopping is allowed
    // for coins.
    EXPECT_EQ(fake.count("coin", "rewind"), 0u) << "coins are stopped, not rewound";
    EXPECT_FALSE(game.arrBombs[7].blnActive);
    EXPECT_FALSE(game.arrBombs[7].objTickSound->isPlaying());
    EXPECT_FALSE(game.arrBoardItems[2].blnActive);
    EXPECT_FALSE(game.arrOilSlicks[1].blnActive);
    EXPECT_FALSE(game.arrMovers[1].blnActive);
    EXPECT_EQ(game.lngItemsOnBoard, 0);
    EXPECT_EQ(game.lngBombsOnBoard, 0);
    EXPECT_EQ(game.lngOilSlicksDown, 0);
    EXPECT_FALSE(game.arrGoodEffects[GoodItem::Speedup].blnActive);
    EXPECT_FALSE(game.arrBadEffects[BadItem::Hazard].blnActive);
    EXPECT_FALSE(fake.playingNow("walkSpeedup"));
    EXPECT_FALSE(fake.playingNow("hazardLoop"));
    EXPECT_FALSE(fake.playingNow("fusion"));
    EXPECT_FALSE(game.blnWallFusion);
    // intPlayerStepDelay is put back to intNormalStepDelay: 60 becomes 120.
    EXPECT_EQ(game.intPlayerStepDelay, 120);
}

// loadFirstSounds must run before loadSoundBank. Together they fill every named slot; the music
// slot holds the recording named "1". The fusion loop and the fusion sound must be separate
// buffers.
TEST_F(BankTest, TheStartUpListFillsEverySlotWithItsOwnSound) {
    game.loadFirstSounds();
    game.loadSoundBank();
    EXPECT_EQ(game.objBeatLevelSound->name(), "beatLevel");
    EXPECT_EQ(game.objKBOilSound->name(), "KBOil");
    EXPECT_EQ(game.arrPieceSounds[5]->name(), "piece5");
    EXPECT_EQ(game.arrGoodEffects[GoodItem::Piece].objAnnounce->name(), "experimentPiece");
    EXPECT_EQ(game.arrBadEffects[BadItem::Nothing].objAnnounce->name(), "enemyLaugh");
    EXPECT_EQ(game.objPauseMusic->name(), "backgroundPause");
    EXPECT_EQ(game.objMusicBuffer->name(), "1");
    EXPECT_NE(game.objFusionLoop, game.objFusionSound);
    // The positional templates are 3D buffers; the rest are plain.
    for (const plat::SoundRef* positional : {&game.objCoinSound, &game.objGoodItemSound, &game.arrPieceSounds[1],
                                             &game.arrBadEffects[BadItem::Hazard].objLoop}) {
        // The cast reaches the fake buffer, the only one here that reports its kind; a null result
        // fails the assert.
        auto* buffer = dynamic_cast<plat::fake::FakeSoundBuffer*>(positional->get());
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->kind(), plat::BufferKind::Positional) << buffer->name();
    }
    auto* plain = dynamic_cast<plat::fake::FakeSoundBuffer*>(game.objSmashSound.get());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->kind(), plat::BufferKind::Plain);
}

// Two playOnce calls 50 ms apart must each log a play; the second play's value of 0 shows it
// restarted from the beginning.
TEST_F(BankTest, PlayOnceReplaysACueFromItsStart) {
    game.loadSound("smash", game.objSmashSound);
    game.playOnce(game.objSmashSound);
    fake.advance(50);
    game.playOnce(game.objSmashSound);
    const auto plays = fake.events("smash", "play");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].value, 0) << "the second play starts from the beginning";
}

}  // namespace

namespace {

// The kind each recording is made as (speech, effect, music) is the kind whose volume
// it follows in the game, and a loaded buffer carries it; a 3d row is loaded positioned.
TEST(SoundKinds, EveryRecordingFollowsTheVolumeOfItsOwnKind) {
    // CLATTERBOX_SOURCE points at the source tree that holds recordings/recordings.tsv; without it
    // the test stops at once.
    const char* source = std::getenv("CLATTERBOX_SOURCE");
    ASSERT_TRUE(source) << "CLATTERBOX_SOURCE is not set (run the tests through ctest)";
    std::ifstream table(std::filesystem::path(source) / "recordings" / "recordings.tsv");
    const std::map<std::string, plat::SoundKind> kinds = {
        {"speech", plat::SoundKind::Speech}, {"effect", plat::SoundKind::Effect}, {"music", plat::SoundKind::Music}};
    std::string line;
    std::getline(table, line);  // the header
    int rows = 0;
    while (std::getline(table, line)) {
        // Blank lines and lines starting with '#' are skipped, like the header before them.
        if (line.empty() || line[0] == '#') continue;
        // Columns are tab-separated: name, kind, then a column whose first two characters are
        // compared with "3d". For "coin\teffect\t3d", name is "coin", rest is "effect\t3d", kind
        // is "effect" and space is "3d". A row with no tab makes substr throw std::out_of_range.
        const std::string name = line.substr(0, line.find('\t'));
        const std::string rest = line.substr(name.size() + 1);
        const std::string kind = rest.substr(0, rest.find('\t'));
        const std::string space = rest.substr(kind.size() + 1, 2);
        ASSERT_TRUE(kinds.count(kind)) << name;
        EXPECT_EQ(frmMain::soundKindOf(name), kinds.at(kind)) << name << " is " << kind;
        EXPECT_EQ(frmMain::isPositioned(name), space == "3d") << name << " is " << space;
        ++rows;
    }
    // If the table cannot be opened, getline fails at once and rows stays 0, so this check also
    // catches a missing file.
    EXPECT_GT(rows, 100);

    // A fresh game shows that the kind is carried by the loaded buffer and by a duplicate made
    // from it.
    cbtest::GameOnFake run({.profile = false, .seed = std::nullopt});
    frmMain& game = run.game;
    plat::fake::FakePlatform& fake = run.fake;
    plat::fake::writeFakeRecording(fake.programFolder(), "hazardLoop", 200);
    plat::SoundRef slot;
    game.loadSound("hazardLoop", slot, true);
    EXPECT_EQ(slot->soundKind(), plat::SoundKind::Effect);
    EXPECT_EQ(fake.sound()->duplicate(*slot)->soundKind(), plat::SoundKind::Effect);
}

}  // namespace
