// The real machine: an SDL2 window with its keyboard, joystick, clipboard and message
// boxes; the clock; and the sound, file, settings and HTTP pieces put together.
#include "platform/real.h"

#include "platform/keycodes.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_joystick.h"
#include "platform/sdl/window_wait.h"
#include "platform/wake_signal.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace plat {
namespace {

int shiftMask(Uint16 modifiers) {
    int mask = 0;
    if (modifiers & KMOD_SHIFT) mask |= ShiftKey;
    if (modifiers & KMOD_CTRL) mask |= CtrlKey;
    if (modifiers & KMOD_ALT) mask |= AltKey;
    return mask;
}

class SdlPlatform final : public Platform {
public:
    explicit SdlPlatform(const RealOptions& options)
        : m_options(options), m_start(std::chrono::steady_clock::now()) {
        // OpenAL Soft reads its settings when it starts; they are chosen before any thread runs.
        useShippedSoundSettings();
        // Ctrl+C and SIGTERM keep ending the program as they do for any other.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The black window is painted straight through the display system. Left to itself
        // SDL would start OpenGL for that, with its threads and memory, and would remake
        // the window for it on the first paint, under a new window id.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        m_events = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
        m_video = startSdlVideo();
        m_joysticks = std::make_unique<SdlJoystickSystem>();
        m_keyboard.setLayout([](uint16_t scancode) -> int32_t {
            return SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
        });
    }

    ~SdlPlatform() override {
        closeWindow();
        m_sound.reset();
        m_joysticks.reset();
        if (m_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (m_events) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    bool openWindow(std::string_view caption) override {
        if (!m_video) return false;
        const std::string title(caption);
        if (m_window) {
            // Opening the open window retitles it and brings it to the front.
            SDL_SetWindowTitle(m_window, title.c_str());
        } else {
            m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 480, 320,
                                        SDL_WINDOW_SHOWN);
            if (!m_window) return false;
            m_windowId = SDL_GetWindowID(m_window);
            m_wait.attach(m_window);
            // Keys are read as keys: no text composition may swallow them.
            SDL_StopTextInput();
            setFocus((SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS) != 0);
        }
        // Take the keyboard at once, also on an X server without a window manager.
        SDL_RaiseWindow(m_window);
        SDL_SetWindowInputFocus(m_window);
        m_pumpSoon = true;
        return true;
    }

    void closeWindow() override {
        if (!m_window) return;
        m_wait.detach();
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        m_windowId = 0;
        setFocus(false);
    }

    void setEventSink(WindowEvents* sink) override { m_sink = sink; }

    void doEvents() override {
        if (yield(Clock::now() + kLongestPlainWait)) m_deliveredSinceWait = true;
    }

    // The wait ends in time for the deadline, a one-shot's end, the sound device's check
    // and SDL's housekeeping; it stays as short as the plain yield's after a pass that an
    // event may have changed (one was delivered since the last waiting yield began), and
    // while a joystick must be polled. Only a longer wait sleeps on the sound's end signal:
    // arming it for a millisecond would cost more than it saves.
    void doEventsUntil(int64_t deadline) override {
        const Clock::time_point now = Clock::now();
        const bool plain = std::exchange(m_deliveredSinceWait, false) || SDL_NumJoysticks() > 0;
        Clock::time_point until = m_start + std::chrono::milliseconds(std::min(deadline, nowMs() + kLongestWaitMs));
        if (m_sound) until = std::min({until, m_sound->takeWatchedEnd(m_wait.usable() && !plain), at(m_nextSoundCheck)});
        if (m_wait.usable()) until = std::min(until, at(m_nextPumpMs));
        if (plain || until <= now) until = now + kLongestPlainWait;
        m_deliveredSinceWait = yield(until);
        if (m_sound) m_sound->disarmEndSignal();
    }

    int64_t nowMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    }

    int64_t systemTickMs() override { return machineUptimeMs(); }

    DateTime currentDateTime() override { return localDateTime(); }

    SoundDevice* sound() override {
        if (!m_soundTried) {
            m_soundTried = true;
            m_sound = openOpenALSound(m_options.sound);
            if (m_sound && !m_sound->outputFile().empty())
                std::fprintf(stderr, "%s: no sound device could be opened; the sound is written to %s\n",
                             programName(), m_sound->outputFile().c_str());
        }
        return m_sound.get();
    }

    // Asked again after a failure or a lost daemon: the player may have started it since.
    // A text's end wakes the waiting yield, as a recording's end does.
    Voice* voice() override {
        if (!m_voice || !m_voice->isConnected())
            m_voice = openSystemVoice(500, [ended = m_textEnded] { ended->raise(); });
        return m_voice.get();
    }

    void playFatalSound(const std::string& path) override { playWaveFileSync(path); }

    Keyboard* keyboard() override { return &m_keyboard; }
    int joystickCount() override { return m_joysticks->count(); }
    std::unique_ptr<Joystick> openJoystick(int index) override { return m_joysticks->open(index); }

    // Every message reaches the player three ways: on standard error; in the voice of
    // their screen reader, through speech-dispatcher; and in a window the screen reader
    // reads (the message helper, or SDL's own box where the helper is missing), which
    // the game waits on until it is dismissed.
    MessageResult messageBox(std::string_view text, std::string_view title, MessageIcon icon,
                             MessageButtons buttons) override {
        std::fprintf(stderr, "%.*s: %.*s\n", int(title.size()), title.data(), int(text.size()), text.data());
        std::fflush(stderr);
        speakMessage(text);
        std::optional<MessageResult> answer = showSystemMessage(text, title, icon, buttons);
        if (!answer && m_video) answer = showSdlMessageBox(text, title, icon, buttons);
        if (m_window) {
            // The keyboard comes back to the game window.
            SDL_RaiseWindow(m_window);
            SDL_SetWindowInputFocus(m_window);
        }
        m_pumpSoon = true;
        // No window could show it: the safe answer is taken.
        return answer.value_or(buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Ok);
    }

    void notice(std::string_view text) override {
        std::fprintf(stderr, "%s: %.*s\n", programName(), int(text.size()), text.data());
        std::fflush(stderr);
        speakMessage(text);
    }

    void setClipboardText(std::string_view text) override {
        m_clipboard = std::string(text);
        if (!m_video) return;
        SDL_SetClipboardText(m_clipboard.c_str());
        m_pumpSoon = true;
    }

    std::string clipboardText() override {
        if (!m_video) return m_clipboard;
        char* text = SDL_GetClipboardText();
        m_pumpSoon = true;
        std::string result = text ? text : "";
        SDL_free(text);
        return result;
    }

    std::string programFolder() override { return programFolderPath(); }
    std::string systemFolder() override { return systemFolderPath(); }
    std::vector<std::string> recordingFolders() override { return plat::recordingFolders(); }

    std::string getSetting(std::string_view app, std::string_view section, std::string_view key,
                           std::string_view fallback) override {
        return IniSettings(settingsFolderPath()).get(app, section, key, fallback);
    }
    void saveSetting(std::string_view app, std::string_view section, std::string_view key,
                     std::string_view value) override {
        IniSettings(settingsFolderPath()).save(app, section, key, value);
    }
    void deleteSetting(std::string_view app, std::string_view section, std::string_view key) override {
        IniSettings(settingsFolderPath()).remove(app, section, key);
    }
    std::vector<std::pair<std::string, std::string>> getSettingSection(std::string_view app,
                                                                       std::string_view section) override {
        return IniSettings(settingsFolderPath()).section(app, section);
    }

    HttpResponse httpGet(const std::string& url, HttpTimeouts timeouts) override { return fetchUrl(url, timeouts); }
    bool isConnected(std::string_view serverAddress) override { return networkIsUp(serverAddress); }

private:
    using Clock = std::chrono::steady_clock;

    // The moment the clock reads ms.
    Clock::time_point at(int64_t ms) const { return m_start + std::chrono::milliseconds(ms); }

    // Waits for the next event until the moment given, then delivers what arrived. True
    // when an event was delivered.
    bool yield(Clock::time_point until) {
        m_keyboard.yielded();
        if (!m_events) {
            SDL_Delay(1);   // still a yield: no loop may spin a core
            return false;
        }
        if (m_wait.usable()) waitOnWindow(until);
        else waitOnSdl(until);
        m_textEnded->clear();
        bool delivered = false;
        bool joystickChanged = false;
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            delivered = true;
            if (m_joysticks->isChange(event)) joystickChanged = true;
            else handle(event);
        }
        if (joystickChanged && m_sink) m_sink->onJoystickChanged();
        // A lost sound device (headphones pulled out) is looked for twice a second.
        if (m_sound && nowMs() >= m_nextSoundCheck) {
            m_nextSoundCheck = nowMs() + 500;
            m_sound->keepConnected();
        }
        return delivered;
    }

    // With the game window up the yield sleeps on what its events arrive through (the X
    // connection, the Windows message queue), and SDL reads it only when something came: a
    // key wakes the sleep at once, and an idle pass costs one system call instead of SDL's
    // dozen. SDL still looks at everything now and then (kHousekeepingMs) for what it keeps
    // apart from the window (controllers coming and going, the screen saver), and at once
    // after the program itself spoke to the display system, whose answers may have brought
    // events along that were taken in but not handed to SDL yet.
    void waitOnWindow(Clock::time_point until) {
        bool pump = m_pumpSoon || nowMs() >= m_nextPumpMs || m_wait.hasQueuedEvents();
        if (!pump && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
            pump = m_wait.wait(until, m_sound ? m_sound->endSignal() : nullptr, m_voice ? m_textEnded.get() : nullptr);
        }
        if (pump) {
            SDL_PumpEvents();
            m_pumpSoon = false;
            m_nextPumpMs = nowMs() + kHousekeepingMs;
        } else if (SDL_NumJoysticks() > 0) {
            // Plugged-in controllers are read every pass, as SDL's own pump would.
            SDL_JoystickUpdate();
        }
    }

    // Without a window to sleep on (none yet, a display system it cannot sleep on): SDL's
    // own wait for the next event, in whole milliseconds and at least one. Without a
    // display SDL's wait would poll in whole ticks, so a plain sleep stands in.
    void waitOnSdl(Clock::time_point until) {
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        const int ms = static_cast<int>(std::clamp<int64_t>(left, 1, kLongestWaitMs));
        if (m_video) {
            SDL_WaitEventTimeout(nullptr, ms);   // leaves the event it found in the queue
        } else {
            SDL_Delay(static_cast<Uint32>(ms));
            SDL_PumpEvents();
        }
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: handleKey(event.key); break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != m_windowId) break;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) setFocus(true);
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) setFocus(false);
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) paintBlack();
            else if (event.window.event == SDL_WINDOWEVENT_CLOSE && m_sink) m_sink->onCloseRequested();
            break;
        case SDL_QUIT:
            if (m_window && m_sink) m_sink->onCloseRequested();
            break;
        default: break;
        }
    }

    // SDL's own message box: drawn with bare Xlib, so no screen reader sees it; only for
    // when the message helper is missing. None when it cannot be shown.
    std::optional<MessageResult> showSdlMessageBox(std::string_view text, std::string_view title, MessageIcon icon,
                                                   MessageButtons buttons) {
        const std::string message(text);
        const std::string caption(title);
        const SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                          int(MessageResult::Ok), "OK"};
        const SDL_MessageBoxButtonData yesNo[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, int(MessageResult::Yes), "Yes"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, int(MessageResult::No), "No"},
        };
        SDL_MessageBoxData box{};
        box.flags = icon == MessageIcon::Critical ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        box.window = m_window;
        box.title = caption.c_str();
        box.message = message.c_str();
        box.numbuttons = buttons == MessageButtons::YesNo ? 2 : 1;
        box.buttons = buttons == MessageButtons::YesNo ? yesNo : &ok;
        int pressed = -1;
        if (SDL_ShowMessageBox(&box, &pressed) != 0) return std::nullopt;
        if (pressed == int(MessageResult::Yes)) return MessageResult::Yes;
        // Closed without a button: No to a question, else OK.
        return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Ok;
    }

    // The keyboard and the joysticks are foreground devices of the game window.
    void setFocus(bool focused) {
        m_keyboard.setFocus(focused);
        m_joysticks->setBackground(m_window && !focused);
    }

    // The window shows nothing; it is painted black rather than left undrawn.
    void paintBlack() {
        SDL_Surface* surface = SDL_GetWindowSurface(m_window);
        if (!surface) return;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_UpdateWindowSurface(m_window);
        m_pumpSoon = true;   // the update waits for the server's answer
    }

    // The state table follows the key's place (the scancode), so play keys stay where they
    // are on any keyboard; the window's handlers get the virtual-key code of the layout's
    // key (the symbol), repeats included, as a Windows window would: the key marked Y
    // answers yes, and a code is typed as its letters are marked.
    void handleKey(const SDL_KeyboardEvent& key) {
        if (key.windowID != m_windowId) return;
        const auto scancode = static_cast<uint16_t>(key.keysym.scancode);
        const bool down = key.type == SDL_KEYDOWN;
        if (const std::optional<KeyInfo> place = keyByScancode(scancode)) {
            if (down && !key.repeat) m_keyboard.pressKey(place->dik);
            if (!down) m_keyboard.releaseKey(place->dik);
        }
        const uint8_t vk = virtualKeyOf(key.keysym.sym, scancode);
        if (!m_sink || vk == 0) return;
        const int shift = shiftMask(key.keysym.mod);
        if (down) m_sink->onKeyDown(vk, shift);
        else m_sink->onKeyUp(vk, shift);
    }

    // The longest sleep of the plain yield and of a waiting one, and how often SDL looks
    // at everything regardless.
    static constexpr Clock::duration kLongestPlainWait = std::chrono::milliseconds(1);
    static constexpr int64_t kLongestWaitMs = 1000;
    // A controller plugged in is noticed within a quarter second; keys and window events
    // come through the connection and wake the yield at once.
    static constexpr int64_t kHousekeepingMs = 250;

    RealOptions m_options;
    Clock::time_point m_start;
    bool m_events = false;
    bool m_video = false;
    SDL_Window* m_window = nullptr;
    Uint32 m_windowId = 0;
    WindowWait m_wait;
    bool m_pumpSoon = true;   // the program spoke to the display system: let SDL read it next yield
    int64_t m_nextPumpMs = 0;
    bool m_deliveredSinceWait = false;   // an event was delivered since the last waiting yield began
    WindowEvents* m_sink = nullptr;
    KeyStateKeyboard m_keyboard;
    std::unique_ptr<SdlJoystickSystem> m_joysticks;
    std::unique_ptr<OpenALSound> m_sound;
    std::unique_ptr<Voice> m_voice;
    // Raised by the voice's thread when a text has been said; shared, since a thread stuck
    // in a daemon that stopped answering may outlive the platform.
    std::shared_ptr<WakeSignal> m_textEnded = std::make_shared<WakeSignal>();
    bool m_soundTried = false;
    int64_t m_nextSoundCheck = 0;
    std::string m_clipboard;
};

}  // namespace

std::unique_ptr<Platform> makeRealPlatform(const RealOptions& options) {
    return std::make_unique<SdlPlatform>(options);
}

}  // namespace plat
