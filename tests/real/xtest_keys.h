// Keys typed on an X display as xdotool types them (the XTest extension), from a
// connection of its own. Xlib and XTest are opened at run time, so nothing links them,
// and Xlib's header (whose macros clash with other headers) is not needed.
#pragma once

#include <X11/keysym.h>
#include <dlfcn.h>

namespace realtest {

class XTestKeys {
public:
    // Connects to $DISPLAY; open() is false without Xlib, XTest or a display.
    XTestKeys() {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst) return;
        m_open = reinterpret_cast<decltype(m_open)>(dlsym(x11, "XOpenDisplay"));
        m_close = reinterpret_cast<decltype(m_close)>(dlsym(x11, "XCloseDisplay"));
        m_keycode = reinterpret_cast<decltype(m_keycode)>(dlsym(x11, "XKeysymToKeycode"));
        m_sync = reinterpret_cast<decltype(m_sync)>(dlsym(x11, "XSync"));
        m_flush = reinterpret_cast<decltype(m_flush)>(dlsym(x11, "XFlush"));
        m_fake = reinterpret_cast<decltype(m_fake)>(dlsym(xtst, "XTestFakeKeyEvent"));
        if (m_open && m_close && m_keycode && m_sync && m_flush && m_fake) m_display = m_open(nullptr);
    }
    ~XTestKeys() {
        if (m_display) m_close(m_display);
    }
    XTestKeys(const XTestKeys&) = delete;
    XTestKeys& operator=(const XTestKeys&) = delete;

    bool open() const { return m_display != nullptr; }

    // Presses or releases the key and waits for the server to have handled it: when this
    // returns, the server has sent the key event to the window's program.
    void send(unsigned long keysym, bool down) {
        m_fake(m_display, m_keycode(m_display, keysym), down, 0);
        m_sync(m_display, 0);
    }
    // Sends the key on its way without waiting for the server.
    void post(unsigned long keysym, bool down) {
        m_fake(m_display, m_keycode(m_display, keysym), down, 0);
        m_flush(m_display);
    }
    void tap(unsigned long keysym) {
        send(keysym, true);
        send(keysym, false);
    }

private:
    // Xlib's Display is opaque here; Bool is an int and a KeyCode a byte.
    void* (*m_open)(const char*) = nullptr;
    int (*m_close)(void*) = nullptr;
    unsigned char (*m_keycode)(void*, unsigned long) = nullptr;
    int (*m_sync)(void*, int) = nullptr;
    int (*m_flush)(void*) = nullptr;
    int (*m_fake)(void*, unsigned, int, unsigned long) = nullptr;
    void* m_display = nullptr;
};

}  // namespace realtest
