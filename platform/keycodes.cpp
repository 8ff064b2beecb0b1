// The one table of keys: name, DirectInput code, virtual-key code, SDL scancode.
#include "platform/keycodes.h"

#include <array>

namespace plat {
namespace {

// Entries run in the order of their DirectInput codes. No two entries share a name or a scancode,
// so each lookup below finds at most one entry. Virtual-key codes do repeat: both Shift keys give
// VK_SHIFT, both Ctrl keys VK_CONTROL, both Alt keys VK_MENU, and Enter and NumpadEnter both give
// VK_RETURN. So a virtual-key code alone cannot tell those keys apart. F2 to F10 and the digit
// keypad are written as offsets from VK_F1 and VK_NUMPAD0, which relies on Windows numbering those
// codes in sequence.
constexpr std::array kKeys = std::to_array<KeyInfo>({
    {"Escape", DIK_ESCAPE, VK_ESCAPE, 41},
    {"1", DIK_1, '1', 30}, {"2", DIK_2, '2', 31}, {"3", DIK_3, '3', 32}, {"4", DIK_4, '4', 33},
    {"5", DIK_5, '5', 34}, {"6", DIK_6, '6', 35}, {"7", DIK_7, '7', 36}, {"8", DIK_8, '8', 37},
    {"9", DIK_9, '9', 38}, {"0", DIK_0, '0', 39},
    {"Minus", DIK_MINUS, VK_OEM_MINUS, 45}, {"Equals", DIK_EQUALS, VK_OEM_PLUS, 46},
    {"Backspace", DIK_BACK, VK_BACK, 42}, {"Tab", DIK_TAB, VK_TAB, 43},
    {"Q", DIK_Q, 'Q', 20}, {"W", DIK_W, 'W', 26}, {"E", DIK_E, 'E', 8}, {"R", DIK_R, 'R', 21},
    {"T", DIK_T, 'T', 23}, {"Y", DIK_Y, 'Y', 28}, {"U", DIK_U, 'U', 24}, {"I", DIK_I, 'I', 12},
    {"O", DIK_O, 'O', 18}, {"P", DIK_P, 'P', 19},
    {"LeftBracket", DIK_LBRACKET, VK_OEM_4, 47}, {"RightBracket", DIK_RBRACKET, VK_OEM_6, 48},
    {"Enter", DIK_RETURN, VK_RETURN, 40}, {"LeftCtrl", DIK_LCONTROL, VK_CONTROL, 224},
    {"A", DIK_A, 'A', 4}, {"S", DIK_S, 'S', 22}, {"D", DIK_D, 'D', 7}, {"F", DIK_F, 'F', 9},
    {"G", DIK_G, 'G', 10}, {"H", DIK_H, 'H', 11}, {"J", DIK_J, 'J', 13}, {"K", DIK_K, 'K', 14},
    {"L", DIK_L, 'L', 15}, {"Semicolon", DIK_SEMICOLON, VK_OEM_1, 51},
    {"Apostrophe", DIK_APOSTROPHE, VK_OEM_7, 52}, {"Grave", DIK_GRAVE, VK_OEM_3, 53},
    {"LeftShift", DIK_LSHIFT, VK_SHIFT, 225}, {"Backslash", DIK_BACKSLASH, VK_OEM_5, 49},
    {"Z", DIK_Z, 'Z', 29}, {"X", DIK_X, 'X', 27}, {"C", DIK_C, 'C', 6}, {"V", DIK_V, 'V', 25},
    {"B", DIK_B, 'B', 5}, {"N", DIK_N, 'N', 17}, {"M", DIK_M, 'M', 16},
    {"Comma", DIK_COMMA, VK_OEM_COMMA, 54}, {"Period", DIK_PERIOD, VK_OEM_PERIOD, 55},
    {"Slash", DIK_SLASH, VK_OEM_2, 56}, {"RightShift", DIK_RSHIFT, VK_SHIFT, 229},
    {"NumpadMultiply", DIK_MULTIPLY, VK_MULTIPLY, 85}, {"LeftAlt", DIK_LMENU, VK_MENU, 226},
    {"Space", DIK_SPACE, VK_SPACE, 44}, {"CapsLock", DIK_CAPITAL, VK_CAPITAL, 57},
    {"F1", DIK_F1, VK_F1, 58}, {"F2", DIK_F2, VK_F1 + 1, 59}, {"F3", DIK_F3, VK_F1 + 2, 60},
    {"F4", DIK_F4, VK_F1 + 3, 61}, {"F5", DIK_F5, VK_F1 + 4, 62}, {"F6", DIK_F6, VK_F1 + 5, 63},
    {"F7", DIK_F7, VK_F1 + 6, 64}, {"F8", DIK_F8, VK_F1 + 7, 65}, {"F9", DIK_F9, VK_F1 + 8, 66},
    {"F10", DIK_F10, VK_F1 + 9, 67}, {"F11", DIK_F11, VK_F11, 68}, {"F12", DIK_F12, VK_F12, 69},
    {"NumLock", DIK_NUMLOCK, VK_NUMLOCK, 83}, {"ScrollLock", DIK_SCROLL, VK_SCROLL, 71},
    {"Numpad7", DIK_NUMPAD7, VK_NUMPAD0 + 7, 95}, {"Numpad8", DIK_NUMPAD8, VK_NUMPAD0 + 8, 96},
    {"Numpad9", DIK_NUMPAD9, VK_NUMPAD0 + 9, 97}, {"NumpadMinus", DIK_SUBTRACT, VK_SUBTRACT, 86},
    {"Numpad4", DIK_NUMPAD4, VK_NUMPAD0 + 4, 92}, {"Numpad5", DIK_NUMPAD5, VK_NUMPAD0 + 5, 93},
    {"Numpad6", DIK_NUMPAD6, VK_NUMPAD0 + 6, 94}, {"NumpadPlus", DIK_ADD, VK_ADD, 87},
    {"Numpad1", DIK_NUMPAD1, VK_NUMPAD0 + 1, 89}, {"Numpad2", DIK_NUMPAD2, VK_NUMPAD0 + 2, 90},
    {"Numpad3", DIK_NUMPAD3, VK_NUMPAD0 + 3, 91}, {"Numpad0", DIK_NUMPAD0, VK_NUMPAD0, 98},
    {"NumpadPeriod", DIK_DECIMAL, VK_DECIMAL, 99}, {"NumpadEnter", DIK_NUMPADENTER, VK_RETURN, 88},
    {"RightCtrl", DIK_RCONTROL, VK_CONTROL, 228}, {"NumpadDivide", DIK_DIVIDE, VK_DIVIDE, 84},
    {"RightAlt", DIK_RMENU, VK_MENU, 230}, {"Pause", DIK_PAUSE, VK_PAUSE, 72},
    {"Home", DIK_HOME, VK_HOME, 74}, {"Up", DIK_UP, VK_UP, 82}, {"PageUp", DIK_PRIOR, VK_PRIOR, 75},
    {"Left", DIK_LEFT, VK_LEFT, 80}, {"Right", DIK_RIGHT, VK_RIGHT, 79}, {"End", DIK_END, VK_END, 77},
    {"Down", DIK_DOWN, VK_DOWN, 81}, {"PageDown", DIK_NEXT, VK_NEXT, 78},
    {"Insert", DIK_INSERT, VK_INSERT, 73}, {"Delete", DIK_DELETE, VK_DELETE, 76},
});

// A linear scan shared by the three lookups: each passes a predicate on one field.
template <typename Match>
std::optional<KeyInfo> findKey(Match match) {
    // The first entry in table order that matches is returned as a copy of that entry, not a
    // reference into the table.
    for (const KeyInfo& key : kKeys)
        if (match(key)) return key;
    // An empty optional means the value is not in the table; callers must check it before use.
    return std::nullopt;
}

}  // namespace

// The span views the constant table itself, which lasts for the whole program, so callers may keep
// it.
std::span<const KeyInfo> keyTable() { return kKeys; }

std::optional<KeyInfo> keyByScancode(uint16_t scancode) {
    // Scancodes absent from the table, such as those of keys it does not list, give an empty
    // result.
    return findKey([&](const KeyInfo& k) { return k.scancode == scancode; });
}

std::optional<KeyInfo> keyByDik(uint8_t dik) {
    return findKey([&](const KeyInfo& k) { return k.dik == dik; });
}

std::optional<KeyInfo> keyByName(std::string_view name) {
    // The comparison is exact and case-sensitive: keyByName("q") finds nothing, because the entry
    // is named "Q".
    return findKey([&](const KeyInfo& k) { return k.name == name; });
}

}  // namespace plat
