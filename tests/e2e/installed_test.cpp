// The game as a player installs it: the Debian packages made from this build, installed
// with dpkg into a scratch root that is then read-only, and the installed game played by
// ear from a home folder of its own; then the packages removed without a trace.
#include "e2e/harness.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace e2e {
namespace {
namespace fs = std::filesystem;

// Every entry under a folder with its kind, size, time and a hash of its contents, to tell
// whether anything in it changed.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0) continue;
        std::ostringstream state;
        state << info.st_mode << ' ' << info.st_size << ' ' << info.st_mtim.tv_sec << '.' << info.st_mtim.tv_nsec;
        if (S_ISREG(info.st_mode)) {
            std::ifstream in(entry.path(), std::ios::binary);
            uint64_t hash = 1469598103934665603ull;
            for (char c; in.get(c);) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
            state << ' ' << hash;
        }
        entries[fs::relative(entry.path(), folder).string()] = state.str();
    }
    return entries;
}

// The regular files under a folder, relative to it.
std::vector<std::string> filesUnder(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
    return files;
}

constexpr fs::perms kAllWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// Makes a folder read-only for everyone, root included: a read-only bind mount of it in a
// mount namespace of this test's own (seen by the game it starts, by no one else). Without
// the right to make one, its write permissions are taken away, which binds all but root.
std::string makeReadOnly(const std::string& folder) {
    if (::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0)
        return "mount";
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        fs::permissions(entry.path(), kAllWrite, fs::perm_options::remove | fs::perm_options::nofollow);
    fs::permissions(folder, kAllWrite, fs::perm_options::remove);
    return ::geteuid() == 0 ? "" : "permissions";
}

// The package files of the build, made once for the test, and a scratch root to install into.
struct Packages {
    std::string folder, root, game, server;
};

std::string buildFolder() {
    const char* bin = std::getenv("CLATTERBOX_BIN");
    return bin && *bin ? fs::path(bin).parent_path().string() : "";
}

class InstalledGame : public RealGameTest {
protected:
    void SetUp() override {
        RealGameTest::SetUp();
        if (IsSkipped()) return;
        for (const char* tool : {"cpack", "dpkg", "dpkg-deb", "dpkg-shlibdeps", "file"})
            if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
        if (!fs::exists(buildFolder() + "/CPackConfig.cmake")) GTEST_SKIP() << "no CPackConfig.cmake in the build";
        char pattern[] = "/tmp/clatterbox-packages-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        m_packages.folder = pattern;
        m_packages.root = m_packages.folder + "/root";
    }

    void TearDown() override {
        if (m_packages.folder.empty()) return;
        if (m_readOnly == "mount") ::umount2((m_packages.root + "/usr").c_str(), MNT_DETACH);
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(m_packages.folder, ignored))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow,
                            ignored);
        fs::remove_all(m_packages.folder, ignored);
    }

    // cpack over the build, then both packages into the scratch root with dpkg.
    bool buildAndInstall() {
        const auto built = runCommand({"cpack", "--config", buildFolder() + "/CPackConfig.cmake", "-G", "DEB", "-B",
                                       m_packages.folder + "/packages"},
                                      {}, 900);
        if (!built) {
            ADD_FAILURE() << "cpack could not make the packages";
            return false;
        }
        for (const auto& entry : fs::directory_iterator(m_packages.folder + "/packages")) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("clatterbox_") && name.ends_with(".deb")) m_packages.game = entry.path();
            if (name.starts_with("clatterbox-scoreserver_") && name.ends_with(".deb")) m_packages.server = entry.path();
        }
        if (m_packages.game.empty() || m_packages.server.empty()) {
            ADD_FAILURE() << "cpack made no clatterbox and clatterbox-scoreserver packages:\n" << *built;
            return false;
        }
        fs::create_directories(m_packages.root + "/var/lib/dpkg/info");
        fs::create_directories(m_packages.root + "/var/lib/dpkg/updates");
        std::ofstream(m_packages.root + "/var/lib/dpkg/status");
        // The libraries the packages depend on are the machine's, not the scratch root's.
        if (!runCommand({"dpkg", "--root=" + m_packages.root, "--force-depends", "-i", m_packages.game, m_packages.server},
                        {}, 120)) {
            ADD_FAILURE() << "dpkg could not install the packages into " << m_packages.root;
            return false;
        }
        return true;
    }

    Packages m_packages;
    std::string m_readOnly;
};

TEST_F(InstalledGame, PlaysFromItsPackageKeepsEveryFileInThePlayersFolderAndRemovesCleanly) {
    ASSERT_TRUE(buildAndInstall());
    const std::string usr = m_packages.root + "/usr";

    // What the packages hold, and libraries found by the machine's own dependency tool.
    for (const char* file : {"games/clatterbox", "games/clatterbox-joystick", "games/clatterbox-brindle",
                             "games/clatterbox-message", "bin/clatterbox-scoreserver", "share/clatterbox/gameIntro.wav",
                             "share/clatterbox/clatterbox-alsoft.conf",
                             "share/applications/org.clatterbox.Clatterbox.desktop",
                             "share/applications/org.clatterbox.Joystick.desktop",
                             "share/metainfo/org.clatterbox.Clatterbox.metainfo.xml",
                             "share/icons/hicolor/scalable/apps/org.clatterbox.Clatterbox.svg",
                             "share/man/man6/clatterbox.6.gz", "share/man/man6/clatterbox-joystick.6.gz",
                             "share/man/man6/clatterbox-brindle.6.gz", "share/man/man6/clatterbox-message.6.gz",
                             "share/man/man1/clatterbox-scoreserver.1.gz", "share/doc/clatterbox/copyright",
                             "share/doc/clatterbox/changelog.gz", "share/doc/clatterbox-scoreserver/copyright"})
        EXPECT_TRUE(fs::exists(usr + "/" + file)) << file;
    // Each program answers --version under its installed name, without a display.
    for (const char* program : {"clatterbox", "clatterbox-joystick", "clatterbox-brindle", "clatterbox-message"}) {
        const auto version = runCommand({usr + "/games/" + program, "--version"}, {}, 30);
        ASSERT_TRUE(version) << program;
        EXPECT_EQ(version->rfind(std::string(program) + " ", 0), 0u) << *version;
    }
    const auto depends = runCommand({"dpkg-deb", "-f", m_packages.game, "Depends"}, {}, 30);
    ASSERT_TRUE(depends);
    for (const char* library : {"libsdl2-2.0-0", "libopenal1", "libcurl4", "libqt6widgets6"})
        EXPECT_NE(depends->find(library), std::string::npos) << *depends;

    m_readOnly = makeReadOnly(usr);
    if (m_readOnly.empty()) GTEST_SKIP() << "the installed tree cannot be made read-only here (no mount namespace)";
    const auto before = snapshot(usr);

    Game game({.writeOptions = false, .profile = false, .alsoftConf = {}, .noSoundCard = false,
               .installedRoot = m_packages.root});
    const std::string player = game.programFolder();
    {
        SCOPED_TRACE("first start");
        ASSERT_TRUE(game.start());
        ASSERT_TRUE(game.hear("gameIntro", 90));
        EXPECT_NE(game.output().find("made your player profile, " + player + "/config.dat"), std::string::npos)
            << game.output();
        ASSERT_TRUE(game.hear("arrows") && game.hear("startGame"));
        // Background music, on by default, is switched off in the options menu.
        ASSERT_TRUE(game.press("Down") && game.hear("options") && game.press("Return") && game.hear("optionsArrows") &&
                    game.hear("backgroundMusic") && game.hear("on"));
        ASSERT_TRUE(game.press("Return") && game.hear("off"));
        ASSERT_TRUE(game.press("Escape") && game.hear("arrows") && game.hear("startGame"));
        ASSERT_TRUE(game.press("End") && game.hear("quit") && game.press("Return") && game.hear("thanks"));
        const auto status = game.exited(60);
        ASSERT_TRUE(status) << "the program did not end";
        EXPECT_EQ(*status, 0) << game.output();
    }
    const std::string login = ::getpwuid(::geteuid()) ? ::getpwuid(::geteuid())->pw_name : "";
    EXPECT_EQ(game.readFile("config.dat"), "\"" + login + "\"\r\n\"\"\r\n\"\"\r\n");
    EXPECT_EQ(lines(game.readFile("options.dat")),
              (std::vector<std::string>{"#FALSE#", "#FALSE#", "#FALSE#", "#FALSE#", "#TRUE#", "0"}));
    ASSERT_EQ(lines(game.readFile("highscor.dat")).size(), 30u);
    EXPECT_TRUE(fs::is_directory(player + "/sounds"));

    // As a game would have left it: a best Easy score of 9 points at level 7. And a recording
    // of the player's own in place of the main menu's instructions.
    std::string scores = "9,7\r\n";
    for (int i = 1; i < 30; ++i) scores += "0,0\r\n";
    std::ofstream(player + "/highscor.dat", std::ios::binary | std::ios::trunc) << scores;
    fs::copy_file(usr + "/share/clatterbox/dif3.wav", player + "/sounds/arrows.wav");
    {
        SCOPED_TRACE("second start");
        ASSERT_TRUE(game.start());
        ASSERT_TRUE(game.hear("gameIntro", 90));
        const double from = game.now();
        ASSERT_TRUE(game.hear("dif3") && game.hear("startGame"));
        EXPECT_TRUE(game.heardBetween("arrows", from, game.now()).empty()) << "the shipped instructions played";
        // The output of both starts: only the first made a profile.
        const std::string output = game.output();
        EXPECT_EQ(output.find("made your player profile", output.find("made your player profile") + 1),
                  std::string::npos)
            << output;
        // The options as the first start left them.
        ASSERT_TRUE(game.press("Down") && game.hear("options") && game.press("Return") && game.hear("optionsArrows") &&
                    game.hear("backgroundMusic") && game.hear("off"));
        ASSERT_TRUE(game.press("Escape") && game.hear("dif3") && game.hear("startGame"));
        // The local top ten as the file holds it.
        ASSERT_TRUE(game.press("Down Down") && game.hear("viewLocalTop10") && game.press("Return") &&
                    game.hear("difficultyArrows") && game.hear("dif1") && game.press("Return"));
        ASSERT_TRUE(game.hear("scoreArrows") && game.hear("9") && game.hear("sayPoints") && game.hear("sayLevel") &&
                    game.hear("7"));
        ASSERT_TRUE(game.press("Escape") && game.hear("startGame"));
        ASSERT_TRUE(game.press("End") && game.hear("quit") && game.press("Return") && game.hear("thanks"));
        ASSERT_TRUE(game.exited(60));
    }

    // Nothing under the installed prefix changed; everything written is in the player's folders.
    EXPECT_EQ(snapshot(usr), before);
    for (const std::string& file : filesUnder(game.folder() + "/home"))
        EXPECT_TRUE(file.starts_with(".local/share/clatterbox/") || file.starts_with(".config/clatterbox/")) << file;
    for (const char* file : {"config.dat", "options.dat", "highscor.dat"})
        EXPECT_TRUE(fs::exists(player + "/" + file)) << file;

    // Removed, the packages leave nothing behind under the prefix.
    if (m_readOnly == "mount") ::umount2(usr.c_str(), MNT_DETACH);
    m_readOnly.clear();
    ASSERT_TRUE(runCommand({"chmod", "-R", "u+w", usr}, {}, 30));
    ASSERT_TRUE(runCommand({"dpkg", "--root=" + m_packages.root, "-r", "clatterbox", "clatterbox-scoreserver"}, {}, 120));
    EXPECT_EQ(filesUnder(usr), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
