// The tool's list lines: the fourteen function labels and the text of an assignment
// ("not defined", "Button 3", "Up"), turned into the mapping file's numbers and back.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tool {

// In the file's line order.
inline constexpr std::array<const char*, 14> kFunctionLabels = {
    "Move up",        "Move down",      "Move Left",
    "Move Right",     "End level",      "Neutralize bad items",
    "Wall Fusion",    "Collect Experiment Pieces",
    "Drop oil slick", "Pause Game",     "Score and Level Info",
    "Coins Left and Health Info",       "Inventory Info",
    "Current Time",
};

inline constexpr const char* kNotDefined = "not defined";
inline constexpr std::string_view kLabelSeparator = ": ";

// The text of an input: "Button " and the button number for 0..14, a direction word for 15..18.
std::string inputText(int input);

// The text a line shows for a number read from the file; nullopt (for -1) leaves the
// line as it is. A number that names no input gives the empty text.
std::optional<std::string> textForValue(int value);

// The number saved for a line's assignment text.
int valueForText(std::string_view assignment);

// The numeric value at the start of a text, as the tool's number reading has it: spaces
// skipped, an optional sign, digits with an optional fraction; 0 when there is none.
double leadingNumber(std::string_view text);

}  // namespace tool
