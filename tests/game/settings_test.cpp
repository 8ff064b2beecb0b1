// The options file and the speaker setting file.
#include "support/game_on_fake.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

struct SettingsTest : testing::Test, cbtest::GameOnFake {
    // The fixture is rebuilt for each test, so both paths below are worked out again in the fake
    // program folder every time.
    SettingsTest() : GameOnFake({.recordings = false, .profile = false, .seed = std::nullopt}) {}

    std::string optionsPath = plat::joinPath(fake.programFolder(), "options.dat");
    std::string speakerPath = plat::joinPath(fake.programFolder(), "speaker setting.dat");

    // Binary mode keeps the CRLF endings; a missing file reads as an empty string.
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The stream is a temporary, so the file is closed and complete before the next read.
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    // Every option away from its default, so that a read of the defaults shows.
    void setNonDefaults() {
        game.blnBackgroundMusic = false;
        game.blnAllCoins = true;
        game.blnAutoPost = true;
        game.blnAutoStats = true;
        game.blnUseJoystick = false;
        // Far enough from the default volume of 0 that a read of the defaults is seen.
        game.lngSavedVolume = -700;
    }
    void expectDefaults() {
        EXPECT_TRUE(game.blnBackgroundMusic);
        EXPECT_FALSE(game.blnAllCoins);
        EXPECT_FALSE(game.blnAutoPost);
        EXPECT_FALSE(game.blnAutoStats);
        EXPECT_TRUE(game.blnUseJoystick);
        EXPECT_EQ(game.lngSavedVolume, 0);
    }
};

TEST_F(SettingsTest, WithoutAnOptionsFileTheDefaultsApplyAndNoFileIsMade) {
    setNonDefaults();
    game.readOptions();
    expectDefaults();
    // Reading never creates the file.
    EXPECT_FALSE(std::filesystem::exists(optionsPath));
}

// The sixth line is written from lngMusicVolume, so it is set from the saved volume first. Lines
// run music, all coins, auto post, auto stats, joystick, volume, each ended by CRLF, with Booleans
// in #TRUE# or #FALSE#.
TEST_F(SettingsTest, TheDefaultsAreWrittenAsSixLinesInTheSequentialForm) {
    game.readOptions();
    game.lngMusicVolume = game.lngSavedVolume;
    game.writeOptions();
    EXPECT_EQ(contents(optionsPath), "#TRUE#\r\n#FALSE#\r\n#FALSE#\r\n#FALSE#\r\n#TRUE#\r\n0\r\n");
}

TEST_F(SettingsTest, OptionsSurviveAWriteAndARead) {
    setNonDefaults();
    game.lngMusicVolume = -700;
    game.writeOptions();
    EXPECT_EQ(contents(optionsPath), "#FALSE#\r\n#TRUE#\r\n#TRUE#\r\n#TRUE#\r\n#FALSE#\r\n-700\r\n");
    // Changed after the write, so only the read can bring them back.
    game.blnAllCoins = false;
    game.lngSavedVolume = 0;
    game.readOptions();
    EXPECT_FALSE(game.blnBackgroundMusic);
    EXPECT_TRUE(game.blnAllCoins);
    EXPECT_TRUE(game.blnAutoPost);
    EXPECT_TRUE(game.blnAutoStats);
    EXPECT_FALSE(game.blnUseJoystick);
    EXPECT_EQ(game.lngSavedVolume, -700);
}

// The sixth line is the volume as the player left it, not the one read at start-up.
TEST_F(SettingsTest, TwoVolumeStepsDownAreSavedAsMinusOneHundred) {
    game.readOptions();
    game.lngMusicVolume = game.lngSavedVolume;
    game.strMode = Mode::Game;
    fake.advance(1000);
    // Two steps down from 0 end at -100, so each step is 50.
    game.stepMusicVolume(false);
    fake.advance(100);
    game.stepMusicVolume(false);
    game.writeOptions();
    EXPECT_EQ(contents(optionsPath), "#TRUE#\r\n#FALSE#\r\n#FALSE#\r\n#FALSE#\r\n#TRUE#\r\n-100\r\n");
}

TEST_F(SettingsTest, ValuesMaySitOnOneLineSeparatedByCommas) {
    // Commas with or without spaces stand in for line breaks.
    write(optionsPath, "#FALSE#, #TRUE#,#FALSE#,#FALSE#,#TRUE#, -250\r\n");
    game.readOptions();
    EXPECT_FALSE(game.blnBackgroundMusic);
    EXPECT_TRUE(game.blnAllCoins);
    EXPECT_EQ(game.lngSavedVolume, -250);
}

TEST_F(SettingsTest, ADamagedOptionsFileGivesTheDefaults) {
    // Any flaw in any value gives every default, not just the damaged one.
    const char* damaged[] = {
        "",
        "#FALSE#\r\n#TRUE#\r\n",                                       // too few values
        "#FALSE#\r\n#TRUE#\r\n#TRUE#\r\n#TRUE#\r\n#FALSE#\r\n",        // the volume missing
        "#FALSE#\r\n#TRUE#\r\n#TRUE#\r\n#TRUE#\r\n#FALSE#\r\nloud\r\n",  // a word for a number
        "#FALSE#\r\n1\r\n#TRUE#\r\n#TRUE#\r\n#FALSE#\r\n-50\r\n",      // a number for a Boolean
        "TRUE\r\n#TRUE#\r\n#TRUE#\r\n#TRUE#\r\n#FALSE#\r\n-50\r\n",    // a Boolean without its marks
        "#FALSE#\r\n#TRUE#\r\n#TRUE#\r\n#TRUE#\r\n#FALSE#\r\n-5x\r\n",
        "\x01\x02\xff garbage",
    };
    for (const char* text : damaged) {
        write(optionsPath, text);
        // Set away from the defaults before each read, so a partial read would show.
        setNonDefaults();
        game.readOptions();
        SCOPED_TRACE(text);
        expectDefaults();
    }
}

// The volume is held within -3000 to 0: -9000 becomes -3000 and 400 becomes 0.
TEST_F(SettingsTest, AVolumeOutsideTheRangeIsBroughtWithinIt) {
    write(optionsPath, "#TRUE#\r\n#FALSE#\r\n#FALSE#\r\n#FALSE#\r\n#TRUE#\r\n-9000\r\n");
    game.readOptions();
    EXPECT_EQ(game.lngSavedVolume, -3000);
    write(optionsPath, "#TRUE#\r\n#FALSE#\r\n#FALSE#\r\n#FALSE#\r\n#TRUE#\r\n400\r\n");
    game.readOptions();
    EXPECT_EQ(game.lngSavedVolume, 0);
}

// Only a lower-case n reverses the speakers, and a leading space is passed over; N, no, y, an
// empty line and an empty file do not.
TEST_F(SettingsTest, OnlyALowerCaseNReversesTheSpeakers) {
    const std::pair<const char*, bool> cases[] = {
        {"n\r\n", true}, {"n", true},      {"N\r\n", false}, {"no\r\n", false},
        {"y\r\n", false}, {"\r\n", false}, {"", false},      {" n\r\n", true},
    };
    for (const auto& [text, swapped] : cases) {
        write(speakerPath, text);
        // Starts from the opposite value, so each case shows the read actually set it.
        game.blnSwapSpeakers = !swapped;
        game.readSpeakerSetting();
        EXPECT_EQ(game.blnSwapSpeakers, swapped) << '"' << text << '"';
    }
    // Without the file the speakers are not reversed, and reading does not create it.
    std::filesystem::remove(speakerPath);
    game.blnSwapSpeakers = true;
    game.readSpeakerSetting();
    EXPECT_FALSE(game.blnSwapSpeakers);
    EXPECT_FALSE(std::filesystem::exists(speakerPath));
}

TEST_F(SettingsTest, TheSpeakerTestResultIsOneLine) {
    // true is written as y and false as n, and reading that n back reverses the speakers.
    game.writeSpeakerSetting(true);
    EXPECT_EQ(contents(speakerPath), "y\r\n");
    game.writeSpeakerSetting(false);
    EXPECT_EQ(contents(speakerPath), "n\r\n");
    game.readSpeakerSetting();
    EXPECT_TRUE(game.blnSwapSpeakers);
}

}  // namespace
