// The sequential text form of the game's small files: values separated by commas and line
// ends, Booleans written "#TRUE#" or "#FALSE#", whole numbers in decimal. The files agree
// on that much and differ in details, which SplitRules names, so that a file saved by an
// earlier version of the game reads exactly as it did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sequential {

struct SplitRules {
    std::string_view blanks = " ";      // dropped from both ends of a value
    // A value may stand in double quotes, which are removed, together with anything after
    // the closing quote up to the separator; commas and line ends inside the quotes belong
    // to the value.
    bool quotes = false;
    bool crBeforeCommaIsOne = false;    // CR then a comma is one separator, not a line end and an empty value
    // False: a line holding nothing but blanks gives no value, unless a comma came before
    // it on the line.
    bool blankLinesGiveValues = true;
    size_t longestField = 0;            // a longer field (its blanks counted) is refused; 0 allows any
    size_t mostValues = SIZE_MAX;       // the split ends after this many values, reading no further
};

struct Split {
    std::vector<std::string> values;
    bool fieldTooLong = false;          // the split ended at a field longer than the rules allow
};

// Values up to the next comma or line end (CR LF, a lone LF or a lone CR). A comma at the
// very end gives one more, empty value; the end of the last line gives none.
Split splitValues(std::string_view text, const SplitRules& rules = {});

// "#TRUE#" or "#FALSE#", exactly.
std::optional<bool> parseBoolean(std::string_view value);
std::string booleanText(bool value);

// Decimal digits with an optional leading "-" and nothing else, within 32 bits.
std::optional<int32_t> parseNumber(std::string_view value);
// As the C library reads a number: white space and a "+" may also lead. The top-ten file
// has always been read this way.
std::optional<int32_t> parseNumberLeniently(std::string_view value);

}  // namespace sequential
