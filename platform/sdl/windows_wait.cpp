// The window's wait on Windows: sleeping on the thread's message queue, where the game
// window's messages (keys among them) arrive, and on the wake signals' events, with one
// system call per wait.
#include "platform/sdl/window_wait.h"

#include <SDL_syswm.h>

#include <windows.h>

#include <algorithm>
#include <string>

namespace plat {

bool startSdlVideo() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (driver == "windows") return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

void WindowWait::attach(SDL_Window* window) {
    detach();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return;
    // The window's messages come to the thread that made it: this one.
    m_attached = true;
}

void WindowWait::detach() { m_attached = false; }

// The wait below returns at once for any message in the queue, seen or not.
bool WindowWait::hasQueuedEvents() const { return false; }

bool WindowWait::wait(std::chrono::steady_clock::time_point until, const WakeSignal* other,
                      const WakeSignal* another) const {
    if (!m_attached) return false;
    HANDLE handles[2];
    DWORD count = 0;
    for (const WakeSignal* signal : {other, another}) {
        if (signal && signal->usable()) handles[count++] = reinterpret_cast<HANDLE>(signal->native());
    }
    // Whole milliseconds, rounded up: a wake before the moment would only wait again.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    const DWORD ms = static_cast<DWORD>(std::clamp<long long>(left, 0, 60000));
    const DWORD woke = ::MsgWaitForMultipleObjectsEx(count, handles, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return woke == WAIT_OBJECT_0 + count || woke == WAIT_FAILED;
}

}  // namespace plat
