// The wake signal on Windows: a manual-reset event, signalled while raised.
#include "platform/wake_signal.h"

#include <windows.h>

namespace plat {

WakeSignal::WakeSignal()
    : m_native(reinterpret_cast<intptr_t>(::CreateEventW(nullptr, TRUE, FALSE, nullptr))), m_usable(m_native != 0) {}

WakeSignal::~WakeSignal() {
    if (m_usable) ::CloseHandle(reinterpret_cast<HANDLE>(m_native));
}

void WakeSignal::signal() { ::SetEvent(reinterpret_cast<HANDLE>(m_native)); }

void WakeSignal::drain() { ::ResetEvent(reinterpret_cast<HANDLE>(m_native)); }

}  // namespace plat
