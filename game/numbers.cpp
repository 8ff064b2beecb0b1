// Spoken numbers: a number as the list of word recordings that say it.
#include "game/numbers.h"

#include <cstdlib>
#include <string_view>

namespace spoken {

namespace {

using Words = std::vector<std::string>;

bool allZeros(std::string_view digits) {
    return digits.find_first_not_of('0') == std::string_view::npos;
}

// The words of a group of 1 to 8 digits. Inside a larger group a smaller one may start with
// zeros, which are not spoken.
void appendGroup(std::string_view group, Words& words) {
    if (group.size() == 1) {
        if (group[0] != '0') words.emplace_back(group);
        return;
    }
    if (group.size() == 2) {
        if (group[0] == '1') {
            words.emplace_back(group);  // "10" to "19"
            return;
        }
        if (group[0] != '0') words.push_back({group[0], '0'});  // "20" to "90"
        appendGroup(group.substr(1), words);
        return;
    }
    // Hundreds, thousands or millions of what the last 2, 3 or 6 digits say; a scale with
    // nothing but zeros before it ("000" thousand inside a million) is not spoken.
    const size_t rest = group.size() == 3 ? 2 : group.size() <= 6 ? 3 : 6;
    const std::string_view scale = group.size() == 3 ? "hundred" : group.size() <= 6 ? "thousand" : "million";
    const std::string_view lead = group.substr(0, group.size() - rest);
    if (!allZeros(lead)) {
        appendGroup(lead, words);
        words.emplace_back(scale);
    }
    appendGroup(group.substr(lead.size()), words);
}

}  // namespace

std::string numberDigits(int32_t value) {
    return std::to_string(std::llabs(int64_t{value}));
}

std::vector<std::string> numberWords(int32_t value, bool digitByDigit) {
    const std::string digits = numberDigits(value);
    Words words;
    if (digitByDigit) {
        for (char digit : digits) words.emplace_back(1, digit);
    } else if (digits == "0") {
        words.emplace_back("0");
    } else if (digits.size() <= kMostDigitsInWords) {
        appendGroup(digits, words);
    }
    return words;
}

}  // namespace spoken
