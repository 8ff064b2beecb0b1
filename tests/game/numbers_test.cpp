// Numbers as the word recordings that say them, without a game.
#include "game/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// Calls numberWords with its second argument false, the whole-word reading; streaming the value
// puts the failing number into the message.
void expectWords(int32_t value, const Words& expected) {
    EXPECT_EQ(spoken::numberWords(value, false), expected) << value;
}

// Same, with the second argument true for the digit-by-digit reading.
void expectDigits(int32_t value, const Words& expected) {
    EXPECT_EQ(spoken::numberWords(value, true), expected) << value << " digit by digit";
}

// Each word is the name of a recording. Teens and round tens are one word each, so 45 is "40","5".
// A hundreds or thousands group that is all zeros says nothing, as 1005 shows, and no "and" is
// ever inserted.
TEST(NumberWords, InWordsWithoutAndNorGroupsOfZeros) {
    expectWords(0, {"0"});
    expectWords(7, {"7"});
    expectWords(10, {"10"});
    expectWords(13, {"13"});
    expectWords(19, {"19"});
    expectWords(20, {"20"});
    expectWords(40, {"40"});
    expectWords(45, {"40", "5"});
    expectWords(100, {"1", "hundred"});
    expectWords(101, {"1", "hundred", "1"});
    expectWords(105, {"1", "hundred", "5"});
    expectWords(110, {"1", "hundred", "10"});
    expectWords(999, {"9", "hundred", "90", "9"});
    expectWords(1000, {"1", "thousand"});
    expectWords(1005, {"1", "thousand", "5"});
    expectWords(1019, {"1", "thousand", "19"});
    expectWords(10010, {"10", "thousand", "10"});
    // 25500 splits into the group 25, spoken "20","5", then "thousand", then 500 as "5","hundred"
    // with its zero tens and units silent.
    expectWords(25500, {"20", "5", "thousand", "5", "hundred"});
    expectWords(100000, {"1", "hundred", "thousand"});
    expectWords(200017, {"2", "hundred", "thousand", "17"});
    expectWords(1000000, {"1", "million"});
    expectWords(1001001, {"1", "million", "1", "thousand", "1"});
    expectWords(1050000, {"1", "million", "50", "thousand"});
    expectWords(10000000, {"10", "million"});
    expectWords(12000300, {"12", "million", "3", "hundred"});
    // 99999999 is the largest value spoken in words; the next test shows one more digit gives
    // nothing at all.
    expectWords(99999999, {"90", "9", "million", "9", "hundred", "90", "9", "thousand", "9", "hundred", "90", "9"});
}

TEST(NumberWords, NineDigitsOrMoreSayNothingAndASignIsNotSpoken) {
    expectWords(100000000, {});
    expectWords(std::numeric_limits<int32_t>::max(), {});
    // The minimum has no positive counterpart in int32_t, yet here it simply yields an empty list,
    // like any nine-digit magnitude.
    expectWords(std::numeric_limits<int32_t>::min(), {});
    expectWords(-45, {"40", "5"});
    expectWords(-1050000, {"1", "million", "50", "thousand"});
}

TEST(NumberWords, DigitByDigitSaysEveryDigitZerosIncludedAtAnyLength) {
    expectDigits(0, {"0"});
    expectDigits(7, {"7"});
    expectDigits(405, {"4", "0", "5"});
    expectDigits(-405, {"4", "0", "5"});
    expectDigits(100000000, {"1", "0", "0", "0", "0", "0", "0", "0", "0"});
    // Digit mode still reads the minimum as the ten digits of 2147483648, so its magnitude is
    // taken without overflow, and this mode has no length limit.
    expectDigits(std::numeric_limits<int32_t>::min(), {"2", "1", "4", "7", "4", "8", "3", "6", "4", "8"});
}

}  // namespace
