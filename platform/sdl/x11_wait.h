// The X server connection under an SDL window, so the yield can sleep on it directly:
// SDL's own wait checks the connection with several system calls each time, which on a
// yield that runs a thousand times a second is most of an idle game's processor use.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>

namespace plat {

class X11Wait {
public:
    // Finds the connection of the window; unusable when the window is not on X11.
    void attach(SDL_Window* window);
    void detach();
    bool usable() const { return m_fd >= 0; }

    // Events Xlib has read from the connection already and holds for SDL to take.
    bool hasQueuedEvents() const;
    // Sleeps until the server sends something, one of two other descriptors (-1 for none)
    // becomes readable, or the moment given. True when the connection has something to
    // read (or the wait was broken off: look anyway).
    bool wait(std::chrono::steady_clock::time_point until, int other = -1, int another = -1) const;

private:
    void* m_display = nullptr;   // Xlib's Display, kept opaque so X11's macros stay here
    int m_fd = -1;
};

// A signal another thread raises to wake the wait, such as the voice's thread when the
// synthesizer has said a text: a descriptor for the wait to sleep on, readable once
// raised until cleared. Raising it again before it is cleared costs nothing.
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    int descriptor() const { return m_fd; }   // -1 where it could not be made
    void raise();
    // After the wait. What raised it is to be seen by then, so a raise while it clears
    // is not lost: the yield returns to a program that looks.
    void clear();

private:
    int m_fd;
    std::atomic<bool> m_raised{false};
};

}  // namespace plat
