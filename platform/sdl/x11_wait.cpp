// Sleeping on an SDL window's X connection with one system call per wait.
#include "platform/sdl/x11_wait.h"

#include <SDL_syswm.h>

#include <algorithm>

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace plat {

void X11Wait::attach(SDL_Window* window) {
    detach();
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    if (!display) return;
    m_display = display;
    m_fd = ConnectionNumber(display);
#else
    (void)window;
#endif
}

void X11Wait::detach() {
    m_display = nullptr;
    m_fd = -1;
}

bool X11Wait::hasQueuedEvents() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    // Xlib's own queue length: a field read, no request and no system call.
    return m_display && QLength(static_cast<Display*>(m_display)) > 0;
#else
    return false;
#endif
}

bool X11Wait::wait(std::chrono::steady_clock::time_point until, int other, int another) const {
    if (m_fd < 0) return false;
    // A negative descriptor is passed over by the poll.
    pollfd watched[3] = {{m_fd, POLLIN, 0}, {other, POLLIN, 0}, {another, POLLIN, 0}};
    const auto left = std::max(until - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    const int ready = ::ppoll(watched, 3, &timeout, nullptr);
    return ready < 0 || watched[0].revents != 0;
}

WakeSignal::WakeSignal() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeSignal::~WakeSignal() {
    if (m_fd >= 0) ::close(m_fd);
}

void WakeSignal::raise() {
    if (m_fd < 0 || m_raised.exchange(true)) return;
    const uint64_t one = 1;
    const ssize_t written = ::write(m_fd, &one, sizeof one);
    (void)written;   // a full counter is still readable: the wake is not lost
}

void WakeSignal::clear() {
    if (!m_raised.load()) return;
    uint64_t count = 0;
    const ssize_t got = ::read(m_fd, &count, sizeof count);
    (void)got;
    m_raised.store(false);
}

}  // namespace plat
