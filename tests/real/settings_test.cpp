// The INI settings store: any text round-trips, damaged files are read around, and
// every application keeps its own file inside the settings folder.
#include "platform/real.h"
#include "support/real_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;
using realtest::ScopedEnv;
using realtest::TempFolder;

// Reads the whole file through rdbuf; a missing file yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Binary mode writes the bytes unchanged, keeping carriage returns and NUL bytes.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(IniSettings, OddTextRoundTripsAsValueKeyAndSection) {
    TempFolder temp;
    plat::IniSettings settings(temp.path() + "/config");
    // Each text probes something a line-based INI could misread: equals signs, brackets, newlines,
    // edge spaces, backslashes, comment marks, control bytes, an embedded NUL (hence the explicit
    // length 10), invalid UTF-8 and a literal escape-like sequence.
    const std::string odd[] = {
        "",
        "plain",
        "a=b=c",
        "[Pending]",
        "line one\nline two\r\n",
        "  spaces at both ends  ",
        "back\\slash \\n not a newline",
        "; not a comment # either",
        "\ttab\x01\x7f",
        std::string("nul\0inside", 10),
        "\xc3\xa9t\xc3\xa9 \xff\xfe",
        "\\x41 stays as typed",
    };
    for (const std::string& text : odd) {
        SCOPED_TRACE(testing::Message() << "text \"" << text << "\"");
        ASSERT_TRUE(settings.save("Clatterbox", "Scores", "value", text));
        EXPECT_EQ(settings.get("Clatterbox", "Scores", "value", "none"), text);
        // The empty string is tried only as a value, never as a section or key name.
        if (text.empty()) continue;
        // The same text then serves as both the section and the key name, so names must be escaped
        // as well as values.
        ASSERT_TRUE(settings.save("Clatterbox", text, text, "v"));
        EXPECT_EQ(settings.get("Clatterbox", text, text, "none"), "v");
    }
    // Everything stays readable line by line: one value never spills into another.
    EXPECT_EQ(settings.get("Clatterbox", "Scores", "other", "fallback"), "fallback");
}

TEST(IniSettings, SaveOverwritesDeleteRemovesAndAppsAreApart) {
    TempFolder temp;
    plat::IniSettings settings(temp.path());
    ASSERT_TRUE(settings.save("Clatterbox", "Scoreboard", "PendingScore", "1200"));
    ASSERT_TRUE(settings.save("Clatterbox", "Scoreboard", "PendingScore", "3400"));
    ASSERT_TRUE(settings.save("Clatterbox", "Scoreboard", "PendingLevel", "7"));
    // A second application name gets a file of its own, so its PendingScore keeps 9.
    ASSERT_TRUE(settings.save("Other", "Scoreboard", "PendingScore", "9"));
    EXPECT_EQ(settings.get("Clatterbox", "Scoreboard", "PendingScore", ""), "3400");
    EXPECT_EQ(settings.get("Other", "Scoreboard", "PendingScore", ""), "9");
    EXPECT_EQ(settings.get("Clatterbox", "Elsewhere", "PendingScore", "none"), "none");

    ASSERT_TRUE(settings.remove("Clatterbox", "Scoreboard", "PendingScore"));
    EXPECT_EQ(settings.get("Clatterbox", "Scoreboard", "PendingScore", "gone"), "gone");
    EXPECT_EQ(settings.get("Clatterbox", "Scoreboard", "PendingLevel", ""), "7");
    // remove reports success when the key, or even the whole file, is absent.
    EXPECT_TRUE(settings.remove("Clatterbox", "Scoreboard", "never there"));
    EXPECT_TRUE(settings.remove("Nobody", "Section", "key")) << "no file: nothing to do";

    // The file keeps only the remaining key, with LF endings and no blank lines.
    EXPECT_EQ(readFile(settings.filePath("Clatterbox")), "[Scoreboard]\nPendingLevel=7\n");
    // No temporary file is left behind by the atomic writes.
    for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
        EXPECT_EQ(entry.path().extension(), ".ini") << entry.path();
}

TEST(IniSettings, DamagedFileIsReadAroundAndRepairedOnSave) {
    TempFolder temp;
    plat::IniSettings settings(temp.path());
    writeFile(settings.filePath("Clatterbox"),
              "orphan=before any section\n"
                          "[Scoreboard]\r\n"
                          "garbage line without equals\n"
                          "\x00\x01\xff\xfe binary junk\n"
                          "PendingScore = 1200 \r\n"
                          "bad\\escape=at the end\\\n"
                          "[Broken header\n"
                          "hidden=under the broken header\n"
                          "[Scoreboard]\n"
                          "PendingLevel=4\n"
                          "=no key\n"
                          "PendingLevel=5\n"s);
    // Spaces around the equals sign and the value are trimmed and the CR before LF is dropped, so
    // " 1200 \r" reads as 1200.
    EXPECT_EQ(settings.get("Clatterbox", "Scoreboard", "PendingScore", ""), "1200");
    EXPECT_EQ(settings.get("Clatterbox", "Scoreboard", "PendingLevel", ""), "5") << "the later line wins";
    // A trailing backslash with nothing after it is kept literally rather than refused.
    EXPECT_EQ(settings.get("Clatterbox", "Scoreboard", "bad\\escape", ""), "at the end\\");
    // Lines under a header missing its closing bracket are ignored, as are key lines before any
    // section and a line with an empty key.
    EXPECT_EQ(settings.get("Clatterbox", "Broken header", "hidden", "skipped"), "skipped");
    EXPECT_EQ(settings.get("Clatterbox", "", "orphan", "skipped"), "skipped");

    // Saving into the damaged file keeps every value that could be read from it.
    ASSERT_TRUE(settings.save("Clatterbox", "Scoreboard", "PendingName", "Ann"));
    EXPECT_EQ(settings.get("Clatterbox", "Scoreboard", "PendingScore", ""), "1200");
    EXPECT_EQ(settings.get("Clatterbox", "Scoreboard", "PendingName", ""), "Ann");

    writeFile(settings.filePath("Empty"), "");
    // An empty file behaves like a missing one, giving the default.
    EXPECT_EQ(settings.get("Empty", "a", "b", "default"), "default");
}

TEST(IniSettings, ASectionReadsInOrderAndAnOversizedFileIsNeitherReadNorOverwritten) {
    TempFolder temp;
    plat::IniSettings settings(temp.path());
    // Many keys and sections, a repeated key (the later value wins, in its first place).
    std::string text = "[keys]\npause=Z\nposition=L\npause=F12\n";
    // Each section is about 2d+8 bytes for a d-digit index, so the file reaches a few hundred
    // kilobytes, still below the megabyte cap.
    for (int i = 0; i < 20000; ++i) text += "[s" + std::to_string(i) + "]\nk" + std::to_string(i) + "=v\n";
    writeFile(settings.filePath("Clatterbox"), text);
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // section returns pairs in order of first appearance: the repeated pause keeps its first place
    // but takes the later value F12.
    EXPECT_EQ(settings.section("Clatterbox", "keys"), (Entries{{"pause", "F12"}, {"position", "L"}}));
    EXPECT_EQ(settings.get("Clatterbox", "s19999", "k19999", ""), "v");

    // A settings file beyond a megabyte is not one the programs wrote: they leave it whole.
    const std::string huge = "[keys]\npause=Z\n" + std::string(1 << 20, '#') + "\n";
    writeFile(settings.filePath("Clatterbox"), huge);
    EXPECT_TRUE(settings.section("Clatterbox", "keys").empty());
    EXPECT_EQ(settings.get("Clatterbox", "keys", "pause", "P"), "P");
    // Both writes refuse and return false, and the file is checked below to be unchanged.
    EXPECT_FALSE(settings.save("Clatterbox", "keys", "time", "T"));
    EXPECT_FALSE(settings.remove("Clatterbox", "keys", "pause"));
    EXPECT_EQ(readFile(settings.filePath("Clatterbox")), huge);
}

TEST(IniSettings, ApplicationNameCannotLeaveTheFolder) {
    TempFolder temp;
    plat::IniSettings settings(temp.path() + "/config");
    // Each hostile name must map to a file directly inside the settings folder, and saving and
    // reading under that name still work.
    for (const char* app : {"../escape", "/etc/passwd", "..", "a/b\\c"}) {
        SCOPED_TRACE(app);
        const std::filesystem::path file = settings.filePath(app);
        EXPECT_EQ(file.parent_path(), temp.path() + "/config");
        ASSERT_TRUE(settings.save(app, "s", "k", "v"));
        EXPECT_EQ(settings.get(app, "s", "k", ""), "v");
    }
    // Confirms that "../escape" did not produce escape.ini one level up.
    EXPECT_FALSE(std::filesystem::exists(temp.path() + "/escape.ini"));
}

// With XDG_CONFIG_HOME set, the platform's store writes under its own subfolder, one .ini per
// application name, and a newline inside a value survives the round trip.
TEST(IniSettings, PlatformStoreLivesUnderTheConfigFolder) {
    TempFolder temp;
    ScopedEnv config("XDG_CONFIG_HOME", temp.path());
    auto platform = plat::makeRealPlatform();
    EXPECT_EQ(platform->getSetting("Clatterbox", "Scoreboard", "PendingScore", "none"), "none");
    platform->saveSetting("Clatterbox", "Scoreboard", "PendingScore", "1200\n2");
    EXPECT_EQ(platform->getSetting("Clatterbox", "Scoreboard", "PendingScore", ""), "1200\n2");
    EXPECT_TRUE(std::filesystem::exists(temp.path() + "/clatterbox/Clatterbox.ini"));
    platform->deleteSetting("Clatterbox", "Scoreboard", "PendingScore");
    EXPECT_EQ(platform->getSetting("Clatterbox", "Scoreboard", "PendingScore", "none"), "none");
}

}  // namespace
