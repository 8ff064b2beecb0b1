// Spoken numbers: the recordings that say a number, one word each ("90", "9", "million").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace spoken {

// A number of more digits than this is not spoken in words: 99999999 is the largest.
inline constexpr size_t kMostDigitsInWords = 8;

// The decimal digits of the number's size. No recording names a sign, so -45 is "45".
std::string numberDigits(int32_t value);

// The recording names that say value: in words, never "and" and skipping groups of zeros
// (nothing at all past kMostDigitsInWords digits), or each digit in turn, zeros included.
std::vector<std::string> numberWords(int32_t value, bool digitByDigit);

}  // namespace spoken
