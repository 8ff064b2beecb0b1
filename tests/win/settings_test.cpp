// The settings store on Windows: the same clatterbox.ini in the player's folder, under a
// path with "Zoë" in it, written as the game writes it and read as a player edits it.
#include "platform/real.h"
#include "support/fake_folder.h"
#include "win/win_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using wintest::ScopedEnv;
using wintest::systemPath;

std::string readText(const std::string& path) {
    std::ifstream in(systemPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WindowsSettings, TheIniFileLivesInThePlayersFolderUnderAnyName) {
    const std::string folder =
        plat::fake::makeFakeTempFolder() + "\\Zo\xc3\xab\\AppData\\Roaming\\Clatterbox";   // not there yet
    plat::IniSettings settings(folder);
    ASSERT_TRUE(settings.save("clatterbox", "keys", "position", "L"));
    ASSERT_TRUE(settings.save("clatterbox", "keys", "pause", "F12, Pause"));
    ASSERT_TRUE(settings.save("clatterbox", "sound", "own voice", "1"));
    ASSERT_TRUE(settings.save("clatterbox", "scoreboard", "server", "http://127.0.0.1:8733/"));
    ASSERT_TRUE(settings.remove("clatterbox", "scoreboard", "server"));

    EXPECT_EQ(settings.filePath("clatterbox"), folder + "/clatterbox.ini");
    EXPECT_EQ(readText(settings.filePath("clatterbox")), "[keys]\nposition=L\npause=F12, Pause\n\n[sound]\nown voice=1\n");
    EXPECT_EQ(settings.get("clatterbox", "sound", "own voice", "0"), "1");
    EXPECT_EQ(settings.get("clatterbox", "scoreboard", "server", "none"), "none");
}

// A player edits the file in Notepad: CRLF line ends, perhaps a byte order mark.
TEST(WindowsSettings, AFileSavedByNotepadReads) {
    const std::string folder = plat::fake::makeFakeTempFolder() + "\\Zo\xc3\xab";
    std::filesystem::create_directories(systemPath(folder));
    std::ofstream(systemPath(folder + "\\clatterbox.ini"), std::ios::binary)
        << "\xEF\xBB\xBF[keys]\r\nposition = L\r\npause = F12, Pause\r\n\r\n[sound]\r\nspeech rate = 120\r\n";
    const plat::IniSettings settings(folder);
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(settings.section("clatterbox", "keys"), (Entries{{"position", "L"}, {"pause", "F12, Pause"}}));
    EXPECT_EQ(settings.get("clatterbox", "sound", "speech rate", ""), "120");
}

// The sound file's name: a bare name lies in the player's folder, a Windows path stays as it is.
TEST(WindowsSettings, TheSoundFileIsNamedAsWindowsNamesFiles) {
    const std::string home = plat::fake::makeFakeTempFolder() + "\\Zo\xc3\xab";
    ScopedEnv folder("CLATTERBOX_HOME", home);
    ScopedEnv seconds("CLATTERBOX_SOUND_FILE_SECONDS", std::nullopt);
    struct Case {
        const char* file;
        std::string expected;
    };
    for (const Case& c : {Case{"game.wav", home + "/game.wav"}, Case{"D:\\recordings\\game.wav", "D:\\recordings\\game.wav"},
                          Case{"\\\\server\\share\\game.wav", "\\\\server\\share\\game.wav"}}) {
        ScopedEnv file("CLATTERBOX_SOUND_FILE", c.file);
        plat::SoundOptions options;
        plat::readSoundFileSettings(options);
        EXPECT_EQ(options.fallbackFile, c.expected) << c.file;
    }
}

}  // namespace
