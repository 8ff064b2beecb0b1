// Converting between the list's assignment texts and the mapping file's numbers.
#include "joystick/tool/assignments.h"

#include "joystick/mapfile.h"

#include <charconv>
#include <cmath>

namespace tool {
namespace {

constexpr std::array<const char*, 4> kDirections = {"Up", "Down", "Left", "Right"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string inputText(int input) {
    if (input >= joymap::kStickUp && input <= joymap::kStickRight) return kDirections[input - joymap::kStickUp];
    return "Button " + std::to_string(input + 1);
}

std::optional<std::string> textForValue(int value) {
    if (value == joymap::kNoInput) return std::nullopt;
    // Numbers below -1 name no input either, so they show like those above 18.
    if (value < joymap::kNoInput || value > joymap::kHighestInput) return std::string();
    return inputText(value);
}

int valueForText(std::string_view assignment) {
    if (assignment == kNotDefined) return joymap::kNoInput;
    for (int i = 0; i < int(kDirections.size()); ++i)
        if (assignment == kDirections[i]) return joymap::kStickUp + i;
    // "Button 3": the number after "Button "; any other text reads as 0 there, so it saves as -1.
    const std::string_view number = assignment.size() > 7 ? assignment.substr(7) : std::string_view();
    return static_cast<int>(std::lround(leadingNumber(number))) - 1;
}

double leadingNumber(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && isSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    const size_t start = at;
    const size_t digitsStart = at;
    while (at < text.size() && isDigit(text[at])) ++at;
    bool hasDigits = at > digitsStart;
    if (at < text.size() && text[at] == '.') {
        const size_t fractionStart = ++at;
        while (at < text.size() && isDigit(text[at])) ++at;
        hasDigits = hasDigits || at > fractionStart;
    }
    if (!hasDigits) return 0.0;
    // Digits and a point only, read the same whatever the locale.
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + at, value);
    if (error != std::errc{} || end != text.data() + at) return 0.0;
    return negative ? -value : value;
}

}  // namespace tool
