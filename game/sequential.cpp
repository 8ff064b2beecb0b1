// The one splitter of the sequential text form, and its values.
#include "game/sequential.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace sequential {

namespace {

bool isSeparator(char c) { return c == ',' || c == '\r' || c == '\n'; }

size_t nextSeparator(std::string_view text, size_t at) {
    while (at < text.size() && !isSeparator(text[at])) ++at;
    return at;
}

// The value of the field that starts at `at` (its leading blanks already skipped) and
// where reading goes on: at the separator after it.
std::pair<std::string, size_t> readValue(std::string_view text, size_t at, const SplitRules& rules) {
    if (rules.quotes && at < text.size() && text[at] == '"') {
        const size_t close = text.find('"', at + 1);
        if (close == std::string_view::npos) return {std::string(text.substr(at + 1)), text.size()};
        return {std::string(text.substr(at + 1, close - at - 1)), nextSeparator(text, close + 1)};
    }
    const size_t end = nextSeparator(text, at);
    std::string_view value = text.substr(at, end - at);
    const size_t last = value.find_last_not_of(rules.blanks);
    value = value.substr(0, last == std::string_view::npos ? 0 : last + 1);
    return {std::string(value), end};
}

// Steps over the separator at `at`; true when it was a comma.
bool skipSeparator(std::string_view text, size_t& at, const SplitRules& rules) {
    if (at >= text.size()) return false;
    if (text[at] == ',') {
        ++at;
        return true;
    }
    if (text[at] == '\r') {
        ++at;
        if (rules.crBeforeCommaIsOne && at < text.size() && text[at] == ',') {
            ++at;
            return true;
        }
    }
    if (at < text.size() && text[at] == '\n') ++at;
    return false;
}

}  // namespace

Split splitValues(std::string_view text, const SplitRules& rules) {
    Split split;
    std::vector<std::string>& values = split.values;
    bool afterComma = false;   // a comma came before this field on its line
    size_t at = 0;
    while (at < text.size() && values.size() < rules.mostValues) {
        const size_t fieldStart = at;
        while (at < text.size() && rules.blanks.find(text[at]) != std::string_view::npos) ++at;
        auto [value, end] = readValue(text, at, rules);
        at = end;
        if (rules.longestField != 0 && at - fieldStart > rules.longestField) {
            split.fieldTooLong = true;
            return split;
        }
        const bool comma = skipSeparator(text, at, rules);
        if (rules.blankLinesGiveValues || !value.empty() || comma || afterComma) values.push_back(std::move(value));
        afterComma = comma;
        if (comma && at == text.size() && values.size() < rules.mostValues) values.emplace_back();
    }
    return split;
}

std::optional<bool> parseBoolean(std::string_view value) {
    if (value == "#TRUE#") return true;
    if (value == "#FALSE#") return false;
    return std::nullopt;
}

std::string booleanText(bool value) { return value ? "#TRUE#" : "#FALSE#"; }

std::optional<int32_t> parseNumber(std::string_view value) {
    int32_t result = 0;
    const char* last = value.data() + value.size();
    const auto [end, error] = std::from_chars(value.data(), last, result);
    if (value.empty() || error != std::errc() || end != last) return std::nullopt;
    return result;
}

std::optional<int32_t> parseNumberLeniently(std::string_view value) {
    if (value.empty()) return std::nullopt;
    const std::string text(value);   // strtoll needs the terminating zero; a zero inside ends the number early
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || number < INT32_MIN || number > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(number);
}

}  // namespace sequential
