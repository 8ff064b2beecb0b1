// The shared text rules: keyed encoding and its tamper checks, word filter, URL
// encoding and the top-list reply as both parsers read it.
#include "scoreboard/scorecodec.h"

#include <gtest/gtest.h>

using namespace score;

namespace {
// One addend shared by the tests below, except the last, which picks its own.
constexpr int64_t kAddend = 37;
}

TEST(ScoreCodec, EncodingRoundTripsAndHasTheDottedForm) {
    // Key "12": weight (49 + 37) + (50 + 37) = 173; "A" is 65 + 173 = 238.
    EXPECT_EQ(encodeText("A", "12", kAddend), ".238.-238");
    // "B" is 66 + 173 = 239, and the total 238 + 239 = 477 comes last, after a minus sign.
    EXPECT_EQ(encodeText("AB", "12", kAddend), ".238.239.-477");
    // The round trip covers bytes above 127 and a control byte; each byte is encoded by its
    // unsigned value.
    for (const std::string& text : std::vector<std::string>{"123458", "0", "Zz 9~", "\xC3\xA9\x01\xFF"}) {
        const std::string encoded = encodeText(text, "517300", kAddend);
        EXPECT_EQ(decodeText(encoded, "517300", kAddend), text) << encoded;
    }
}

TEST(ScoreCodec, TamperedOrWronglyKeyedTextDecodesToNothing) {
    // Key "600000" weighs (54+37) + 5×(48+37) = 516, so the first character, "1", is encoded as
    // 565.
    const std::string good = encodeText("123458", "600000", kAddend);
    ASSERT_EQ(decodeText(good, "600000", kAddend), "123458");

    std::string digitChanged = good;
    // Index 3 is the second digit of ".565". Making it 566 leaves the total 1 short of the sum.
    digitChanged[3] = digitChanged[3] == '9' ? '8' : digitChanged[3] + 1;
    std::string totalChanged = good;
    totalChanged.back() = totalChanged.back() == '9' ? '8' : totalChanged.back() + 1;

    const struct {
        const char* what;
        std::string text;
        std::string key;
    } cases[] = {
        {"a digit of one number", digitChanged, "600000"},
        {"the total", totalChanged, "600000"},
        {"a number that is not digits", ".12x.-12", ""},
        {"a code below 1", ".37.-37", "0"},          // weight of "0" is 85: 37 - 85 < 1
        {"a code above 255", ".400.-400", "0"},
        {"an empty number", "..-0", ""},
        {"a huge number", ".99999999999999999999.-1", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeText(c.text, c.key, kAddend), "") << c.what;
    // Another key passes the total but reads every character shifted.
    EXPECT_EQ(decodeText(good, "600001", kAddend), "012347");
}

TEST(ScoreCodec, ReadTotalTakesTheNumberAfterTheLastMinus) {
    EXPECT_EQ(readTotal(".238.239.-477"), 477);
    EXPECT_EQ(readTotal("no minus"), 0);
    EXPECT_EQ(readTotal("-"), 0);
    EXPECT_EQ(readTotal("12-"), 0);             // the search starts at the second-to-last character
    // The search takes the last minus, not the first.
    EXPECT_EQ(readTotal("a-1-25"), 25);
    int scans = 0;
    // The overload runs the callback during the scan, at least once for this input.
    readTotal(".1.-1", [&] { ++scans; });
    EXPECT_GT(scans, 0);
}

TEST(ScoreCodec, WordFilterIsCaseSensitiveAndReplacesEveryOccurrence) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"bullshit", "bull****"},
        {"shitshit", "********"},
        {"Shit", "Shit"},
        {"my ass hole and asshole", "my **** and ****"},
        {"fuck bitch bastard", "**** **** ****"},
        {"Anna", "Anna"},
    };
    // Each match becomes exactly four stars whatever its length: a seven-letter word gives "****",
    // a word written twice gives eight stars, and a two-word form becomes one group. Capitalised
    // words are left alone.
    for (const auto& c : cases) EXPECT_EQ(filterWords(c.in), c.out) << c.in;
}

TEST(ScoreCodec, UrlEncodingKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(urlEncode("Az09-._~"), "Az09-._~");
    // Everything but letters, digits and "-._~" becomes a percent sign and two uppercase hex
    // digits, one per byte.
    EXPECT_EQ(urlEncode("a b&c=d+e%f/?#"), "a%20b%26c%3Dd%2Be%25f%2F%3F%23");
    EXPECT_EQ(urlEncode("\xC3\xA9"), "%C3%A9");
    // Encoded text uses only digits, dots and minus signs, so URL encoding leaves it as it is.
    EXPECT_EQ(urlEncode(encodeText("12", "5", kAddend)), encodeText("12", "5", kAddend));
}

TEST(ScoreCodec, ACutNeverFallsInsideACharacter) {
    const std::string e = "\xC3\xA9";              // two bytes
    const std::string euro = "\xE2\x82\xAC";      // three
    const std::string clef = "\xF0\x9D\x84\x9E";  // four
    const struct {
        std::string text;
        size_t maxBytes;
        std::string cut;
    } cases[] = {
        {"abcdef", 4, "abcd"},
        {"abc", 3, "abc"},
        {"abc", 0, ""},
        {"ab" + e, 3, "ab"},
        {"ab" + e, 4, "ab" + e},
        {"a" + euro + "b", 2, "a"},
        {"a" + euro + "b", 3, "a"},
        {"a" + euro + "b", 4, "a" + euro},
        {"a" + clef, 4, "a"},
        {"a" + clef + "b", 5, "a" + clef},
        {clef + clef, 7, clef},
        // Bytes that are no UTF-8 are cut where they fall.
        {"ab\x80\x80\x80\x80\x80", 4, "ab\x80\x80"},
        {"\xE9t\xE9", 2, "\xE9t"},
    };
    // The cut backs up to the start of a character that doesn't fit: "a" plus a three-byte
    // character, cut at 3 bytes, keeps only "a". A lead byte with no continuation bytes after it
    // counts as a single byte.
    for (const auto& c : cases) EXPECT_EQ(cutAtCharacter(c.text, c.maxBytes), c.cut) << c.text << " " << c.maxBytes;
}

TEST(ScoreCodec, LeadingNumberReadsLikeAPlayerWouldExpect) {
    EXPECT_EQ(leadingNumber("123abc"), 123);
    EXPECT_EQ(leadingNumber("  -42"), -42);
    EXPECT_EQ(leadingNumber("x1"), 0);
    EXPECT_EQ(leadingNumber(""), 0);
    // Values past the 32-bit range clamp to its ends rather than wrapping.
    EXPECT_EQ(leadingNumber("99999999999999999999"), 2147483647);
    EXPECT_EQ(leadingNumber("-99999999999999999999"), -2147483648LL);
}

TEST(ScoreCodec, TopListReplyReadsBackThroughBothParsers) {
    const std::vector<RemoteEntry> entries = {
        {5000, "Ann", 7, "1234"}, {3000, "B;o~b^[]:@", 4, "99"}, {1000, "", 1, "5"}};
    const std::string reply = formatTopList(entries);

    const auto parsed = parseTopList(reply, 10);
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[0].score, 5000);
    EXPECT_EQ(parsed[0].name, "Ann");
    EXPECT_EQ(parsed[0].level, 7);
    // Each of the seven separator characters becomes a space, so the name keeps its ten
    // characters.
    EXPECT_EQ(parsed[1].name, "B o b     ");   // separators never reach the client
    EXPECT_EQ(parsed[1].level, 4);
    EXPECT_EQ(parsed[2].score, 1000);
    // The second argument caps how many entries are read.
    EXPECT_EQ(parseTopList(reply, 2).size(), 2u);

    EXPECT_EQ(findPosition(reply, "1234"), 1);
    EXPECT_EQ(findPosition(reply, "99"), 2);
    EXPECT_EQ(findPosition(reply, "5"), 3);
    // Positions match the whole transaction ID, so "12" does not find "1234".
    EXPECT_EQ(findPosition(reply, "12"), 0);
    EXPECT_EQ(formatTopList({}), "count=0");
}

TEST(ScoreCodec, MalformedRepliesGiveWhatCanBeReadAndNeverMore) {
    const struct {
        const char* reply;
        size_t entries;
        int32_t firstScore;
    } cases[] = {
        {"", 0, 0},
        {"garbage without separators", 0, 0},
        {";", 0, 0},
        {";100~name", 0, 0},
        {";100~name^3", 0, 0},
        {";100~name^3[]", 1, 100},
        {";abc~^[];", 1, 0},
        {";1~a^1[];2~b^2", 1, 1},
        {"<html>;99999999999999~x^y[]</html>", 1, 2147483647},
    };
    for (const auto& c : cases) {
        // An entry counts only once its closing "[]" is read. A score that isn't a number reads as
        // 0, and an oversized one clamps as leadingNumber does.
        const auto parsed = parseTopList(c.reply, 500);
        EXPECT_EQ(parsed.size(), c.entries) << c.reply;
        if (!parsed.empty()) EXPECT_EQ(parsed[0].score, c.firstScore) << c.reply;
    }
    EXPECT_EQ(findPosition(":5@3", "5"), 0);       // no ";" after the position
    EXPECT_EQ(findPosition(":5@x;", "5"), 0);
    EXPECT_EQ(findPosition(":5@;", "5"), 0);
    // The position counts only when it is digits closed by ";" after the "@".
    EXPECT_EQ(findPosition(":5@7;", "5"), 7);
}

// A key of 999,999 characters and the largest addend give every number 15 digits; some
// eighteen thousand of them sum past what 64 bits hold. A total written as that sum
// wrapped around must not make the text decode.
TEST(ScoreCodec, ASumPastAnyReadableTotalDecodesToNothing) {
    const std::string key(999'999, '9');
    const int64_t addend = 999'999'999;
    // 999,999 × (57 + 999,999,999) = 999,999,055,999,944, so n = 999,999,056,000,009, which has 15
    // digits.
    const uint64_t weight = key.size() * (uint64_t{'9'} + addend);
    const uint64_t n = weight + 'A';
    // UINT64_MAX / n is 18,446, so count is 18,447 numbers of 16 characters each, about 295,000
    // characters of text.
    const uint64_t count = UINT64_MAX / n + 1;   // the first count whose sum passes 64 bits

    std::string text;
    const std::string number = "." + std::to_string(n);
    // The extra 24 characters cover the ".-" and the total's digits, at most 20.
    text.reserve(count * number.size() + 24);
    for (uint64_t i = 0; i < count; ++i) text += number;
    const uint64_t wrapped = count * n;   // unsigned: the sum modulo 2^64
    // A wrapped total under 10^18 looks like an ordinary readable number, so the text must be
    // rejected for its sum, not for its total.
    ASSERT_LT(wrapped, uint64_t{1'000'000'000'000'000'000});
    text += ".-" + std::to_string(wrapped);

    const std::string decoded = score::decodeText(text, key, addend);
    EXPECT_TRUE(decoded.empty()) << "decoded " << decoded.size() << " characters";
}
