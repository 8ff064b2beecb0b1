// The rules of the keyboard and joystick reads, kept apart from SDL so they can be
// checked on their own: the state table with its quick-tap latch and focus rule, and
// the axis scaling with dead zone, saturation and range.
#pragma once

#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <functional>

namespace plat {

// The system keyboard as DirectInput reads it, fed with key events by the yield.
class KeyStateKeyboard final : public Keyboard {
public:
    void pressKey(uint8_t dik);
    void releaseKey(uint8_t dik);
    // A window with focus may acquire the keyboard; losing focus releases every key
    // and the acquisition, as a foreground device does.
    void setFocus(bool focused);
    bool hasFocus() const { return m_focused; }
    // The yield ran. A program that stopped reading the state (a menu, a prompt) gets
    // no quick taps from the time it did not read: such a key was over before anyone looked.
    void yielded();

    InputResult acquire() override;
    void unacquire() override;
    InputResult readState(std::array<uint8_t, 256>& state) override;
    int virtualKeyAt(uint8_t dik) override;
    // Where the keys' symbols come from (see virtualKeyOf); without it, every key is
    // taken to be where a US keyboard has it.
    void setLayout(std::function<int32_t(uint16_t scancode)> symbolAt) { m_symbolAt = std::move(symbolAt); }

private:
    std::function<int32_t(uint16_t)> m_symbolAt;
    std::array<bool, 256> m_down{};
    std::array<bool, 256> m_tapped{};   // went down since the last read
    // A program reading the state does so every pass, and a pass yields once or a few
    // times; a menu yields every millisecond for as long as the player thinks.
    static constexpr int kReadingYields = 50;
    int m_yieldsSinceRead = 0;
    bool m_focused = false;
    bool m_acquired = false;
};

// The virtual-key code of a key event, as Windows gives it: by the player's layout for the
// letters, the digits and the punctuation keys Windows names by their character, and by
// the key's place for every other key (and for a character Windows names by place, as it
// does for non-Latin letters). `symbol` is the key's symbol as SDL gives it: the character
// the key types without modifiers, or, for a key without one, a scancode with bit 30 set;
// `scancode` is the key's place (the USB usage number). 0 when neither names a known key.
uint8_t virtualKeyOf(int32_t symbol, uint16_t scancode);

// One axis's property settings, in ten-thousandths of its travel from the centre.
struct AxisProperties {
    int32_t deadZone = 0;
    int32_t saturation = 10000;
};

// Scales a raw axis value (-32768..32767) into minimum..maximum: travel within the dead
// zone reads as the centre, beyond the saturation as the end, linearly in between.
int32_t scaleAxis(int32_t raw, const AxisProperties& properties, int32_t minimum, int32_t maximum);

}  // namespace plat
