// The recordings: every row of recordings.tsv has a playable WAV in the program folder,
// loops join without a click, and every sound name the code plays has a row.
#include "audio/wavefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

struct Row {
    std::string name, kind, space, source;
};

std::string envFolder(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? value : "";
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

// Reads the table; a malformed line is a failure of the test that reads it.
std::vector<Row> readTable() {
    const std::string source = envFolder("CLATTERBOX_SOURCE");
    if (source.empty()) {
        ADD_FAILURE() << "CLATTERBOX_SOURCE is not set (run the tests through ctest)";
        return {};
    }
    std::ifstream in(fs::path(source) / "recordings" / "recordings.tsv");
    std::string line;
    const auto nextLine = [&] {
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    if (!nextLine() || line != "name\tkind\tspace\tsource") {
        ADD_FAILURE() << "recordings.tsv is missing or its header is not name, kind, space, source";
        return {};
    }
    std::vector<Row> rows;
    std::set<std::string> names;
    int number = 1;
    while (nextLine()) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const auto fields = splitTabs(line);
        if (fields.size() != 4) {
            ADD_FAILURE() << "recordings.tsv line " << number << " has " << fields.size() << " columns";
            continue;
        }
        Row row{fields[0], fields[1], fields[2], fields[3]};
        EXPECT_TRUE(row.kind == "speech" || row.kind == "effect" || row.kind == "music")
            << row.name << ": kind " << row.kind;
        EXPECT_TRUE(row.space == "2d" || row.space == "3d") << row.name << ": space " << row.space;
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " is listed twice";
        rows.push_back(row);
    }
    return rows;
}

std::vector<int16_t> samplesOf(const plat::WaveData& wave) {
    std::vector<int16_t> samples(wave.bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(wave.bytes[2 * i] | (wave.bytes[2 * i + 1] << 8));
    return samples;
}

struct LoadedRow {
    Row row;
    plat::WaveData wave;
};

// Every row's file, read with the game's own wave reader.
std::vector<LoadedRow> loadAll() {
    const std::string bin = envFolder("CLATTERBOX_BIN");
    if (bin.empty()) {
        ADD_FAILURE() << "CLATTERBOX_BIN is not set (run the tests through ctest)";
        return {};
    }
    std::vector<LoadedRow> loaded;
    for (const Row& row : readTable()) {
        LoadedRow item{row, {}};
        WaveError why = WaveError::None;
        if (!readWaveFile(bin, row.name + ".wav", true, item.wave, &why)) {
            ADD_FAILURE() << row.name << ".wav: " << waveErrorText(why);
            continue;
        }
        loaded.push_back(std::move(item));
    }
    return loaded;
}

bool isLooped(const Row& row) {
    if (row.kind == "music") return true;
    const auto bar = row.source.find(" | ");
    if (bar == std::string::npos) return false;
    static const std::regex loopOption(R"((^|\s)loop(=|\s|$))");
    return std::regex_search(row.source.substr(0, bar), loopOption);
}

TEST(Recordings, EveryRowIsANonSilentMonoPcmWaveCentredOnZero) {
    const auto loaded = loadAll();
    ASSERT_FALSE(loaded.empty());
    for (const auto& [row, wave] : loaded) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wave.format.formatTag, 1) << "not PCM";
        EXPECT_EQ(wave.format.channels, 1) << (row.space == "3d" ? "a positional sound must be mono" : "not mono");
        EXPECT_EQ(wave.format.bitsPerSample, 16);
        EXPECT_EQ(wave.format.blockAlign, 2);
        EXPECT_TRUE(wave.format.samplesPerSec == 22050 || wave.format.samplesPerSec == 44100)
            << wave.format.samplesPerSec << " Hz";
        EXPECT_EQ(wave.format.avgBytesPerSec, wave.format.samplesPerSec * 2);
        const auto samples = samplesOf(wave);
        ASSERT_FALSE(samples.empty()) << "no samples";
        int peak = 0;
        double sum = 0;
        for (int16_t s : samples) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            sum += s;
        }
        EXPECT_GT(peak, 32767 / 10) << "silent or nearly so";
        // A sound pushed to one side of zero clicks when it starts and stops.
        EXPECT_LT(std::abs(sum / samples.size()), peak / 10.0) << "offset from zero";
    }
}

// The game plays these at frequencies measured from a base rate (coins from 44100 Hz,
// pieces from 44100 Hz, bombs, items and the timed loops from about 22050 Hz, the
// joystick tool's tone around 22050 Hz), so each file must be recorded at that rate
// or it would sound an octave off.
TEST(Recordings, SoundsPlayedAtASetFrequencyHaveTheirBaseRate) {
    const std::map<std::string, uint32_t> expected = {
        {"coin", 44100},        {"piece1", 44100},       {"piece2", 44100},     {"piece3", 44100},
        {"piece4", 44100},      {"piece5", 44100},       {"tick", 22050},       {"goodItem", 22050},
        {"badItem", 22050},     {"walkSpeedup", 22050},  {"walkInvisible", 22050},
        {"speedupEnemy", 22050}, {"hazardLoop", 22050},  {"fusion", 22050},     {"tone1", 22050},
    };
    std::set<std::string> seen;
    for (const auto& [row, wave] : loadAll()) {
        const auto rate = expected.find(row.name);
        if (rate == expected.end()) continue;
        seen.insert(row.name);
        EXPECT_EQ(wave.format.samplesPerSec, rate->second) << row.name;
    }
    EXPECT_EQ(seen.size(), expected.size());
}

// A loop clicks where its last sample jumps to its first. The jump may be no bigger
// than the sound's own steps around the join (or both ends must be near silence).
TEST(Recordings, LoopsJoinWithoutAClick) {
    int loops = 0;
    for (const auto& [row, wave] : loadAll()) {
        if (!isLooped(row)) continue;
        ++loops;
        const auto s = samplesOf(wave);
        ASSERT_GT(s.size(), 64u) << row.name;
        const int first = s.front(), last = s.back();
        const int nearZero = 32767 * 3 / 100;
        if (std::abs(first) <= nearZero && std::abs(last) <= nearZero) continue;
        int localStep = 0;
        for (size_t i = 0; i < 32; ++i) {
            localStep = std::max(localStep, std::abs(s[i + 1] - s[i]));
            localStep = std::max(localStep, std::abs(s[s.size() - 1 - i] - s[s.size() - 2 - i]));
        }
        EXPECT_LE(std::abs(last - first), localStep * 3 / 2 + 32767 / 100)
            << row.name << " jumps from " << last << " to " << first << " where it loops";
    }
    EXPECT_GT(loops, 0);
}

// --- the sound names used in the code ---

// The calls whose first argument names a sound.
const std::regex& soundCall() {
    static const std::regex call(
        R"re(\b(loadSound|loadSlot|playSound|playAndWait|playBreakable|queueSpeech|playOnce|playCue|loadTone)\s*\(\s*"((?:[^"\\]|\\.)*)"\s*[,)])re");
    return call;
}

struct Use {
    std::string name, where;
};

// The sound names in one source text: literals passed first to the sound calls, and
// every literal of an initializer marked with a "// sound names" line comment, up to
// its closing "};". Comment lines are ignored.
std::vector<Use> soundNamesIn(const std::string& text, const std::string& file) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    std::vector<Use> uses;
    static const std::regex literal(R"x("((?:[^"\\]|\\.)*)")x");
    static const std::regex commentLine(R"(^\s*//)");
    std::string code;
    std::vector<size_t> lineStarts;
    for (size_t i = 0; i < lines.size(); ++i) {
        lineStarts.push_back(code.size());
        code += (std::regex_search(lines[i], commentLine) ? std::string() : lines[i]) + "\n";
        const auto marker = lines[i].find("// sound names");
        if (marker == std::string::npos) continue;
        for (size_t j = i; j < lines.size(); ++j) {
            const std::string part = j == i ? lines[j].substr(0, marker) : lines[j];
            for (std::sregex_iterator it(part.begin(), part.end(), literal), end; it != end; ++it)
                uses.push_back({(*it)[1], file + ":" + std::to_string(j + 1)});
            if (j > i && lines[j].find("};") != std::string::npos) break;
        }
    }
    for (std::sregex_iterator it(code.begin(), code.end(), soundCall()), end; it != end; ++it) {
        const size_t at = static_cast<size_t>(it->position(0));
        const size_t line = std::upper_bound(lineStarts.begin(), lineStarts.end(), at) - lineStarts.begin();
        uses.push_back({(*it)[2], file + ":" + std::to_string(line)});
    }
    return uses;
}

TEST(RecordingNames, TheScannerFindsCallsAndMarkedTables) {
    const std::string text =
        "void f() {\n"
        "    playSound(\"menuItem\");\n"
        "    loadSound(\"robotStep\", slot, true);\n"
        "    queueSpeech(\n"
        "        \"onNextLine\");\n"
        "    playBreakable(\"timeBonus\" + std::to_string(tier), 0);\n"  // built at run time: not a name
        "    playOnce(objSmashSound);\n"
        "    // playSound(\"commentedOut\");\n"
        "}\n"
        "// sound names\n"
        "const char* kItems[] = {\n"
        "    \"first\", \"second\",\n"
        "};\n"
        "const char* kText = \"not a sound\";\n"
        "// sound names\n"
        "constexpr const char* kOneLine[] = {nullptr, \"third\"};\n";
    std::vector<std::string> found;
    for (const Use& use : soundNamesIn(text, "f.cpp")) found.push_back(use.name);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"first", "menuItem", "onNextLine", "robotStep", "second", "third"}));
}

TEST(RecordingNames, EverySoundNameInTheCodeHasARow) {
    std::set<std::string> rows;
    for (const Row& row : readTable()) rows.insert(row.name);
    ASSERT_FALSE(rows.empty());

    const fs::path source = envFolder("CLATTERBOX_SOURCE");
    size_t scanned = 0;
    for (const char* folder : {"game", "audio", "scoreboard", "joystick"}) {
        if (!fs::exists(source / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(source / folder)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const auto relative = fs::relative(entry.path(), source).string();
            for (const Use& use : soundNamesIn(text.str(), relative)) {
                ++scanned;
                EXPECT_TRUE(rows.count(use.name)) << use.where << ": \"" << use.name
                                                  << "\" has no row in recordings/recordings.tsv";
            }
        }
    }
    EXPECT_GT(scanned, 0u) << "no sound names found in the code";
}

// Names the code builds at run time (numbers, tiers, cues, pieces) or plays outside
// the game's sound calls (music, the fatal sound, the joystick tool's tones).
TEST(RecordingNames, NamesBuiltAtRunTimeHaveRows) {
    std::set<std::string> rows;
    for (const Row& row : readTable()) rows.insert(row.name);
    std::vector<std::string> expected;
    for (int n = 0; n <= 19; ++n) expected.push_back(std::to_string(n));
    for (int n = 20; n <= 90; n += 10) expected.push_back(std::to_string(n));
    for (int n = 1; n <= 4; ++n) {
        expected.push_back("timeBonus" + std::to_string(n));
        expected.push_back("approach" + std::to_string(n));
    }
    for (int n = 1; n <= 5; ++n) expected.push_back("piece" + std::to_string(n));
    for (int n = 1; n <= 3; ++n) expected.push_back("dif" + std::to_string(n));
    for (const char* name : {"hundred", "thousand", "million", "clatterbox", "menuBackground", "backgroundPause",
                             "backgroundBonus", "gameIntro", "gameOver", "sayFatal", "tone1", "tone2"})
        expected.push_back(name);
    for (const auto& name : expected) EXPECT_TRUE(rows.count(name)) << "\"" << name << "\" has no row";
}

}  // namespace
