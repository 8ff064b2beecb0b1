// The machine without a display, its clock, its folders and the fatal sound.
#include "platform/real.h"
#include "support/real_support.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

using realtest::ScopedEnv;
using realtest::TempFolder;

// Reads the whole file as raw bytes; a missing file gives an empty string, because the two stream
// iterators then meet at once.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Both display variables are unset for the whole test, so the real platform must get by without a
// window: message boxes answer on their own, the clipboard is held in memory and the keyboard
// reports that it was never acquired.
TEST(RealPlatform, WithoutADisplayItStillAnswers) {
    ScopedEnv noX("DISPLAY", std::nullopt);
    ScopedEnv noWayland("WAYLAND_DISPLAY", std::nullopt);
    auto platform = plat::makeRealPlatform();
    EXPECT_FALSE(platform->openWindow("Clatterbox"));
    // The message goes to the terminal and the safe answer comes back.
    EXPECT_EQ(platform->messageBox("Send the score?", "Clatterbox", plat::MessageIcon::None,
                                   plat::MessageButtons::YesNo),
              plat::MessageResult::No);
    // A box with only an Ok button has one possible answer, so Ok comes back even for a critical
    // error.
    EXPECT_EQ(platform->messageBox("error", "Error", plat::MessageIcon::Critical, plat::MessageButtons::Ok),
              plat::MessageResult::Ok);
    platform->setClipboardText("kept in memory");
    EXPECT_EQ(platform->clipboardText(), "kept in memory");
    // The state array holds one byte per key code, 256 in all; with no window the read is refused
    // with NotAcquired rather than filled.
    std::array<uint8_t, 256> state{};
    EXPECT_EQ(platform->keyboard()->readState(state), plat::InputResult::NotAcquired);
    platform->doEvents();   // nothing to deliver, and no window needed to yield
}

// nowMs counts from the platform's creation, not from the epoch, so the first reading must fall in
// [0, 60000) milliseconds.
TEST(RealPlatform, ClockCountsFromTheStartAndTheDateIsLocal) {
    auto platform = plat::makeRealPlatform();
    const int64_t first = platform->nowMs();
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 60000);
    int64_t last = first;
    // Fifty readings taken across doEvents must never go backwards, though equal readings are
    // allowed.
    for (int i = 0; i < 50; ++i) {
        platform->doEvents();
        const int64_t now = platform->nowMs();
        EXPECT_GE(now, last);
        last = now;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const plat::DateTime date = platform->currentDateTime();
    // tm_year counts years since 1900, so 1900 is added before comparing; month and day are only
    // checked against their ranges.
    EXPECT_EQ(date.year, local.tm_year + 1900);
    EXPECT_GE(date.month, 1);
    EXPECT_LE(date.month, 12);
    EXPECT_GE(date.day, 1);
    EXPECT_LE(date.day, 31);
}

TEST(RealPlatform, FoldersFollowTheEnvironment) {
    TempFolder temp;
    auto platform = plat::makeRealPlatform();
    {
        // When the home variable is set, its value is taken as the program folder word for word.
        ScopedEnv home("CLATTERBOX_HOME", temp.path() + "/game");
        EXPECT_EQ(platform->programFolder(), temp.path() + "/game");
    }
    {
        // With the variable unset, the folder falls back to the directory holding the running
        // executable, resolved through /proc/self/exe.
        ScopedEnv home("CLATTERBOX_HOME", std::nullopt);
        // The test program's own folder.
        EXPECT_EQ(platform->programFolder(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
    }
    {
        ScopedEnv data("XDG_DATA_HOME", temp.path() + "/data");
        // systemFolder appends the game's own subfolder to XDG_DATA_HOME and creates it when it is
        // absent.
        const std::string folder = platform->systemFolder();
        EXPECT_EQ(folder, temp.path() + "/data/clatterbox");
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << "made on demand";
    }
    {
        // A relative XDG_DATA_HOME is ignored, so the folder comes from HOME plus .local/share
        // instead.
        ScopedEnv data("XDG_DATA_HOME", "relative/path");   // not absolute: ignored
        ScopedEnv home("HOME", temp.path() + "/home");
        EXPECT_EQ(platform->systemFolder(), temp.path() + "/home/.local/share/clatterbox");
    }
}

// Where the shipped files and the player's files are, from the build tree, with
// CLATTERBOX_HOME, and installed (the executable in <prefix>/games beside <prefix>/share/clatterbox).
TEST(RealPlatform, FoldersOfTheBuildTreeAndOfAnInstalledGame) {
    // Lays out a prefix with games and share folders beside a build tree's bin folder; the
    // executable folder passed in decides which layout is seen.
    TempFolder temp;
    const std::string prefix = temp.path() + "/usr";
    std::filesystem::create_directories(prefix + "/games");
    std::filesystem::create_directories(prefix + "/share/clatterbox");
    std::filesystem::create_directories(temp.path() + "/build/bin");
    ScopedEnv data("XDG_DATA_HOME", temp.path() + "/data");
    const std::string player = temp.path() + "/data/clatterbox";
    // Each case gives the executable folder, the home override (nullopt unsets it), and the
    // shipped and player folders expected; the sounds folder is always the player folder plus
    // /sounds.
    struct Case {
        const char* what;
        std::string executableFolder;
        std::optional<std::string> home;   // CLATTERBOX_HOME
        std::string shipped, player;
        bool installed;
    };
    const std::string build = temp.path() + "/build/bin";
    const std::string game = temp.path() + "/game";
    // A build tree uses its own folder for both; a home override wins in either layout and clears
    // installed; only the games folder under a prefix, with no override, counts as installed,
    // shipping from share and keeping player files under XDG_DATA_HOME.
    for (const Case& c : std::vector<Case>{
             {"build tree", build, std::nullopt, build, build, false},
             {"build tree with a home", build, game, game, game, false},
             {"installed", prefix + "/games", std::nullopt, prefix + "/share/clatterbox", player, true},
             {"installed with a home", prefix + "/games", game, game, game, false},
         }) {
        SCOPED_TRACE(c.what);
        ScopedEnv home("CLATTERBOX_HOME", c.home);
        const plat::ProgramFolders folders = plat::programFoldersFor(c.executableFolder);
        EXPECT_EQ(folders.shipped, c.shipped);
        EXPECT_EQ(folders.player, c.player);
        EXPECT_EQ(folders.sounds, c.player + "/sounds");
        EXPECT_EQ(folders.installed, c.installed);
        // For every case that is not installed, prepareFirstStart must decline and leave no
        // config.dat behind.
        if (!c.installed) {
            EXPECT_FALSE(plat::prepareFirstStart(folders)) << "only an installed game makes a profile";
            EXPECT_FALSE(std::filesystem::exists(c.player + "/config.dat"));
        }
    }
}

// The first start of an installed game makes the player's folders and a profile from the
// login name, and tells where it is; later starts leave the profile as the player made it.
TEST(RealPlatform, TheFirstInstalledStartMakesTheProfileFromTheLoginName) {
    TempFolder temp;
    std::filesystem::create_directories(temp.path() + "/usr/games");
    std::filesystem::create_directories(temp.path() + "/usr/share/clatterbox");
    ScopedEnv data("XDG_DATA_HOME", temp.path() + "/data");
    ScopedEnv home("CLATTERBOX_HOME", std::nullopt);
    const plat::ProgramFolders folders = plat::programFoldersFor(temp.path() + "/usr/games");
    ASSERT_TRUE(folders.installed);

    // prepareFirstStart returns the profile's path only when it made one now; the second call
    // below returns nothing.
    const auto made = plat::prepareFirstStart(folders);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, folders.player + "/config.dat");
    EXPECT_TRUE(std::filesystem::is_directory(folders.sounds));
    // The expected name comes from the password database entry for the real user id, not from any
    // environment variable.
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_TRUE(entry);
    // The profile is three quoted lines with CRLF endings: the login name, then two empty strings.
    EXPECT_EQ(readText(*made), "\"" + std::string(entry->pw_name) + "\"\r\n\"\"\r\n\"\"\r\n");

    // The profile is overwritten before the second start, so the check proves an existing
    // config.dat is left byte for byte.
    std::ofstream(*made, std::ios::binary | std::ios::trunc) << "\"Ada\",\"ada@example.com\",\"Wales\"\r\n";
    EXPECT_FALSE(plat::prepareFirstStart(folders));
    EXPECT_EQ(readText(*made), "\"Ada\",\"ada@example.com\",\"Wales\"\r\n");
}

// A small 16-bit mono wave file.
void writeWave(const std::string& path, double seconds) {
    // Writes a 44-byte RIFF header by hand: PCM format 1, one channel, 22050 samples a second,
    // byte rate 44100 (22050 times 2 bytes), block align 2, 16 bits; the RIFF size is 36 plus the
    // data size.
    const plat::WaveData tone = realtest::makeTone({.seconds = seconds});
    const uint32_t size = tone.length;
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream out(path, std::ios::binary);
    out << "RIFF" << u32(36 + size) << "WAVE" << "fmt " << u32(16) << u16(1) << u16(1) << u32(22050)
        << u32(44100) << u16(2) << u16(16) << "data" << u32(size);
    out.write(reinterpret_cast<const char*>(tone.bytes.data()), size);
}

// playFatalSound must return in every case here: a missing file, whatever output the host has,
// SDL's dummy driver, and damaged files.
TEST(RealPlatform, FatalSoundReturnsWithOrWithoutAnOutput) {
    TempFolder temp;
    const std::string path = temp.path() + "/sayFatal.wav";
    writeWave(path, 0.05);
    auto platform = plat::makeRealPlatform();
    platform->playFatalSound(temp.path() + "/missing.wav");
    platform->playFatalSound(path);   // whatever output this machine has, or none
    {
        // SDL's dummy output consumes the samples at their real pace: played to the end.
        ScopedEnv dummy("SDL_AUDIODRIVER", "dummy");
        platform->playFatalSound(path);
        // A damaged file is no recording: it returns at once, without a crash.
        const std::string damaged = temp.path() + "/damaged.wav";
        // The damaged texts are an empty file, plain text, and a header that starts like WAVE but
        // ends right after its fmt tag.
        for (const std::string text : {"", "not a recording", "RIFF\xff\xff\xff\x7fWAVEfmt "}) {
            std::ofstream(damaged, std::ios::binary | std::ios::trunc) << text;
            platform->playFatalSound(damaged);
        }
    }
}

}  // namespace
