// The rules of the keyboard and joystick reads, kept apart from SDL so they can be
// checked on their own: the state table with its quick-tap latch and focus rule, and
// the axis scaling with dead zone, saturation and range.
#pragma once

#include "platform/platform.h"

#include <array>
#include <cstdint>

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

private:
    std::array<bool, 256> m_down{};
    std::array<bool, 256> m_tapped{};   // went down since the last read
    // A program reading the state does so every pass, and a pass yields once or a few
    // times; a menu yields every millisecond for as long as the player thinks.
    static constexpr int kReadingYields = 50;
    int m_yieldsSinceRead = 0;
    bool m_focused = false;
    bool m_acquired = false;
};

// One axis's property settings, in ten-thousandths of its travel from the centre.
struct AxisProperties {
    int32_t deadZone = 0;
    int32_t saturation = 10000;
};

// Scales a raw axis value (-32768..32767) into minimum..maximum: travel within the dead
// zone reads as the centre, beyond the saturation as the end, linearly in between.
int32_t scaleAxis(int32_t raw, const AxisProperties& properties, int32_t minimum, int32_t maximum);

}  // namespace plat
