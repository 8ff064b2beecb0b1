// The window's wait on Linux: sleeping on an SDL window's X connection with one system
// call per wait.
#include "platform/sdl/window_wait.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <poll.h>
#include <time.h>

namespace plat {

// With an X display SDL is held to it: otherwise it would probe Wayland first (and
// complain on the terminal), and fall back to an invisible "offscreen" display when
// the X server refuses the connection, which it does for a moment while it resets
// after its last client left. A window there would never get a key, so the
// connection is tried again for a while instead.
bool startSdlVideo() {
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (requested && *requested) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const char* display = std::getenv("DISPLAY");
    const bool x11 = display && *display;
    if (x11) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    for (int attempt = 0; attempt < (x11 ? 40 : 1); ++attempt) {
        if (attempt > 0) SDL_Delay(50);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) continue;
        const std::string driver = SDL_GetCurrentVideoDriver();
        if (driver != "offscreen" && driver != "dummy") return true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return false;
}

void WindowWait::attach(SDL_Window* window) {
    detach();
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    if (!display) return;
    m_display = display;
    m_fd = ConnectionNumber(display);
    m_attached = true;
#else
    (void)window;
#endif
}

void WindowWait::detach() {
    m_attached = false;
    m_display = nullptr;
    m_fd = -1;
}

bool WindowWait::hasQueuedEvents() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    // Xlib's own queue length: a field read, no request and no system call.
    return m_display && QLength(static_cast<Display*>(m_display)) > 0;
#else
    return false;
#endif
}

bool WindowWait::wait(std::chrono::steady_clock::time_point until, const WakeSignal* other,
                      const WakeSignal* another) const {
    if (!m_attached) return false;
    // A negative descriptor is passed over by the poll.
    const auto descriptor = [](const WakeSignal* signal) {
        return signal && signal->usable() ? static_cast<int>(signal->native()) : -1;
    };
    pollfd watched[3] = {{m_fd, POLLIN, 0}, {descriptor(other), POLLIN, 0}, {descriptor(another), POLLIN, 0}};
    const auto left = std::max(until - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    const int ready = ::ppoll(watched, 3, &timeout, nullptr);
    return ready < 0 || watched[0].revents != 0;
}

}  // namespace plat
