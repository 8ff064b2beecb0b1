// The display system under an SDL window, so the yield can sleep on it directly: SDL's
// own wait looks at the system with several calls each time (on X11), or sleeps in whole
// ticks of the system clock (on Windows), which on a yield that runs a thousand times a
// second is most of an idle game's processor use or a late key. On Linux the wait sleeps
// on the X server's connection (x11_wait.cpp), on Windows on the thread's message queue
// (windows_wait.cpp).
#pragma once

#include "platform/wake_signal.h"

#include <SDL.h>

#include <chrono>

namespace plat {

// Starts SDL's video on the system's display; false when there is none to open a window on.
bool startSdlVideo();

class WindowWait {
public:
    // Finds what the window's events arrive through; unusable when it cannot be slept on.
    void attach(SDL_Window* window);
    void detach();
    bool usable() const { return m_attached; }

    // Events the system has taken in already and holds for SDL to take.
    bool hasQueuedEvents() const;
    // Sleeps until the display system has something for SDL, one of two signals (null for
    // none) is raised, or the moment given. True when SDL should read the display system
    // (or the wait was broken off: look anyway).
    bool wait(std::chrono::steady_clock::time_point until, const WakeSignal* other = nullptr,
              const WakeSignal* another = nullptr) const;

private:
    bool m_attached = false;
    void* m_display = nullptr;   // X11: Xlib's Display, kept opaque so X11's macros stay in x11_wait.cpp
    int m_fd = -1;               // X11: the connection's descriptor
};

}  // namespace plat
