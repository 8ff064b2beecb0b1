// The Windows folders: a portable copy plays from its own folder, an installed one (the
// installer's marker beside the program) keeps the player's files under %APPDATA%, and
// CLATTERBOX_HOME puts everything in one folder; paths through a folder named "Zoë".
#include "platform/real.h"
#include "support/fake_folder.h"
#include "win/win_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using wintest::ScopedEnv;
using wintest::systemPath;

namespace fs = std::filesystem;

std::string readText(const std::string& path) {
    std::ifstream in(systemPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A temporary folder "Zoë" with a portable copy, an installed copy and an APPDATA folder.
struct Machine {
    Machine() {
        fs::create_directories(systemPath(portable));
        fs::create_directories(systemPath(installed));
        fs::create_directories(systemPath(appData));
        std::ofstream(systemPath(plat::joinPath(installed, plat::kInstalledMarker)));
    }
    const std::string root = plat::joinPath(plat::fake::makeFakeTempFolder(), "Zo\xc3\xab");
    const std::string portable = root + "\\Clatterbox portable";
    const std::string installed = root + "\\Program Files\\Clatterbox";
    const std::string appData = root + "\\AppData\\Roaming";
    const std::string player = appData + "\\Clatterbox";
    const std::string home = root + "\\home";
};

TEST(WindowsFolders, PortableInstalledAndHome) {
    Machine machine;
    ScopedEnv appData("APPDATA", machine.appData);
    struct Case {
        const char* what;
        std::string executableFolder;
        std::optional<std::string> home;   // CLATTERBOX_HOME
        std::string shipped, player;
        bool installed;
    };
    for (const Case& c : std::vector<Case>{
             {"portable", machine.portable, std::nullopt, machine.portable, machine.portable, false},
             {"portable with a home", machine.portable, machine.home, machine.home, machine.home, false},
             {"installed", machine.installed, std::nullopt, machine.installed, machine.player, true},
             {"installed with a home", machine.installed, machine.home, machine.home, machine.home, false},
         }) {
        SCOPED_TRACE(c.what);
        ScopedEnv home("CLATTERBOX_HOME", c.home);
        const plat::ProgramFolders folders = plat::programFoldersFor(c.executableFolder);
        EXPECT_EQ(folders.shipped, c.shipped);
        EXPECT_EQ(folders.player, c.player);
        EXPECT_EQ(folders.sounds, c.player + "\\sounds");
        EXPECT_EQ(folders.installed, c.installed);
        if (!c.installed) {
            EXPECT_FALSE(plat::prepareFirstStart(folders)) << "only an installed game makes a profile";
            EXPECT_FALSE(fs::exists(systemPath(c.player + "\\config.dat")));
        }
    }
    // The settings and what the game kept in the system folder are the player's files too.
    ScopedEnv home("CLATTERBOX_HOME", machine.home);
    EXPECT_EQ(plat::settingsFolderPath(), machine.home);
    EXPECT_EQ(plat::systemFolderPath(), machine.home);
    EXPECT_TRUE(fs::is_directory(systemPath(machine.home))) << "the system folder is made on demand";
}

// The first start of an installed game makes the player's folders under %APPDATA% and a
// profile from the login name; later starts leave the profile as the player made it.
TEST(WindowsFolders, TheFirstInstalledStartMakesTheProfileUnderAppData) {
    Machine machine;
    ScopedEnv appData("APPDATA", machine.appData);
    ScopedEnv home("CLATTERBOX_HOME", std::nullopt);
    const plat::ProgramFolders folders = plat::programFoldersFor(machine.installed);
    ASSERT_TRUE(folders.installed);

    const auto made = plat::prepareFirstStart(folders);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, machine.player + "/config.dat");
    EXPECT_TRUE(fs::is_directory(systemPath(folders.sounds)));
    wchar_t login[257] = {};
    DWORD size = 257;
    ASSERT_TRUE(::GetUserNameW(login, &size));
    const std::u8string utf8 = fs::path(login).u8string();
    const std::string name(utf8.begin(), utf8.end());
    EXPECT_EQ(readText(*made), "\"" + name + "\"\r\n\"\"\r\n\"\"\r\n");

    std::ofstream(systemPath(*made), std::ios::binary | std::ios::trunc) << "\"Zo\xc3\xab\",\"z@example.com\",\"Wales\"\r\n";
    EXPECT_FALSE(plat::prepareFirstStart(folders));
    EXPECT_EQ(readText(*made), "\"Zo\xc3\xab\",\"z@example.com\",\"Wales\"\r\n");
}

TEST(WindowsFolders, TheExecutableFolderHoldsThisProgram) {
    const std::string folder = plat::executableFolder();
    EXPECT_TRUE(fs::is_regular_file(systemPath(folder) / "test_win.exe")) << folder;
}

// The fatal sound returns at once when there is no wave file to play.
TEST(WindowsFatalSound, WithoutAFileItReturnsAtOnce) {
    const std::string folder = plat::fake::makeFakeTempFolder();
    plat::playWaveFileSync(plat::joinPath(folder, "sayFatal.wav"));
    plat::playWaveFileSync(folder);
}

}  // namespace
