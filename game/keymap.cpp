// The key map: the functions' names and default keys, and the reading of the [keys] section.
#include "game/keymap.h"

#include "platform/keycodes.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace keymap {
namespace {

using namespace plat;

struct FunctionRow {
    std::string_view name;
    KeyList defaults;
};

// Keypad 0 alone would leave "your position" to players with a keypad whose screen reader
// does not take it (Orca's desktop layout uses it as its own key): D is the second key,
// the one letter that no typed code holds.
constexpr std::array<FunctionRow, kGameKeyCount> kFunctions{{
    {"highScore", {DIK_H}},
    {"moveRight", {DIK_RIGHT}},
    {"moveLeft", {DIK_LEFT}},
    {"moveUp", {DIK_UP}},
    {"moveDown", {DIK_DOWN}},
    {"basePace", {DIK_LCONTROL, DIK_RCONTROL}},
    {"endLevel", {DIK_SPACE}},
    {"time", {DIK_T}},
    {"neutralize", {DIK_E}},
    {"collect", {DIK_C}},
    {"wallFusion", {DIK_W}},
    {"oilSlick", {DIK_S}},
    {"musicLouder", {DIK_PRIOR}},
    {"musicSofter", {DIK_NEXT}},
    {"coinMode", {DIK_M}},
    {"sonar1", {DIK_1}},
    {"sonar2", {DIK_2}},
    {"sonar3", {DIK_3}},
    {"sonar4", {DIK_4}},
    {"sonar5", {DIK_5}},
    {"scoreAndLevel", {DIK_LSHIFT, DIK_RSHIFT}},
    {"coinsAndHealth", {DIK_RETURN, DIK_NUMPADENTER}},
    {"exit", {DIK_ESCAPE}},
    {"pause", {DIK_P}},
    {"position", {DIK_NUMPAD0, DIK_D}},
    {"inventory", {DIK_I}},
}};

// What a player wrote, short enough to be said back.
constexpr size_t kQuotedLength = 40;

bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::string quoted(std::string_view text) {
    std::string shown(text.substr(0, kQuotedLength));
    for (char& c : shown)
        if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
    return "\"" + shown + (text.size() > kQuotedLength ? "...\"" : "\"");
}

std::optional<GameKey> functionNamed(std::string_view name) {
    for (int index = 0; index < kGameKeyCount; ++index)
        if (sameWord(kFunctions[index].name, name)) return GameKey(index);
    return std::nullopt;
}

// The keys of one entry's value; on failure, why, as the end of a sentence.
std::optional<KeyList> parseKeyList(std::string_view value, std::string& why) {
    KeyList keys{};
    int count = 0;
    while (true) {
        const size_t comma = value.find(',');
        const std::string_view word = trim(value.substr(0, comma));
        std::optional<KeyInfo> key;
        for (const KeyInfo& known : keyTable())
            if (sameWord(known.name, word)) key = known;
        if (!key) {
            why = word.empty() ? "names no key" : "names " + quoted(word) + ", which is not a key the game knows";
            return std::nullopt;
        }
        if (std::find(keys.begin(), keys.begin() + count, key->dik) == keys.begin() + count) {
            if (count == kMaxKeysPerFunction) {
                why = "lists more than " + std::to_string(kMaxKeysPerFunction) + " keys";
                return std::nullopt;
            }
            keys[count++] = key->dik;
        }
        if (comma == std::string_view::npos) return keys;
        value.remove_prefix(comma + 1);
    }
}

bool holds(const KeyList& keys, uint8_t dik) {
    return dik != 0 && std::find(keys.begin(), keys.end(), dik) != keys.end();
}

// The first key of one list that the other holds too; 0 when none.
uint8_t sharedKey(const KeyList& a, const KeyList& b) {
    for (uint8_t dik : a)
        if (holds(b, dik)) return dik;
    return 0;
}

std::string keyName(uint8_t dik) {
    const std::optional<KeyInfo> key = keyByDik(dik);
    return key ? std::string(key->name) : std::to_string(dik);
}

// The exit question ignores the exit function's own keys, so an exit key that gives Enter
// would leave the question no way to end the game.
uint8_t answersExitQuestion(const KeyList& keys) {
    for (uint8_t dik : keys) {
        const std::optional<KeyInfo> key = dik == 0 ? std::nullopt : keyByDik(dik);
        if (key && key->vk == VK_RETURN) return dik;
    }
    return 0;
}

std::string keepsDefaults(GameKey function) {
    const std::string name(functionName(function));
    return "; " + name + " keeps its keys: " + formatKeyList(kFunctions[int(function)].defaults) + ".";
}

}  // namespace

std::string_view functionName(GameKey function) { return kFunctions[int(function)].name; }

KeyMap defaultKeyMap() {
    KeyMap keys{};
    for (int index = 0; index < kGameKeyCount; ++index) keys[index] = kFunctions[index].defaults;
    return keys;
}

std::string formatKeyList(const KeyList& keys) {
    std::string text;
    for (uint8_t dik : keys) {
        if (dik == 0) break;
        if (!text.empty()) text += ", ";
        text += keyName(dik);
    }
    return text;
}

ParsedKeys parseKeySection(const Entries& entries) {
    ParsedKeys parsed{defaultKeyMap(), {}};
    std::vector<std::string> problems;
    std::array<bool, kGameKeyCount> remapped{};
    for (const auto& [name, value] : entries) {
        const std::optional<GameKey> function = functionNamed(trim(name));
        if (!function) {
            problems.push_back("The key setting " + quoted(name) + " names no game function; it is left out.");
            continue;
        }
        std::string why;
        std::optional<KeyList> keys = parseKeyList(value, why);
        if (const uint8_t enter = keys && *function == GameKey::Exit ? answersExitQuestion(*keys) : 0) {
            why = "gives " + keyName(enter) + ", which answers the exit question";
            keys.reset();
        }
        if (!keys) {
            problems.push_back("The key setting for " + std::string(functionName(*function)) + " " + why +
                               keepsDefaults(*function));
            parsed.keys[int(*function)] = kFunctions[int(*function)].defaults;
            remapped[int(*function)] = false;
            continue;
        }
        parsed.keys[int(*function)] = *keys;
        remapped[int(*function)] = true;
    }

    // A remapped function that shares a key with another goes back to its defaults, in the
    // step's order, until no two functions share a key (the defaults share none).
    for (bool changed = true; changed;) {
        changed = false;
        for (int index = 0; index < kGameKeyCount && !changed; ++index) {
            if (!remapped[index]) continue;
            for (int other = 0; other < kGameKeyCount && !changed; ++other) {
                const uint8_t shared = other == index ? 0 : sharedKey(parsed.keys[index], parsed.keys[other]);
                if (shared == 0) continue;
                problems.push_back("The key setting for " + std::string(functionName(GameKey(index))) + " gives " +
                                   keyName(shared) + ", which " + std::string(functionName(GameKey(other))) +
                                   " answers to" + keepsDefaults(GameKey(index)));
                parsed.keys[index] = kFunctions[index].defaults;
                remapped[index] = false;
                changed = true;
            }
        }
    }

    const size_t reported = std::min<size_t>(problems.size(), kMaxReportedProblems);
    parsed.problems.assign(problems.begin(), problems.begin() + reported);
    if (problems.size() > reported)
        parsed.problems.push_back(std::to_string(problems.size() - reported) + " more key settings were left out.");
    return parsed;
}

}  // namespace keymap
