// The program folder's files as text: the one splitter under each file's rules, and each
// file's parser and formatter, on valid, old and hostile texts.
#include "game/files.h"
#include "game/sequential.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gamefiles::HighScoreTable;
using sequential::SplitRules;

// The settings rules are the defaults: tabs are kept, quotes are plain text, a blank line gives an
// empty value, and CR followed by a comma gives two fields.
const SplitRules kSettings{};
// Profile rules trim spaces and tabs, honour quotes, and count CR just before a comma as one
// break, so "a\r,b" gives only a and b.
const SplitRules kProfile{.blanks = " \t", .quotes = true, .crBeforeCommaIsOne = true};
// Top-ten rules drop blank lines, refuse any field over 32 bytes counted with its blanks, and stop
// after 60 values.
const SplitRules kTopTen{.blanks = " \t", .blankLinesGiveValues = false, .longestField = 32, .mostValues = 60};

// The values joined by "|", or "too long" when the split refused a field.
std::string split(std::string_view text, const SplitRules& rules) {
    const sequential::Split result = sequential::splitValues(text, rules);
    // A refused field hides any values read before it, so the case text can only expect "too
    // long".
    if (result.fieldTooLong) return "too long";
    std::string joined;
    // Values are joined with "|", so an empty value shows as two bars side by side, as in "a||b".
    for (size_t i = 0; i < result.values.size(); ++i) joined += (i ? "|" : "") + result.values[i];
    return joined;
}

struct SplitCase {
    const char* name;
    std::string text;
    const SplitRules* rules;
    std::string expected;
};

TEST(SequentialSplit, EachFileKeepsItsOwnRules) {
    const SplitCase cases[] = {
        {"commas and every line end", "a,b\r\nc\nd\re", &kSettings, "a|b|c|d|e"},
        {"spaces around a value", "  a  , b \r\n", &kSettings, "a|b"},
        {"settings keep tabs", "\ta\t,b", &kSettings, "\ta\t|b"},
        {"profile drops tabs", "\ta\t,b", &kProfile, "a|b"},
        {"empty field", "a,,b", &kSettings, "a||b"},
        {"settings: a blank line is a value", "a\r\n\r\nb", &kSettings, "a||b"},
        {"top ten: a blank line is none", "a\r\n \t\r\n\nb", &kTopTen, "a|b"},
        {"top ten: a comma's empty field stays", "a,\r\nb", &kTopTen, "a||b"},
        {"a comma at the end", "a,", &kSettings, "a|"},
        {"the last line end", "a\r\n", &kSettings, "a"},
        {"settings: CR then comma", "a\r,b", &kSettings, "a||b"},
        {"profile: CR then comma", "a\r,b", &kProfile, "a|b"},
        {"quotes keep commas", "  \"Ann, the Great\" , x", &kProfile, "Ann, the Great|x"},
        {"after the closing quote", "\"a\" junk,b", &kProfile, "a|b"},
        {"an unclosed quote", "\"a\r\nb", &kProfile, "a\r\nb"},
        {"settings take quotes as text", "\"a\"", &kSettings, "\"a\""},
        {"binary bytes", std::string("a\0b,\xff", 5), &kSettings, std::string("a\0b|\xff", 5)},
        {"a field of 32", std::string(30, ' ') + "12", &kTopTen, "12"},
        {"a field of 33", std::string(31, ' ') + "12", &kTopTen, "too long"},
        {"a blank line of 33", std::string(33, ' ') + "\r\n1", &kTopTen, "too long"},
    };
    // The cases show that a closing line end adds no empty value, while a closing comma does: "a,"
    // gives "a|" but "a\r\n" gives "a".
    for (const SplitCase& c : cases) EXPECT_EQ(split(c.text, *c.rules), c.expected) << c.name;
}

TEST(SequentialSplit, ReadsNoFurtherThanItsValues) {
    // With mostValues 2, splitting stops after b, so c is never read.
    EXPECT_EQ(split("a,b,c", {.mostValues = 2}), "a|b");
    // The split stops after "a", so the 100-byte field beyond it is never measured against the
    // 32-byte limit and is never refused.
    EXPECT_EQ(split("a," + std::string(100, 'x'), {.longestField = 32, .mostValues = 1}), "a");
}

TEST(SequentialValues, BooleansAndNumbers) {
    // Only the exact strings "#TRUE#" and "#FALSE#" are read; anything else gives an empty
    // optional, which EXPECT_FALSE checks.
    EXPECT_EQ(sequential::parseBoolean("#TRUE#"), true);
    EXPECT_EQ(sequential::parseBoolean("#FALSE#"), false);
    for (const char* refused : {"#true#", "TRUE", "", "#TRUE# "}) EXPECT_FALSE(sequential::parseBoolean(refused)) << refused;

    // Strict numbers take the full 32-bit range and leading zeros, but refuse a plus sign, spaces,
    // exponents, hex and anything out of range.
    EXPECT_EQ(sequential::parseNumber("-2147483648"), INT32_MIN);
    EXPECT_EQ(sequential::parseNumber("007"), 7);
    for (const char* refused : {"", "+5", " 5", "5 ", "2147483648", "1e3", "0x10", "99999999999999999999"})
        EXPECT_FALSE(sequential::parseNumber(refused)) << refused;

    // The top ten's reading of a number has always allowed a "+" and leading white space.
    EXPECT_EQ(sequential::parseNumberLeniently("+5"), 5);
    // A vertical tab counts as leading white space for the lenient reading; trailing text, an
    // inner space, an embedded zero byte and values outside 32 bits are still refused.
    EXPECT_EQ(sequential::parseNumberLeniently("\v5"), 5);
    const std::string refusedLeniently[] = {"", "5x", "2147483648", "-2147483649", "1 2", std::string("5\0", 2)};
    for (const std::string& refused : refusedLeniently) EXPECT_FALSE(sequential::parseNumberLeniently(refused)) << refused;
}

// ---------------------------------------------------------------- options.dat

struct OptionsCase {
    const char* name;
    std::string text;
    std::optional<gamefiles::Options> expected;   // nothing: refused
};

TEST(OptionsFile, ParsesOrRefuses) {
    const gamefiles::Options defaults;
    // Fields are in file order, as the defaults case shows: five booleans, then the music volume.
    const gamefiles::Options changed{false, true, true, true, false, -700};
    // A volume below range is clamped to -3000 and one above it to 0. A blank line inserts an
    // empty value, so the second boolean fails. A number beyond 32 bits or one with a plus is
    // refused outright, and text after the sixth value is ignored.
    const OptionsCase cases[] = {
        {"the defaults", "#TRUE#\r\n#FALSE#\r\n#FALSE#\r\n#FALSE#\r\n#TRUE#\r\n0\r\n", defaults},
        {"one line of commas", " #FALSE# ,#TRUE#,#TRUE#,#TRUE#,#FALSE#, -700", changed},
        {"lone line ends, junk after six", "#FALSE#\n#TRUE#\r#TRUE#\n#TRUE#\n#FALSE#\n-700\nrest", changed},
        {"a volume too low", "#TRUE#,#FALSE#,#FALSE#,#FALSE#,#TRUE#,-99999",
         gamefiles::Options{true, false, false, false, true, -3000}},
        {"a volume too high", "#TRUE#,#FALSE#,#FALSE#,#FALSE#,#TRUE#,5", defaults},
        {"five values", "#TRUE#,#FALSE#,#FALSE#,#FALSE#,#TRUE#", std::nullopt},
        {"empty", "", std::nullopt},
        {"lower case", "#true#,#FALSE#,#FALSE#,#FALSE#,#TRUE#,0", std::nullopt},
        {"a blank line among them", "#TRUE#\r\n\r\n#FALSE#,#FALSE#,#FALSE#,#TRUE#,0", std::nullopt},
        {"a huge volume", "#TRUE#,#FALSE#,#FALSE#,#FALSE#,#TRUE#,99999999999", std::nullopt},
        {"a volume with a plus", "#TRUE#,#FALSE#,#FALSE#,#FALSE#,#TRUE#,+5", std::nullopt},
        {"an overlong line", std::string(200000, '#'), std::nullopt},
        {"binary bytes", std::string("#TRUE#\0,#FALSE#,#FALSE#,#FALSE#,#TRUE#,0", 40), std::nullopt},
    };
    for (const OptionsCase& c : cases) {
        const gamefiles::Parsed<gamefiles::Options> parsed = gamefiles::parseOptionsText(c.text);
        EXPECT_EQ(parsed.value, c.expected) << c.name;
        // Each refusal must carry a non-empty error, and each success must carry none.
        EXPECT_EQ(parsed.error.empty(), parsed.value.has_value()) << c.name << ": a refusal says why";
    }
}

TEST(OptionsFile, WritesSixLinesThatReadBack) {
    EXPECT_EQ(gamefiles::formatOptionsFile({}), "#TRUE#\r\n#FALSE#\r\n#FALSE#\r\n#FALSE#\r\n#TRUE#\r\n0\r\n");
    const gamefiles::Options changed{false, true, false, true, false, -100};
    // Formatting and then parsing must give back the same options.
    EXPECT_EQ(gamefiles::parseOptionsText(gamefiles::formatOptionsFile(changed)).value, changed);
}

// ---------------------------------------------------------------- speaker setting.dat

TEST(SpeakerFile, OnlyAnExactLowerCaseNReverses) {
    // The text reverses only when its first value, after trimming spaces, is exactly "n". Tabs are
    // kept, quotes are text, and a leading line end makes the first value empty, so "\tn", "\"n\""
    // and "\r\nn" do not reverse.
    for (const char* reversed : {"n", "n\r\n", " n ,y", "n,"}) EXPECT_TRUE(gamefiles::parseSpeakerText(reversed)) << reversed;
    for (const char* kept : {"", "y\r\n", "N", "no", "\tn", "\r\nn", "\"n\""})
        EXPECT_FALSE(gamefiles::parseSpeakerText(kept)) << kept;
    EXPECT_EQ(gamefiles::formatSpeakerFile(true), "y\r\n");
    EXPECT_EQ(gamefiles::formatSpeakerFile(false), "n\r\n");
}

// ---------------------------------------------------------------- highscor.dat

// Sixty lines, value k (from 1) being k, or the given text in place of value `at`.
std::string sixtyLines(int at = 0, const std::string& instead = "") {
    std::string text;
    // With at = 0 no line is replaced, because k starts at 1.
    for (int k = 1; k <= 60; ++k) text += (k == at ? instead : std::to_string(k)) + "\r\n";
    return text;
}

TEST(HighScoreFile, BothLayoutsAndOddSpacingReadAlike) {
    HighScoreTable counted{};
    int k = 0;
    for (int d = 1; d <= 3; ++d)
        for (int position = 1; position <= 10; ++position)
            for (int field = 1; field <= 2; ++field) counted[position][field][d] = ++k;
    std::string pairs, spaced;
    for (int place = 0; place < 30; ++place) {
        pairs += std::to_string(2 * place + 1) + "," + std::to_string(2 * place + 2) + "\r\n";
        // The spaced layout mixes tabs, a plus sign and blank lines, which the top-ten rules drop
        // and the lenient number reading accepts.
        spaced += "\t " + std::to_string(2 * place + 1) + " ,\t+" + std::to_string(2 * place + 2) + "\n\r\n \n";
    }
    EXPECT_EQ(gamefiles::parseHighScoreText(sixtyLines()).value, counted);
    EXPECT_EQ(gamefiles::parseHighScoreText(pairs).value, counted);
    EXPECT_EQ(gamefiles::parseHighScoreText(spaced).value, counted);
    // Formatting writes one value per CRLF line, the layout sixtyLines produces.
    EXPECT_EQ(gamefiles::formatHighScoreFile(counted), sixtyLines());
    EXPECT_EQ(gamefiles::parseHighScoreText(gamefiles::formatEmptyHighScoreFile()).value, HighScoreTable{});
    // The empty file is thirty lines of "0,0\r\n", which is 150 bytes.
    EXPECT_EQ(gamefiles::formatEmptyHighScoreFile().size(), 30 * std::string("0,0\r\n").size());
}

TEST(HighScoreFile, ADamagedOrShortFileIsRefusedAndTheRestIsNeverRead) {
    struct Case {
        const char* name;
        std::string text;
        bool read;
    };
    const Case cases[] = {
        {"fifty-nine values", sixtyLines().substr(0, sixtyLines().rfind("60")), false},
        {"empty", "", false},
        {"a word", sixtyLines(7, "seven"), false},
        {"a number too large", sixtyLines(7, "2147483648"), false},
        {"a huge number", sixtyLines(7, std::string(32, '9')), false},
        {"the smallest number", sixtyLines(7, "-2147483648"), true},
        {"an empty field", sixtyLines(7, "7,"), false},
        {"a field too long", sixtyLines(7, std::string(32, ' ') + "7"), false},
        {"an overlong line", sixtyLines(7, std::string(1000000, '7')), false},
        {"a zero byte", sixtyLines(7, std::string("7\0", 2)), false},
        {"binary bytes", sixtyLines(7, "\x01\xfe"), false},
        {"a tab between two numbers", sixtyLines(7, "7\t8"), false},
        {"anything after the sixtieth", sixtyLines() + std::string(100, 'x') + ",junk\r\n", true},
    };
    for (const Case& c : cases) {
        const gamefiles::Parsed<HighScoreTable> parsed = gamefiles::parseHighScoreText(c.text);
        EXPECT_EQ(parsed.value.has_value(), c.read) << c.name;
        EXPECT_EQ(parsed.error.empty(), c.read) << c.name << ": a refusal says why";
    }
}

// ---------------------------------------------------------------- config.dat

TEST(ProfileFile, ThreeValuesQuotedOrNot) {
    struct Case {
        // The profile takes the first three values; missing ones come back empty, and extra ones,
        // such as y and z in the binary case, are dropped.
        std::string text, name, email, country;
    };
    const Case cases[] = {
        {"  \"Ann, the Great\" , ann@example.org\r\n\"Norway\"\r\n", "Ann, the Great", "ann@example.org", "Norway"},
        {"\"Bo\"\r\n\"\"\r\n\"\"\r\n", "Bo", "", ""},
        {"Cy\t,\tcy@example.org", "Cy", "cy@example.org", ""},
        {"Di\r,di@example.org\r,Chile", "Di", "di@example.org", "Chile"},
        {"", "", "", ""},
        {"\"unclosed, to the end\r\n", "unclosed, to the end\r\n", "", ""},
        {std::string("E\0d,\xff,x,y,z", 11), std::string("E\0d", 3), "\xff", "x"},
    };
    for (const Case& c : cases) {
        const gamefiles::Profile profile = gamefiles::parseProfileText(c.text);
        EXPECT_EQ(profile.name, c.name) << c.text;
        EXPECT_EQ(profile.email, c.email) << c.text;
        EXPECT_EQ(profile.country, c.country) << c.text;
    }
}

// ---------------------------------------------------------------- stats.txt

TEST(StatsFile, NewReportOnTopOfFortyNineOlderWithoutThePlaceholder) {
    const std::string report = "***new\r\n\r\n";
    EXPECT_EQ(gamefiles::formatStatsFile(report, ""), report);
    // The placeholder line on its own counts as no older reports, so only the new report is
    // written.
    EXPECT_EQ(gamefiles::formatStatsFile(report, "No Statistics Available\r\n"), report);
    // Older text is appended after the new report, with each lone LF turned into CRLF.
    EXPECT_EQ(gamefiles::formatStatsFile(report, "***old\nline\r\n"), report + "***old\r\nline\r\n");

    std::string older;
    for (int n = 1; n <= 50; ++n) older += "***" + std::to_string(n) + "\r\ntext\r\n";
    // Of fifty older reports only the first 49 are kept, and the text is cut just before the
    // "***50" header.
    const std::string kept = older.substr(0, older.find("***50"));
    EXPECT_EQ(gamefiles::formatStatsFile(report, older), report + kept);
}

TEST(StatsFile, OlderReportsCopiedInPiecesOfAnySizeComeOutAlike) {
    const struct {
        std::string older;
        std::string kept;
    } cases[] = {
        {"***a\r\nline\r\n", "***a\r\nline\r\n"},
        {"***a\nlone LF\nno end", "***a\r\nlone LF\r\nno end\r\n"},
        {"***a\r\n\r\n\r\n", "***a\r\n\r\n\r\n"},
        {"x\r\r\ny\rz\r", "x\r\r\ny\rz\r\n"},
        {"No Statistics Available\r\nNo Statistics Available, not\r\n",
         "No Statistics Available, not\r\n"},
        {"No Statistics Available", ""},
        {"*" + std::string(300, 'x') + "\r\n**" + std::string(300, '\r') + "\n",
         "*" + std::string(300, 'x') + "\r\n**" + std::string(299, '\r') + "\r\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(gamefiles::formatStatsFile("", c.older), c.kept) << c.older;
        // Streaming in pieces must match formatting the whole text at once. "No Statistics
        // Available" is 23 characters, 25 with CRLF, so pieces of 24 to 26 bytes split close to
        // its end.
        for (const size_t pieceBytes : {size_t{1}, size_t{2}, size_t{7}, size_t{24}, size_t{25}, size_t{26}}) {
            std::string copied;
            gamefiles::OlderReportsCopy copy;
            const gamefiles::OlderReportsCopy::Put append = [&](std::string_view bytes) {
                copied += bytes;
                return true;
            };
            for (size_t at = 0; at < c.older.size(); at += pieceBytes)
                ASSERT_TRUE(copy.take(std::string_view(c.older).substr(at, pieceBytes), append));
            ASSERT_TRUE(copy.finish(append));
            EXPECT_EQ(copied, c.kept) << c.older << " in pieces of " << pieceBytes;
        }
    }

    // Copying ends at the 50th report: what follows it is never asked for.
    std::string older;
    for (int n = 1; n <= 50; ++n) older += "***" + std::to_string(n) + "\r\ntext\r\n";
    gamefiles::OlderReportsCopy copy;
    std::string copied;
    const gamefiles::OlderReportsCopy::Put append = [&](std::string_view bytes) {
        copied += bytes;
        return true;
    };
    ASSERT_TRUE(copy.take(older, append));
    // Taking the whole text at once must stop at the 50th header: done() turns true, and nothing
    // from "***50" on is passed to the put.
    EXPECT_TRUE(copy.done());
    EXPECT_EQ(copied, older.substr(0, older.find("***50")));
}

}  // namespace
