// The joystick mapping file "joystick.dat": fourteen lines, one input number each,
// shared by the game (which reads it at start-up) and the joystick set-up tool.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace joymap {

// The game functions in file order (line 1 is Move up, line 14 Current Time).
inline constexpr int kFunctionCount = 14;
inline constexpr std::string_view kFileName = "joystick.dat";

// Input numbers: 0..14 buttons 1..15, then the four stick directions; -1 no input.
inline constexpr int16_t kNoInput = -1;
inline constexpr int16_t kStickUp = 15, kStickDown = 16, kStickLeft = 17, kStickRight = 18;
inline constexpr int16_t kHighestInput = 18;

using Mapping = std::array<int16_t, kFunctionCount>;

// Directions for the four moves, buttons 1 to 10 for the other ten functions.
Mapping defaultMapping();

enum class ReadStatus {
    Ok,          // fourteen valid numbers, no input used twice
    Missing,     // there is no such file
    Unreadable,  // the file exists but cannot be opened
    Short,       // the file ends before fourteen numbers
    NotANumber,  // a line holds something other than a whole number
    OutOfRange,  // a number outside -1..18
    Repeated,    // an input other than -1 on two lines
};

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    Mapping values{};        // the numbers read so far, in file order (-1 where none was read)
    int count = 0;           // how many numbers were read
    int errorNumber = 0;     // for the loading message: 0 when status is Ok or Missing
    std::string description; // what went wrong, in words
};

// Reads the file's fourteen numbers and checks them: each lies in -1..18 and no
// value but -1 occurs twice. Values stay in `values` even when they fail a check,
// so the tool can show what the file held.
ReadResult readMapFile(const std::string& path);
ReadResult parseMapText(std::string_view text);

// The file's contents: one decimal number per line, every line ended by CR LF.
std::string formatMapFile(const Mapping& values);
// Writes the whole file (replacing any old one); false when it cannot be written.
bool writeMapFile(const std::string& path, const Mapping& values);

}  // namespace joymap
