// The game's keys during play: which keys each function of the input step answers to,
// the design's keys as defaults, and the [keys] section of the settings that remaps them.
// Pure values and functions: the game reads the section and applies what comes back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keymap {

// The functions of the input step that keys drive, in the step's order.
enum class GameKey : uint8_t {
    HighScore, MoveRight, MoveLeft, MoveUp, MoveDown, BasePace, EndLevel, Time, Neutralize,
    Collect, WallFusion, OilSlick, MusicLouder, MusicSofter, CoinMode, Sonar1, Sonar2, Sonar3,
    Sonar4, Sonar5, ScoreAndLevel, CoinsAndHealth, Exit, Pause, Position, Inventory,
};
inline constexpr int kGameKeyCount = int(GameKey::Inventory) + 1;
inline constexpr int kMaxKeysPerFunction = 4;
// Problems beyond this many are summed up in one more line, not each said aloud.
inline constexpr int kMaxReportedProblems = 5;

// The DirectInput codes of one function's keys; the list ends at the first 0.
using KeyList = std::array<uint8_t, kMaxKeysPerFunction>;
using KeyMap = std::array<KeyList, kGameKeyCount>;

std::string_view functionName(GameKey function);   // its name in the [keys] section
KeyMap defaultKeyMap();
// "Numpad0, D": the names of the keys, as an entry of the section writes them.
std::string formatKeyList(const KeyList& keys);

using Entries = std::vector<std::pair<std::string, std::string>>;

struct ParsedKeys {
    KeyMap keys;                          // every function's keys: remapped, or the defaults
    std::vector<std::string> problems;    // one sentence per entry left out, for the player
};

// The section's entries, function name = key names separated by commas, each replacing
// that function's keys. An entry that names no function, no key, an unknown key or too
// many keys, that gives a key another function answers to, or that gives exit a key
// producing Enter (the exit question's answer), is left out and that function keeps its
// default keys.
ParsedKeys parseKeySection(const Entries& entries);

}  // namespace keymap
