// Text for the web pages: UTF-8 cleaning, HTML and JSON escaping, numbers and days.
#include "server/web_text.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace web {

namespace {

// The UTF-8 bytes handed to each callback as the text of any rejected byte or control character,
// so each rejection adds three bytes to the output.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 character at the start of `bytes` (no overlong forms,
// no surrogates, nothing past U+10FFFF), or 0 when it is not one; its code point in `code`.
size_t utf8Length(std::string_view bytes, char32_t& code) {
    // Bytes are read as unsigned so that the comparisons against 0x80 and above hold whether or
    // not char is signed.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char first = byte(0);
    size_t length = 0;
    char32_t lowest = 0;
    // The caller only passes non-empty input, so byte(0) always exists; a byte below 0x80 is its
    // own code point.
    if (first < 0x80) return code = first, 1;
    // The lead byte sets the length: 0xC0 and 0xC1 are left out because they could only start
    // overlong two-byte forms, 0xF5 and above because they start values past U+10FFFF, and
    // continuation bytes 0x80 to 0xBF fall to the final else; lowest is the smallest code point
    // that needs this many bytes.
    if (first >= 0xC2 && first <= 0xDF) length = 2, code = first & 0x1F, lowest = 0x80;
    else if (first >= 0xE0 && first <= 0xEF) length = 3, code = first & 0x0F, lowest = 0x800;
    else if (first >= 0xF0 && first <= 0xF4) length = 4, code = first & 0x07, lowest = 0x10000;
    else return 0;
    // A sequence cut off by the end of the input is rejected, so only its lead byte is replaced
    // and the rest are looked at again one by one.
    if (bytes.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Example: E2 82 AC gives 0x2, then 0x82, then 0x20AC, which is at least 0x800, so the
        // length is 3.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, so it is rejected as overlong; ED A0 80 decodes to
    // 0xD800 and is rejected as a surrogate.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool isControl(char32_t code) {
    // These are the C0 controls below space, DEL, and the C1 controls 0x80 to 0x9F.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// Calls `each(code, text)` for every character of the cleaned text.
template <typename Each>
void forEachCharacter(std::string_view bytes, std::string_view keep, Each each) {
    while (!bytes.empty()) {
        char32_t code = 0;
        const size_t length = utf8Length(bytes, code);
        // Only one byte is skipped, so a run of n bad bytes becomes n replacement characters and a
        // good character that follows is still found.
        if (length == 0) {
            each(U'\uFFFD', kReplacement);
            bytes.remove_prefix(1);
            continue;
        }
        const std::string_view character = bytes.substr(0, length);
        // keep holds single bytes, so it can only save a control at or below 0x7F; C1 controls are
        // always replaced; with an empty keep, newline and tab are replaced too.
        if (isControl(code) && (code > 0x7F || keep.find(static_cast<char>(code)) == std::string_view::npos))
            each(U'\uFFFD', kReplacement);
        else
            each(code, character);
        bytes.remove_prefix(length);
    }
}

}  // namespace

std::string cleanText(std::string_view bytes, std::string_view keep) {
    std::string out;
    // This is a first guess at the size; replacements can make the output longer than the input.
    out.reserve(bytes.size());
    forEachCharacter(bytes, keep, [&](char32_t, std::string_view character) { out += character; });
    return out;
}

std::string htmlText(std::string_view bytes, std::string_view keep) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    forEachCharacter(bytes, keep, [&](char32_t code, std::string_view character) {
        // Only these five characters are rewritten; every other cleaned character, U+FFFD
        // included, is copied as it came.
        switch (code) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += character;
        }
    });
    return out;
}

std::string jsonString(std::string_view bytes, std::string_view keep) {
    std::string out = "\"";
    out.reserve(bytes.size() + 2);
    forEachCharacter(bytes, keep, [&](char32_t code, std::string_view character) {
        switch (code) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            // Only newline and tab get short escapes; other controls reach here only if keep names
            // them.
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '<': case '>': case '&': case 0x2028: case 0x2029: {
                std::array<char, 8> escaped{};
                std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned>(code));
                out += escaped.data();
                break;
            }
            default: out += character;
        }
    });
    return out + "\"";
}

std::string groupedNumber(int64_t number) {
    const bool negative = number < 0;
    // The sign is removed from the text rather than by negating, so the smallest int64_t needs no
    // negation and cannot overflow.
    std::string digits = std::to_string(number);
    if (negative) digits.erase(0, 1);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that still has a multiple of three digits to its right:
        // for 1234567 that is before positions 1 and 4, giving 1,234,567; i > 0 keeps 123456 from
        // starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string pointsText(int64_t points) {
    // Only exactly 1 takes the singular; 0 and -1 read as "points".
    return groupedNumber(points) + (points == 1 ? " point" : " points");
}

namespace {

std::tm utcDay(int64_t secondsSinceEpoch) {
    const std::time_t time = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm day{};
    // gmtime_r writes the UTC fields into the caller's tm; should it fail, day keeps its
    // value-initialized zeros.
    gmtime_r(&time, &day);
    return day;
}

}  // namespace

std::string dayText(int64_t secondsSinceEpoch) {
    static constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",
                                                            "May",     "June",     "July",      "August",
                                                            "September", "October", "November", "December"};
    const std::tm day = utcDay(secondsSinceEpoch);
    // tm_mon runs 0 to 11 and indexes the names directly; tm_year counts from 1900.
    return std::to_string(day.tm_mday) + " " + kMonths[static_cast<size_t>(day.tm_mon)] + " " +
           std::to_string(day.tm_year + 1900);
}

std::string isoDay(int64_t secondsSinceEpoch) {
    const std::tm day = utcDay(secondsSinceEpoch);
    std::array<char, 32> text{};
    // The month is shifted from 0-based to 1-based, and each field is zero-padded to a fixed
    // width.
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return text.data();
}

std::string reportLines(std::string_view uploaded) {
    constexpr std::string_view kBreak = "<br>";
    std::string out;
    out.reserve(uploaded.size());
    // Each "<br>" becomes "\n": "a<br>b" gives "a\nb\n", and "a<br>" gives "a\n" because the loop
    // ends once the input is used up; empty input gives empty output.
    while (!uploaded.empty()) {
        const size_t at = uploaded.find(kBreak);
        // With no break left, substr(0, npos) takes the rest of the input.
        out += uploaded.substr(0, at);
        if (at == std::string_view::npos) break;
        out += '\n';
        uploaded.remove_prefix(at + kBreak.size());
    }
    // Only a final piece without a line end gets one added.
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

}  // namespace web
