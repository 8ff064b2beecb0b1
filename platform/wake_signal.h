// A signal one thread raises to wake another's wait: OpenAL's event thread when the mixer
// ends a one-shot, the voice's thread when a text has been said. The waiting thread
// sleeps on its native handle (an eventfd on Linux, an event on Windows), which stays
// raised until cleared.
#pragma once

#include <atomic>
#include <cstdint>

namespace plat {

class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    bool usable() const { return m_usable; }
    // What a wait sleeps on: a descriptor, readable while raised (Linux); an event
    // handle, signalled while raised (Windows).
    intptr_t native() const { return m_native; }
    // From any thread. Every raise reaches the handle, so none is lost to a clear that
    // runs at the same moment.
    void raise() {
        if (!m_usable) return;
        signal();
        m_raised.store(true);   // after the signal: a clear that misses it leaves it for the next
    }
    // After the wait, when the waiting thread looks at what may have happened. Costs
    // nothing when it was not raised since the last clear.
    void clear() {
        if (m_raised.exchange(false)) drain();
    }

private:
    void signal();   // makes the handle raised
    void drain();    // makes it quiet again

    intptr_t m_native;
    bool m_usable;
    std::atomic<bool> m_raised{false};
};

}  // namespace plat
