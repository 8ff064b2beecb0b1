// SDL's joysticks behind the platform's joystick interface (used by the SDL platform
// and by programs that open the joysticks alone).
#pragma once

#include "platform/real.h"

#include <SDL.h>

#include <memory>
#include <set>

namespace plat {

// What the system and its open joysticks share: which devices are acquired, and
// whether the program is in the background.
struct JoystickRegistry {
    std::set<SDL_JoystickID> acquired;
    bool background = false;
};

class SdlJoystickSystem final : public JoystickSystem {
public:
    SdlJoystickSystem();
    ~SdlJoystickSystem() override;
    bool started() const { return m_started; }

    int count() override;
    std::string name(int index) override;
    std::unique_ptr<Joystick> open(int index) override;
    bool pumpEvents() override;

    // True when the event is a change of an acquired joystick (including its removal).
    bool isChange(const SDL_Event& event) const;
    // A game window that loses focus takes the joysticks with it, as a foreground
    // device: they lose their acquisition and cannot be acquired until it is back.
    void setBackground(bool background) { m_registry->background = background; }

private:
    bool m_started = false;
    std::shared_ptr<JoystickRegistry> m_registry = std::make_shared<JoystickRegistry>();
};

}  // namespace plat
