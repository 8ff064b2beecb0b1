// The direction of every dependency: each product folder includes only the folders below
// it (the platform at the bottom; sound files, the scoreboard and the joystick mapping on
// it; the game on those; the programs on top; the score server on the scoreboard's codec
// alone), and every source of a folder is listed in its CMakeLists.txt. Test folders share
// code only through tests/support.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders whose includes are checked.
const char* const kProductFolders[] = {"platform", "audio", "scoreboard", "joystick", "game", "server"};

// The room of a path from the top of the tree: the longest prefix that names one.
// Programs (a folder's main.cpp) sit on top of everything.
const std::vector<std::pair<std::string, std::string>> kRooms = {
    {"game/main.cpp", "program"},
    {"audio/brindle_main.cpp", "program"},
    {"server/main.cpp", "program"},
    {"platform/message/clatterbox_message.cpp", "program"},
    {"joystick/tool/", "joystick tool"},
    {"platform/fake/", "platform backend"},
    {"platform/sdl/", "platform backend"},
    {"platform/openal/", "platform backend"},
    {"platform/message/", "platform backend"},
    {"platform/posix/real_", "platform backend"},
    {"platform/win/real_", "platform backend"},
    {"platform/win/fatal_sound.", "platform backend"},
    {"platform/system/", "platform backend"},
    {"platform/real.h", "platform backend"},
    {"platform/", "platform"},
    {"audio/", "audio"},
    {"scoreboard/scorecodec.", "score codec"},
    {"scoreboard/", "scoreboard"},
    {"joystick/", "joystick"},
    {"game/", "game"},
    {"server/", "server"},
    {"recordings/", "sound table"},
};

// The rooms each room may include (its own among them).
const std::map<std::string, std::set<std::string>> kUses = {
    {"platform", {"platform"}},
    {"platform backend", {"platform", "platform backend"}},
    {"audio", {"platform", "audio"}},
    {"score codec", {"score codec"}},
    {"scoreboard", {"platform", "score codec", "scoreboard"}},
    {"joystick", {"platform", "joystick"}},
    {"game", {"platform", "audio", "score codec", "scoreboard", "joystick", "sound table", "game"}},
    {"server", {"score codec", "server"}},
    {"joystick tool", {"platform", "platform backend", "audio", "joystick", "joystick tool"}},
    {"program", {"platform", "platform backend", "audio", "score codec", "scoreboard", "joystick",
                 "game", "server", "joystick tool", "program"}},
};

std::string roomOf(const std::string& path) {
    std::string room, prefix;
    for (const auto& [start, name] : kRooms)
        if (path.starts_with(start) && start.size() > prefix.size()) {
            prefix = start;
            room = name;
        }
    return room;
}

// Empty when `from` may include `included` (both paths from the top of the tree), else why not.
std::string includeProblem(const std::string& from, const std::string& included) {
    const std::string fromRoom = roomOf(from);
    const std::string toRoom = roomOf(included);
    if (toRoom.empty()) return from + " includes " + included + ", which is outside the product's folders";
    const auto uses = kUses.find(fromRoom);
    if (uses == kUses.end()) return from + " is in no room";
    if (!uses->second.contains(toRoom))
        return from + " (" + fromRoom + ") includes " + included + " (" + toRoom + "), which it may not use";
    return {};
}

TEST(Layers, TheRuleRefusesEveryIncludeThatGoesTheWrongWay) {
    struct Case {
        const char* from;
        const char* included;
        bool allowed;
    };
    const Case cases[] = {
        {"game/items.cpp", "game/frmMain.h", true},
        {"game/bank.cpp", "audio/wavefile.h", true},
        {"game/state.cpp", "scoreboard/brindleScore.h", true},
        {"game/input.cpp", "joystick/mapfile.h", true},
        {"game/controls.cpp", "platform/keycodes.h", true},
        {"game/main.cpp", "platform/real.h", true},
        {"audio/wavefile.h", "platform/platform.h", true},
        {"scoreboard/brindleScore.h", "scoreboard/scorecodec.h", true},
        {"server/scorestore.h", "scoreboard/scorecodec.h", true},
        {"joystick/tool/calibration.cpp", "audio/wavefile.h", true},
        {"joystick/tool/toolmachine.h", "platform/real.h", true},
        {"platform/sdl/sdl_platform.cpp", "platform/sdl/window_wait.h", true},
        {"game/bank.cpp", "recordings/table.h", true},
        // upwards
        {"audio/wavefile.cpp", "game/frmMain.h", false},
        {"scoreboard/brindleScore.cpp", "game/frmMain.h", false},
        {"joystick/mapfile.cpp", "game/frmMain.h", false},
        {"platform/fake/fake_platform.cpp", "audio/wavefile.h", false},
        {"platform/keycodes.cpp", "scoreboard/base64.h", false},
        {"joystick/mapfile.cpp", "joystick/tool/assignments.h", false},
        // sideways
        {"audio/wavefile.cpp", "scoreboard/base64.h", false},
        {"scoreboard/brindleScore.cpp", "joystick/mapfile.h", false},
        {"audio/wavefile.cpp", "recordings/table.h", false},
        // the game and the libraries use the machine only through its interface
        {"game/startup.cpp", "platform/real.h", false},
        {"game/startup.cpp", "platform/fake/fake_platform.h", false},
        {"audio/wavefile.cpp", "platform/sdl/sdl_input.h", false},
        // the server and the codec
        {"server/scoreservice.cpp", "scoreboard/brindleScore.h", false},
        {"server/scorestore.cpp", "platform/platform.h", false},
        {"scoreboard/scorecodec.cpp", "platform/platform.h", false},
        // test code
        {"game/items.cpp", "tests/game/fixture.h", false},
        {"platform/fake/fake_platform.cpp", "support/fake_folder.h", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(includeProblem(c.from, c.included).empty(), c.allowed) << c.from << " -> " << c.included;
}

fs::path sourceTree() {
    const char* source = std::getenv("CLATTERBOX_SOURCE");
    return source ? fs::path(source) : fs::path();
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isSource(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".cpp" || extension == ".h";
}

std::vector<fs::path> productSources(const fs::path& top) {
    std::vector<fs::path> files;
    for (const char* folder : kProductFolders)
        for (const auto& entry : fs::recursive_directory_iterator(top / folder))
            if (entry.is_regular_file() && isSource(entry.path())) files.push_back(entry.path());
    std::ranges::sort(files);
    return files;
}

TEST(Layers, EveryIncludeOfTheProductGoesDownwards) {
    const fs::path top = sourceTree();
    ASSERT_FALSE(top.empty()) << "CLATTERBOX_SOURCE is not set (run the tests through ctest)";
    const std::regex includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
    int includes = 0;
    for (const fs::path& file : productSources(top)) {
        const std::string from = fs::relative(file, top).generic_string();
        std::istringstream lines(readText(file));
        std::string line;
        std::smatch match;
        while (std::getline(lines, line)) {
            if (!std::regex_search(line, match, includeLine)) continue;
            ++includes;
            // A name beside the including file is taken from there, as the compiler does.
            fs::path included = file.parent_path() / match[1].str();
            if (!fs::exists(included)) included = top / match[1].str();
            const std::string problem =
                includeProblem(from, fs::relative(included, top).lexically_normal().generic_string());
            EXPECT_TRUE(problem.empty()) << problem;
        }
    }
    EXPECT_GT(includes, 0) << "no include was read under " << top;
}

// libsndfile is the sound files' own: only audio/ includes it, so that the game and the tool
// read a player's files through audio/ alone, on every system the game is built for.
TEST(Layers, OnlyTheSoundFilesIncludeLibsndfile) {
    const fs::path top = sourceTree();
    ASSERT_FALSE(top.empty()) << "CLATTERBOX_SOURCE is not set (run the tests through ctest)";
    const std::regex sndfileLine(R"(^\s*#\s*include\s*<sndfile\.hh?>)");
    int found = 0;
    for (const fs::path& file : productSources(top)) {
        const std::string from = fs::relative(file, top).generic_string();
        std::istringstream lines(readText(file));
        std::string line;
        while (std::getline(lines, line)) {
            if (!std::regex_search(line, sndfileLine)) continue;
            ++found;
            EXPECT_TRUE(from.starts_with("audio/")) << from << " includes libsndfile";
        }
    }
    EXPECT_GT(found, 0) << "libsndfile is included nowhere under " << top;
}

// Every folder lists its sources by name; a source its CMakeLists.txt does not name would
// silently stay out of the build.
TEST(Layers, EverySourceIsListedInItsFoldersCMakeLists) {
    const fs::path top = sourceTree();
    ASSERT_FALSE(top.empty()) << "CLATTERBOX_SOURCE is not set (run the tests through ctest)";
    for (const fs::path& file : productSources(top)) {
        if (file.extension() != ".cpp") continue;
        fs::path folder = file.parent_path();
        while (!fs::exists(folder / "CMakeLists.txt") && folder != top) folder = folder.parent_path();
        ASSERT_NE(folder, top) << file << " has no CMakeLists.txt in its folder or above it";
        const std::string listed = fs::relative(file, folder).generic_string();
        const std::regex named("(^|[\\s(])" + std::regex_replace(listed, std::regex(R"([.])"), R"(\.)") +
                               "($|[\\s)])");
        EXPECT_TRUE(std::regex_search(readText(folder / "CMakeLists.txt"), named))
            << listed << " is not listed in " << fs::relative(folder / "CMakeLists.txt", top);
    }
}

// ---- test code: a test folder includes its own files and tests/support, never another
// test folder's

// Empty when the test file `from` may include `included` (both paths from tests/), else why not.
std::string testIncludeProblem(const std::string& from, const std::string& included) {
    const std::string fromFolder = from.substr(0, from.find('/'));
    const std::string toFolder = included.substr(0, included.find('/'));
    if (toFolder == fromFolder || toFolder == "support") return {};
    return "tests/" + from + " includes tests/" + included +
           " of another test folder; what test folders share belongs in tests/support";
}

TEST(Layers, TheTestRuleRefusesEveryIncludeOfAnotherTestFolder) {
    struct Case {
        const char* from;
        const char* included;
        bool allowed;
    };
    const Case cases[] = {
        {"game/items_test.cpp", "support/game_fixture.h", true},
        {"e2e/player/earplayer.h", "e2e/harness.h", true},
        {"support/submission_fixture.h", "support/url_query.h", true},
        {"faults/disk_test.cpp", "tool/tool_fixture.h", false},
        {"e2e/sound_device_test.cpp", "real/real_support.h", false},
        {"support/game_fixture.h", "game/fixture.h", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testIncludeProblem(c.from, c.included).empty(), c.allowed) << c.from << " -> " << c.included;
}

TEST(Layers, NoTestFolderIncludesAnothersFiles) {
    const fs::path top = sourceTree();
    ASSERT_FALSE(top.empty()) << "CLATTERBOX_SOURCE is not set (run the tests through ctest)";
    const fs::path tests = top / "tests";
    const std::regex includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
    int includes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tests)) {
        if (!entry.is_regular_file() || !isSource(entry.path())) continue;
        const std::string from = fs::relative(entry.path(), tests).generic_string();
        std::istringstream lines(readText(entry.path()));
        std::string line;
        std::smatch match;
        while (std::getline(lines, line)) {
            if (!std::regex_search(line, match, includeLine)) continue;
            // Beside the including file first, then from tests/, as the compiler looks;
            // anything else is the product's.
            fs::path included = entry.path().parent_path() / match[1].str();
            if (!fs::exists(included)) included = tests / match[1].str();
            if (!fs::exists(included)) continue;
            ++includes;
            const std::string problem =
                testIncludeProblem(from, fs::relative(included, tests).lexically_normal().generic_string());
            EXPECT_TRUE(problem.empty()) << problem;
        }
    }
    EXPECT_GT(includes, 0) << "no include of test code was read under " << tests;
}

}  // namespace
