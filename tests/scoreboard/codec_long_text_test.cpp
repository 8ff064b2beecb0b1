// The keyed encoding under the longest values a tampered settings file can hold.
#include "scoreboard/scorecodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// A key of a million characters and the largest addend give every number 15 digits; some
// eighteen thousand of them sum past what 64 bits hold. A total written as that sum
// wrapped around must not make the text decode.
TEST(ScoreCodecLongText, ASumPastAnyReadableTotalDecodesToNothing) {
    const std::string key(999'999, '9');
    const int64_t addend = 999'999'999;
    const uint64_t weight = key.size() * (uint64_t{'9'} + addend);
    const uint64_t n = weight + 'A';
    const uint64_t count = UINT64_MAX / n + 1;   // the first count whose sum passes 64 bits

    std::string text;
    const std::string number = "." + std::to_string(n);
    text.reserve(count * number.size() + 24);
    for (uint64_t i = 0; i < count; ++i) text += number;
    const uint64_t wrapped = count * n;   // unsigned: the sum modulo 2^64
    ASSERT_LT(wrapped, uint64_t{1'000'000'000'000'000'000});
    text += ".-" + std::to_string(wrapped);

    const std::string decoded = score::decodeText(text, key, addend);
    EXPECT_TRUE(decoded.empty()) << "decoded " << decoded.size() << " characters";
}
