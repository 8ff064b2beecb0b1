// The keyboard state table and the joystick axis scaling.
#include "platform/sdl/sdl_input.h"

#include "platform/keycodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plat {

// The key reads as down until released. It is also latched as tapped, but only while the program
// has read the state within the last kReadingYields yields. After 51 yields without a read, a
// press during a menu's long wait is not replayed at the next read.
void KeyStateKeyboard::pressKey(uint8_t dik) {
    m_down[dik] = true;
    if (m_yieldsSinceRead <= kReadingYields) m_tapped[dik] = true;
}

// The count stops at kReadingYields + 1, so a menu waiting for hours never overflows it. readState
// sets it back to 0.
void KeyStateKeyboard::yielded() {
    if (m_yieldsSinceRead <= kReadingYields) ++m_yieldsSinceRead;
}

void KeyStateKeyboard::releaseKey(uint8_t dik) { m_down[dik] = false; }

// Losing focus drops every held and tapped key, so nothing stays stuck down while away. acquire
// fails until focus returns.
void KeyStateKeyboard::setFocus(bool focused) {
    m_focused = focused;
    if (focused) return;
    m_down.fill(false);
    m_tapped.fill(false);
    m_acquired = false;
}

InputResult KeyStateKeyboard::acquire() {
    if (!m_focused) return InputResult::Failed;
    m_acquired = true;
    return InputResult::Ok;
}

void KeyStateKeyboard::unacquire() { m_acquired = false; }

InputResult KeyStateKeyboard::readState(std::array<uint8_t, 256>& state) {
    if (!m_focused || !m_acquired) return InputResult::NotAcquired;
    // A key that went down and up since the last read still reads as down this once.
    for (size_t i = 0; i < state.size(); ++i) state[i] = (m_down[i] || m_tapped[i]) ? 0x80 : 0;
    m_tapped.fill(false);
    m_yieldsSinceRead = 0;
    return InputResult::Ok;
}

// An unknown DirectInput code gives 0. With a layout set, the key's symbol decides; without one,
// the table's US placement does.
int KeyStateKeyboard::virtualKeyAt(uint8_t dik) {
    const std::optional<KeyInfo> key = keyByDik(dik);
    if (!key) return 0;
    return m_symbolAt ? virtualKeyOf(m_symbolAt(key->scancode), key->scancode) : key->vk;
}

// A lowercase letter becomes its uppercase code: 'q' gives 'Q'. A digit keeps its own character
// code.
uint8_t virtualKeyOf(int32_t symbol, uint16_t scancode) {
    if (symbol >= 'a' && symbol <= 'z') return static_cast<uint8_t>(symbol - 'a' + 'A');
    if (symbol >= '0' && symbol <= '9') return static_cast<uint8_t>(symbol);
    // Windows' names for the punctuation keys: the first four on every layout, the rest
    // where a US keyboard has them.
    switch (symbol) {
        case ',': return VK_OEM_COMMA;
        case '.': return VK_OEM_PERIOD;
        case '-': return VK_OEM_MINUS;
        case '+':
        case '=': return VK_OEM_PLUS;
        case ';': return VK_OEM_1;
        case '/': return VK_OEM_2;
        case '`': return VK_OEM_3;
        case '[': return VK_OEM_4;
        case '\\': return VK_OEM_5;
        case ']': return VK_OEM_6;
        case '\'': return VK_OEM_7;
        default: break;
    }
    // Any other symbol, including SDL's bit-30 scancode symbols, falls back to the key's place.
    const std::optional<KeyInfo> key = keyByScancode(scancode);
    return key ? key->vk : 0;
}

// For example, raw 16384 with dead zone 1000, saturation 9000 and range 0..10000 gives travel of
// about 5000.15. That scales to (5000.15 - 1000) / 8000 * 10000 ≈ 5000.2 and lands at 5000 +
// 0.50002 * 5000 ≈ 7500.
int32_t scaleAxis(int32_t raw, const AxisProperties& properties, int32_t minimum, int32_t maximum) {
    // Travel from the centre in ten-thousandths, reaching +-10000 at both ends.
    raw = std::clamp(raw, -32768, 32767);
    // The two halves use different divisors so that both -32768 and 32767 reach exactly 10000.
    const double travel = raw >= 0 ? raw * 10000.0 / 32767.0 : raw * 10000.0 / 32768.0;
    const double deadZone = std::clamp(properties.deadZone, 0, 10000);
    // The division below only runs when the dead zone is below the magnitude and the magnitude is
    // below the saturation. Its denominator is therefore positive even when saturation is set at
    // or below the dead zone.
    const double saturation = std::clamp(properties.saturation, 0, 10000);
    const double magnitude = std::abs(travel);
    double scaled;
    if (magnitude <= deadZone) scaled = 0.0;
    else if (magnitude >= saturation) scaled = 10000.0;
    else scaled = (magnitude - deadZone) / (saturation - deadZone) * 10000.0;
    if (travel < 0) scaled = -scaled;
    // The range ends are added in double, so extreme int32 ranges cannot overflow.
    const double centre = (static_cast<double>(minimum) + maximum) / 2.0;
    const double half = (static_cast<double>(maximum) - minimum) / 2.0;
    return static_cast<int32_t>(std::lround(centre + scaled / 10000.0 * half));
}

}  // namespace plat
