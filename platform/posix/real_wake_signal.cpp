// The wake signal on Linux: an eventfd, readable while its counter is above zero.
#include "platform/wake_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace plat {

WakeSignal::WakeSignal()
    : m_native(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_usable(m_native >= 0) {}

WakeSignal::~WakeSignal() {
    if (m_usable) ::close(static_cast<int>(m_native));
}

void WakeSignal::signal() {
    const uint64_t one = 1;
    const ssize_t written = ::write(static_cast<int>(m_native), &one, sizeof one);
    (void)written;   // a full counter is still readable: the wake is not lost
}

void WakeSignal::drain() {
    uint64_t count = 0;
    const ssize_t got = ::read(static_cast<int>(m_native), &count, sizeof count);
    (void)got;   // nothing to read is already quiet
}

}  // namespace plat
