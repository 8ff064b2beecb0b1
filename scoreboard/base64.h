// Base64 (the standard alphabet with "=" padding) of a byte array and back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Four characters for every three bytes, the last group padded with "=", no line breaks.
std::string encode64(std::span<const uint8_t> bytes);

// Characters outside the alphabet (line breaks among them) are skipped; only complete
// groups of four decode, and padding withdraws the bytes it stands for. A text shorter
// than four characters decodes to nothing.
std::vector<uint8_t> decode64(std::string_view text);
