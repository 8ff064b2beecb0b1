// The joystick mapping file: its fourteen CR LF lines, and what reading accepts and rejects.
#include "joystick/mapfile.h"
#include "support/fake_folder.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using joymap::ReadStatus;

// Puts CR LF after every value, so lines({"1", "2"}) gives "1\r\n2\r\n" and an empty list gives an
// empty string; the parse cases build their files with it.
std::string lines(std::initializer_list<const char*> values) {
    std::string text;
    for (const char* v : values) text += std::string(v) + "\r\n";
    return text;
}

TEST(MapFile, WritesFourteenLinesEndedByCarriageReturnAndLineFeed) {
    // The default mapping writes 15 to 18 first, then 0 to 9, one number per line.
    EXPECT_EQ(joymap::formatMapFile(joymap::defaultMapping()),
              "15\r\n16\r\n17\r\n18\r\n0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n");
    // Every entry is -1 except the last, so the first line shows a negative number keeps its sign
    // and the last four bytes show the fourteenth line is "14" with its CR LF.
    joymap::Mapping none;
    none.fill(-1);
    none[13] = 14;
    const std::string text = joymap::formatMapFile(none);
    EXPECT_EQ(text.substr(0, 4), "-1\r\n");
    EXPECT_EQ(text.substr(text.size() - 4), "14\r\n");
}

TEST(MapFile, ReadsBackWhatItWrites) {
    // A fresh fake folder per test, so no mapping file left by another test is read back.
    const std::string folder = plat::fake::makeFakeTempFolder();
    const std::string path = plat::joinPath(folder, joymap::kFileName);
    // The values mix -1, 0, 14 and numbers out of order, so the round trip proves that order and
    // the "no input" value survive writing and reading.
    joymap::Mapping values = {15, -1, 17, 18, 14, 1, -1, 3, 4, 5, 6, 7, -1, 0};
    ASSERT_TRUE(joymap::writeMapFile(path, values));
    const joymap::ReadResult back = joymap::readMapFile(path);
    EXPECT_EQ(back.status, ReadStatus::Ok);
    EXPECT_EQ(back.values, values);
    EXPECT_EQ(back.count, 14);
}

TEST(MapFile, AMissingFileGivesTheDefaults) {
    // Even when no file exists the values come back as the defaults, so a caller can use them
    // whatever the status.
    const joymap::ReadResult result =
        joymap::readMapFile(plat::joinPath(plat::fake::makeFakeTempFolder(), "joystick.dat"));
    EXPECT_EQ(result.status, ReadStatus::Missing);
    EXPECT_EQ(result.values, joymap::defaultMapping());
}

struct ParseCase {
    const char* what;
    std::string text;
    ReadStatus status;
};

class MapFileParse : public testing::TestWithParam<ParseCase> {};

TEST_P(MapFileParse, ChecksTheNumbersLineByLine) {
    const ParseCase& c = GetParam();
    const joymap::ReadResult result = joymap::parseMapText(c.text);
    EXPECT_EQ(result.status, c.status) << c.what;
    // Ok and Repeated are the only statuses that need no error number or description; every other
    // status must carry both.
    if (c.status != ReadStatus::Ok && c.status != ReadStatus::Repeated) {
        EXPECT_NE(result.errorNumber, 0);
        EXPECT_FALSE(result.description.empty());
    }
}

// The cases accept -1 through 18 and refuse 19 and -2. Fourteen -1 lines are Ok, but any other
// value seen twice is Repeated. A number too big for an int is OutOfRange, not NotANumber.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapFileParse,
    testing::Values(
        ParseCase{"fourteen -1", lines({"-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1",
                                        "-1", "-1", "-1", "-1"}),
                  ReadStatus::Ok},
        ParseCase{"button 15", lines({"15", "16", "17", "18", "14", "1", "2", "3", "4", "5", "6",
                                      "7", "8", "9"}),
                  ReadStatus::Ok},
        ParseCase{"bare line feeds and a missing last line end",
                  "15\n16\n17\n18\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9", ReadStatus::Ok},
        ParseCase{"the last line repeats the first",
                  lines({"15", "16", "17", "18", "0", "1", "2", "3", "4", "5", "6", "7", "8", "15"}),
                  ReadStatus::Repeated},
        ParseCase{"two buttons alike", lines({"-1", "-1", "3", "-1", "3", "-1", "-1", "-1", "-1",
                                              "-1", "-1", "-1", "-1", "-1"}),
                  ReadStatus::Repeated},
        ParseCase{"19 is no input", lines({"15", "16", "17", "18", "19", "1", "2", "3", "4", "5",
                                           "6", "7", "8", "9"}),
                  ReadStatus::OutOfRange},
        ParseCase{"-2 is no input", lines({"-2", "16", "17", "18", "0", "1", "2", "3", "4", "5",
                                           "6", "7", "8", "9"}),
                  ReadStatus::OutOfRange},
        ParseCase{"thirteen lines", lines({"15", "16", "17", "18", "0", "1", "2", "3", "4", "5",
                                           "6", "7", "8"}),
                  ReadStatus::Short},
        ParseCase{"empty", "", ReadStatus::Short},
        ParseCase{"a word", lines({"15", "16", "up", "18", "0", "1", "2", "3", "4", "5", "6", "7",
                                   "8", "9"}),
                  ReadStatus::NotANumber},
        ParseCase{"a huge number", lines({"15", "16", "17", "99999999999", "0", "1", "2", "3", "4",
                                          "5", "6", "7", "8", "9"}),
                  ReadStatus::OutOfRange}));

// The fifth line fails the range check, yet count is 14 and the ninth value after it is still
// stored, so reading goes on past the first failure.
TEST(MapFile, KeepsTheValuesReadWhenACheckFails) {
    const joymap::ReadResult result = joymap::parseMapText(
        lines({"15", "16", "17", "18", "25", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(result.status, ReadStatus::OutOfRange);
    EXPECT_EQ(result.count, 14);
    EXPECT_EQ(result.values[4], 25);
    EXPECT_EQ(result.values[13], 9);
}

}  // namespace
