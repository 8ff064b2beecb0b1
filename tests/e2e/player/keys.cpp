// XTest taps into the window that has the focus.
#include "e2e/player/keys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace e2e::player {

// Only a non-empty name opens a display; if XOpenDisplay fails it returns null, and every tap then
// returns false.
Keys::Keys(const std::string& display) {
    if (!display.empty()) m_display = XOpenDisplay(display.c_str());
}

Keys::~Keys() {
    if (m_display) XCloseDisplay(m_display);
}

bool Keys::tap(const std::string& name) {
    if (!m_display) return false;
    const KeySym symbol = XStringToKeysym(name.c_str());
    // A name that is no keysym, or a keysym with no key on this keyboard, gives code 0 and the tap
    // is refused.
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(m_display, symbol);
    if (code == 0) return false;
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    // Waits until the server has processed the press and the release before returning.
    XSync(m_display, False);
    return true;
}

}  // namespace e2e::player
