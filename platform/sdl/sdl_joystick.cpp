// Game controllers through SDL's joystick API, read as DirectInput's standard joystick:
// X and Y scaled into the range set, with dead zone and saturation, and 32 buttons.
#include "platform/sdl/sdl_joystick.h"

#include "platform/sdl/sdl_input.h"

#include <algorithm>

namespace plat {
namespace {

// Each open controller shares the system's registry. The registry's background flag gates
// acquisition, and its acquired set of instance ids tells pumpEvents whose changes matter.
class SdlJoystick final : public Joystick {
public:
    // The instance id is taken once here. It keys the registry's acquired set and is compared with
    // each event's `which` in isChange.
    SdlJoystick(SDL_Joystick* joystick, std::shared_ptr<JoystickRegistry> registry)
        : m_joystick(joystick), m_id(SDL_JoystickInstanceID(joystick)), m_registry(std::move(registry)) {}

    // Unacquiring first removes the id from the registry, so later events stop counting as
    // changes. Quitting the subsystem balances the extra SDL_InitSubSystem made in open; SDL
    // counts these.
    ~SdlJoystick() override {
        unacquire();
        SDL_JoystickClose(m_joystick);
        // The subsystem stays up for as long as a joystick is open.
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // Any axis other than X is stored as Y (index 1). Values outside 0..10000 are clamped.
    void setDeadZone(JoyAxis axis, int32_t tenThousandths) override {
        m_axes[index(axis)].deadZone = std::clamp(tenThousandths, 0, 10000);
    }

    void setSaturation(JoyAxis axis, int32_t tenThousandths) override {
        m_axes[index(axis)].saturation = std::clamp(tenThousandths, 0, 10000);
    }

    // An empty or reversed range is refused and the previous range stays in force.
    InputResult setRange(int32_t minimum, int32_t maximum) override {
        if (minimum >= maximum) return InputResult::Failed;
        m_minimum = minimum;
        m_maximum = maximum;
        return InputResult::Ok;
    }

    // Acquisition fails in the background or after unplugging. On success the id goes into the
    // shared set.
    InputResult acquire() override {
        if (m_registry->background || !SDL_JoystickGetAttached(m_joystick)) return InputResult::Failed;
        m_acquired = true;
        m_registry->acquired.insert(m_id);
        return InputResult::Ok;
    }

    void unacquire() override {
        m_acquired = false;
        m_registry->acquired.erase(m_id);
    }

    // SDL_JoystickUpdate refreshes the state of every open joystick, not only this one.
    InputResult poll() override {
        const InputResult ready = checkReady();
        if (ready != InputResult::Ok) return ready;
        SDL_JoystickUpdate();
        return InputResult::Ok;
    }

    // Only axes 0 and 1 are read. Buttons the device lacks read 0, and buttons beyond the state's
    // size are ignored.
    InputResult readState(JoyState& state) override {
        const InputResult ready = checkReady();
        if (ready != InputResult::Ok) return ready;
        state.x = scaleAxis(SDL_JoystickGetAxis(m_joystick, 0), m_axes[0], m_minimum, m_maximum);
        state.y = scaleAxis(SDL_JoystickGetAxis(m_joystick, 1), m_axes[1], m_minimum, m_maximum);
        const int buttons = std::min<int>(SDL_JoystickNumButtons(m_joystick), int(state.buttons.size()));
        state.buttons.fill(0);
        for (int i = 0; i < buttons; ++i) state.buttons[i] = SDL_JoystickGetButton(m_joystick, i) ? 0x80 : 0;
        return InputResult::Ok;
    }

private:
    static size_t index(JoyAxis axis) { return axis == JoyAxis::X ? 0 : 1; }

    // An unplugged device, or one of a program gone to the background, loses its
    // acquisition once, then reads as not acquired.
    InputResult checkReady() {
        // The not-acquired check comes first, so InputLost is returned only once. After that the
        // device reads as NotAcquired until acquired again.
        if (!m_acquired) return InputResult::NotAcquired;
        if (m_registry->background || !SDL_JoystickGetAttached(m_joystick)) {
            unacquire();
            return InputResult::InputLost;
        }
        return InputResult::Ok;
    }

    SDL_Joystick* m_joystick;
    SDL_JoystickID m_id;
    std::shared_ptr<JoystickRegistry> m_registry;
    std::array<AxisProperties, 2> m_axes{};
    int32_t m_minimum = 0;
    int32_t m_maximum = 10000;
    bool m_acquired = false;
};

}  // namespace

// The joystick subsystem is started here; the destructor quits it only if this start succeeded.
SdlJoystickSystem::SdlJoystickSystem() {
    // The joystick tool reads the controller while its own (non-SDL) window has focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    m_started = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

SdlJoystickSystem::~SdlJoystickSystem() {
    if (m_started) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// SDL_NumJoysticks reports an error as a negative number, which counts as no controllers.
int SdlJoystickSystem::count() {
    if (!m_started) return 0;
    return std::max(SDL_NumJoysticks(), 0);
}

std::string SdlJoystickSystem::name(int index) {
    if (index < 0 || index >= count()) return {};
    const char* name = SDL_JoystickNameForIndex(index);
    return name ? name : "";
}

// On success the subsystem is initialised once more, so it outlives this system object for as long
// as the joystick lives.
std::unique_ptr<Joystick> SdlJoystickSystem::open(int index) {
    if (index < 0 || index >= count()) return nullptr;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick) return nullptr;
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);   // held by the joystick until it closes
    return std::make_unique<SdlJoystick>(joystick, m_registry);
}

// Only axis, button, hat and removal events name a joystick; every other event is no change.
bool SdlJoystickSystem::isChange(const SDL_Event& event) const {
    SDL_JoystickID id;
    switch (event.type) {
    case SDL_JOYAXISMOTION: id = event.jaxis.which; break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: id = event.jbutton.which; break;
    case SDL_JOYHATMOTION: id = event.jhat.which; break;
    case SDL_JOYDEVICEREMOVED: id = event.jdevice.which; break;
    default: return false;
    }
    // A removal always reaches an acquired joystick's owner; other changes only in the foreground.
    if (event.type != SDL_JOYDEVICEREMOVED && m_registry->background) return false;
    return m_registry->acquired.count(id) > 0;
}

// Every pending event between SDL_JOYAXISMOTION and SDL_JOYBATTERYUPDATED is drained, 64 at a
// time. isChange runs before the `||`, so no event's check is skipped.
bool SdlJoystickSystem::pumpEvents() {
    if (!m_started) return false;
    SDL_PumpEvents();
    bool changed = false;
    SDL_Event events[64];
    int got;
    while ((got = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED)) > 0) {
        for (int i = 0; i < got; ++i) changed = isChange(events[i]) || changed;
    }
    return changed;
}

// A system whose subsystem failed to start is destroyed here, and its destructor then quits
// nothing.
std::unique_ptr<JoystickSystem> openJoystickSystem() {
    auto system = std::make_unique<SdlJoystickSystem>();
    if (!system->started()) return nullptr;
    return system;
}

}  // namespace plat
