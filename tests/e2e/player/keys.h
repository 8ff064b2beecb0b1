// Keys typed straight into the X server with the XTest extension: a tap costs a few
// microseconds, where starting xdotool costs tens of milliseconds on a busy machine.
#pragma once

#include <string>

struct _XDisplay;

namespace e2e::player {

class Keys {
public:
    explicit Keys(const std::string& display);
    ~Keys();
    Keys(const Keys&) = delete;
    Keys& operator=(const Keys&) = delete;

    bool ready() const { return m_display != nullptr; }
    // Presses and releases the key of this X key name ("Left", "KP_0"); false when unknown.
    bool tap(const std::string& name);

private:
    _XDisplay* m_display = nullptr;
};

}  // namespace e2e::player
