// The Base64 codec of the statistics upload.
#include "scoreboard/base64.h"

#include <array>

namespace {

// A character's position here is the 6-bit value it stands for.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Padding's value lies outside 0..63, so the table can tell it from every alphabet character.
constexpr int8_t kPadding = 64;
constexpr int8_t kSkip = -1;

// The value of every single-byte character: 0..63 in the alphabet, 64 for "=", else skip.
constexpr std::array<int8_t, 256> kValues = [] {
    std::array<int8_t, 256> values{};
    values.fill(kSkip);
    for (size_t i = 0; i < kAlphabet.size(); ++i)
        values[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    values['='] = kPadding;
    return values;
}();

}  // namespace

std::string encode64(std::span<const uint8_t> bytes) {
    std::string text;
    // Reserves four characters for each started group of three bytes, so 4 bytes reserve 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint8_t b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
        text += kAlphabet[b0 >> 2];
        text += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        text += kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        text += kAlphabet[b2 & 63];
    }
    // One leftover byte gives two characters and "==", and two give three and "=": the byte 77
    // encodes as "TQ==".
    const size_t left = bytes.size() - i;
    if (left > 0) {
        const uint8_t b0 = bytes[i];
        const uint8_t b1 = left == 2 ? bytes[i + 1] : 0;
        text += kAlphabet[b0 >> 2];
        text += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        text += left == 2 ? kAlphabet[(b1 & 15) << 2] : '=';
        text += '=';
    }
    return text;
}

std::vector<uint8_t> decode64(std::string_view text) {
    std::vector<uint8_t> bytes;
    // Below four characters, not even one group can be complete.
    if (text.size() < 4) return bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::array<int, 4> group{};
    size_t filled = 0;
    for (const char c : text) {
        const int value = kValues[static_cast<uint8_t>(c)];
        // Skipped characters don't break a group, so a line break inside one is harmless.
        if (value == kSkip) continue;
        group[filled++] = value;
        if (filled < 4) continue;
        filled = 0;
        const auto [q0, q1, q2, q3] = group;
        bytes.push_back(static_cast<uint8_t>((q0 << 2) | (q1 >> 4)));
        bytes.push_back(static_cast<uint8_t>(((q1 & 15) << 4) | (q2 >> 2)));
        bytes.push_back(static_cast<uint8_t>(((q2 & 3) << 6) | q3));
        // Padding's value 64 spills into the last bytes built, which are then taken back. For
        // "TQ==" the group is 19, 16, 64, 64, giving 77 and then two bytes that are popped.
        if (q3 == kPadding) {
            bytes.pop_back();
            if (q2 == kPadding) bytes.pop_back();
        }
    }
    return bytes;
}
