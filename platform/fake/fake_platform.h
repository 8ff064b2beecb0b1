// The deterministic machine for tests: a virtual clock that moves one step per yield,
// a script of keys, joystick states and actions by virtual time, sounds that "play"
// for their real length in virtual time and log every operation, and in-memory
// message boxes, clipboard, settings store and HTTP.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace plat::fake {

// Thrown by the yield to end a scripted run from inside any nested loop. It does not
// derive from std::exception on purpose: game code must never catch it (not even with
// catch (...) unless it rethrows), so that it always reaches the test.
struct EndOfRun {
    int64_t atMs = 0;          // the virtual time the run ended
    bool timeLimit = false;    // true when the safety cap ended a runaway run
};

// One logged sound operation. Ops: "create", "duplicate", "play", "loop", "stop",
// "rewind", "volume", "pan", "frequency", "position", "minDistance", "listener",
// "fatal". `value` holds the length (create), the byte offset (rewind), the volume,
// pan or frequency set; x, y, z the position or minimum distance (in x).
struct SoundEvent {
    int64_t timeMs = 0;
    std::string name;
    std::string op;
    int bufferId = 0;
    double x = 0, y = 0, z = 0;
    int64_t value = 0;
    // Nothing changed that could be heard: the same value set again, play on a buffer
    // playing already the same way, stop on a stopped one, a stopped one rewound where it is.
    bool repeat = false;
};

struct MessageRecord {
    std::string text;
    std::string title;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    int64_t timeMs = 0;
    size_t soundEventsBefore = 0;   // sound operations logged before it, dropped ones included
};

struct HttpRecord {
    int64_t timeMs = 0;
    std::string url;
    HttpTimeouts timeouts;
};

struct FakeShared;

// One text given to the fake voice: when it began and ended in virtual time, and whether
// it was cut off before its end.
struct SpokenRecord {
    std::string text;
    std::string name;          // the sound name the game gave the buffer
    int64_t startMs = 0;
    int64_t endMs = -1;        // -1 while it is being said
    bool cut = false;
};

class FakeVoice;

// A sound buffer of the fake device. Tests may inspect it through the platform's
// `liveBuffers`.
class FakeSoundBuffer : public SoundBuffer {
public:
    struct Samples {
        std::string name;
        WaveFormat format;
        uint32_t length = 0;
        BufferKind kind = BufferKind::Plain;
    };

    FakeSoundBuffer(std::shared_ptr<FakeShared> shared, std::shared_ptr<const Samples> samples,
                    int id);
    ~FakeSoundBuffer() override;

    void play(bool looping) override;
    void stop() override;
    void setCurrentPosition(uint32_t byteOffset) override;
    bool isPlaying() const override;
    void setVolume(int32_t hundredthsDb) override;
    int32_t volume() const override { return m_volume; }
    void setPan(int32_t pan) override;
    int32_t pan() const override { return m_pan; }
    void setFrequency(uint32_t hz) override;
    uint32_t frequency() const override { return m_frequency; }
    void setPosition(float x, float y, float z) override;
    void setMinDistance(float distance) override;
    const std::string& name() const override { return m_samples->name; }
    void setSoundKind(SoundKind kind) override { m_soundKind = kind; }
    SoundKind soundKind() const override { return m_soundKind; }

    int id() const { return m_id; }
    bool isLooping() const { return m_playing && m_looping; }
    bool isPlayingNow() const { settle(); return m_playing; }   // as isPlaying, unasked
    BufferKind kind() const { return m_samples->kind; }
    const WaveFormat& format() const { return m_samples->format; }
    uint32_t length() const { return m_samples->length; }
    uint32_t currentPosition() const;  // the byte offset reached in virtual time
    // A one-shot playing now: the first virtual millisecond at which it has ended.
    int64_t endMs() const;
    float x() const { return m_x; }
    float y() const { return m_y; }
    float z() const { return m_z; }
    float minDistance() const { return m_minDistance; }
    const std::shared_ptr<const Samples>& samples() const { return m_samples; }

private:
    double elapsedBytes(int64_t atMs) const;   // bytes played from the last start to atMs
    void settle() const;           // notices a one-shot that has reached its end
    void watch() const;            // a one-shot playing: the waiting yield wakes for its end
    void log(std::string_view op, int64_t value, bool repeat, double x = 0, double y = 0, double z = 0);

    std::shared_ptr<FakeShared> m_shared;
    std::shared_ptr<const Samples> m_samples;
    int m_id;
    mutable bool m_playing = false;
    bool m_looping = false;
    mutable uint32_t m_startPosition = 0;  // byte offset when play started (or stopped)
    int64_t m_startMs = 0;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    uint32_t m_frequency;
    float m_x = 0, m_y = 0, m_z = 0;
    float m_minDistance = 1;
    SoundKind m_soundKind = SoundKind::Speech;
};

class FakePlatform : public Platform {
public:
    explicit FakePlatform(std::string programFolder);
    ~FakePlatform() override;
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // ---- the Platform interface
    bool openWindow(std::string_view caption) override;
    void closeWindow() override;
    void setEventSink(WindowEvents* sink) override { m_sink = sink; }
    // Advances the clock one step, delivers everything scripted up to the new time,
    // then throws EndOfRun when an end condition is met.
    void doEvents() override;
    // As doEvents; with setSleepUntilDue the clock moves on to the first moment anything
    // can happen instead: the deadline, the end of a one-shot played or asked about since the last
    // such yield, the next scripted item or the end of the run.
    void doEventsUntil(int64_t deadline) override;
    int64_t nowMs() override;
    DateTime currentDateTime() override;
    int64_t systemTickMs() override { return m_machineUptimeMs + nowMs(); }
    SoundDevice* sound() override;
    Voice* voice() override;
    void playFatalSound(const std::string& path) override;
    Keyboard* keyboard() override;
    int joystickCount() override { return m_joystickAttached ? 1 : 0; }
    std::unique_ptr<Joystick> openJoystick(int index) override;
    MessageResult messageBox(std::string_view text, std::string_view title, MessageIcon icon,
                             MessageButtons buttons) override;
    void notice(std::string_view text) override { m_notices.emplace_back(text); }
    void setClipboardText(std::string_view text) override { m_clipboard = text; }
    std::string clipboardText() override { return m_clipboard; }
    std::string programFolder() override { return m_programFolder; }
    std::string systemFolder() override { return m_systemFolder; }
    // As on the real machine: a player's "sounds" folder first, then the program folder.
    std::vector<std::string> recordingFolders() override {
        return {joinPath(m_programFolder, "sounds"), m_programFolder};
    }
    std::string getSetting(std::string_view app, std::string_view section, std::string_view key,
                           std::string_view fallback) override;
    void saveSetting(std::string_view app, std::string_view section, std::string_view key,
                     std::string_view value) override;
    void deleteSetting(std::string_view app, std::string_view section,
                       std::string_view key) override;
    std::vector<std::pair<std::string, std::string>> getSettingSection(std::string_view app,
                                                                       std::string_view section) override;
    HttpResponse httpGet(const std::string& url, HttpTimeouts timeouts) override;
    bool isConnected(std::string_view) override { return m_connected; }

    // ---- clock
    void setStepMs(int stepMs) { m_stepMs = stepMs; }
    int stepMs() const { return m_stepMs; }
    // Moves the clock without a yield; what falls due is delivered by the next yield.
    void advance(int64_t ms);
    // The calendar time at the current virtual time; it then runs with the clock.
    void setDateTime(const DateTime& when);
    int64_t yieldCount() const { return m_yields; }
    // The waiting yield sleeps as the real machine does (off: it steps like doEvents).
    void setSleepUntilDue(bool on) { m_sleepUntilDue = on; }
    // Yields until the clock has moved on by ms (EndOfRun passes through).
    void runFor(int64_t ms);

    // ---- the script, delivered by the yield once the clock reaches atMs
    void keyDown(int64_t atMs, std::string_view keyName);
    void keyUp(int64_t atMs, std::string_view keyName);
    void tapKey(int64_t atMs, std::string_view keyName, int64_t holdMs = 30);
    void at(int64_t atMs, std::function<void()> action);
    void joystickAt(int64_t atMs, JoyState state);  // raw state, already 0..10000
    bool scriptDone() const { return m_script.empty(); }

    // ---- ending a run
    void endRunAt(int64_t atMs) { m_endAt = atMs; }
    void endRunWhen(std::function<bool()> condition);
    void setTimeLimit(int64_t ms) { m_timeLimit = ms; }
    bool timeLimitReached() const { return m_timeLimitReached; }

    // ---- keyboard and joystick
    void setFocus(bool focused);
    bool hasFocus() const { return m_focused; }
    void loseKeyboard();                  // the next read reports InputLost
    bool keyIsDown(std::string_view keyName) const;
    // A keyboard layout: the key at `place` (named as on a US keyboard, as scripts name
    // keys) is marked `marked`, and its events carry that key's virtual-key code.
    void markKey(std::string_view place, std::string_view marked);
    void attachJoystick(bool attached) { m_joystickAttached = attached; }
    // Reads (and acquire, poll) fail with `how` while set: an unplugged controller.
    void failJoystick(bool fail, InputResult how = InputResult::Failed);
    const JoyState& joystickState() const { return m_joyState; }
    struct JoystickSettings {
        int32_t deadZoneX = 0, deadZoneY = 0, saturationX = 10000, saturationY = 10000;
        int32_t rangeMin = 0, rangeMax = 65535;
        bool acquired = false;
        int polls = 0;
    };
    const JoystickSettings& joystickSettings() const { return m_joySettings; }

    // ---- sound
    void failSoundDevice(bool fail) { m_soundFails = fail; }
    void failBufferFor(std::string_view name);
    void failDuplicatesOf(std::string_view name);   // the device makes no more copies of it
    const std::deque<SoundEvent>& log() const;
    size_t count(std::string_view name, std::string_view op) const;
    std::vector<SoundEvent> events(std::string_view name, std::string_view op) const;
    std::optional<SoundEvent> lastEvent(std::string_view name, std::string_view op) const;
    void clearLog();
    bool playingNow(std::string_view name) const;   // some live buffer of that name plays
    std::vector<FakeSoundBuffer*> liveBuffers(std::string_view name) const;
    void setLogging(bool on);
    void setLoggingRepeats(bool on);    // off: operations that change nothing heard are not logged
    // Keeps at most `events` entries (kDefaultLogLimit unless set), dropping the oldest;
    // droppedEvents() counts them. Long runs should turn logging off or lower the limit.
    static constexpr size_t kDefaultLogLimit = 250'000;
    void setLogLimit(size_t events);
    size_t droppedEvents() const;
    std::tuple<float, float, float> listenerPosition() const;
    bool headphoneMode() const;
    int32_t kindVolume(SoundKind kind) const;  // as the game last set it

    // ---- the player's voice: none unless made available. Texts are said one at a time,
    // each for kVoiceMsPerCharacter of virtual time per character.
    static constexpr int kVoiceMsPerCharacter = 20;
    void setVoiceAvailable(bool available);
    void loseVoice();                      // the synthesizer goes away: every text ends
    const std::vector<SpokenRecord>& spoken() const;   // in the order they began
    std::vector<std::string> spokenTexts() const;      // the same, texts only

    // ---- window, message boxes, clipboard
    bool windowOpen() const { return m_windowOpen; }
    const std::string& windowCaption() const { return m_caption; }
    void failWindow(bool fail) { m_windowFails = fail; }
    const std::vector<MessageRecord>& messages() const { return m_messages; }
    // The answer to every later box (Ok for an OK-only box in any case).
    void answerMessageBoxes(MessageResult answer) { m_answer = answer; }
    void answerNextMessageBox(MessageResult answer) { m_nextAnswers.push_back(answer); }
    const std::vector<std::string>& notices() const { return m_notices; }

    // ---- settings store
    using SettingKey = std::tuple<std::string, std::string, std::string>;
    const std::map<SettingKey, std::string>& settings() const { return m_settings; }
    std::optional<std::string> setting(std::string_view app, std::string_view section,
                                       std::string_view key) const;
    void seedSetting(std::string_view app, std::string_view section, std::string_view key,
                     std::string_view value);

    // ---- HTTP
    void setHttpHandler(std::function<HttpResponse(const std::string& url)> handler);
    const std::vector<HttpRecord>& httpRequests() const { return m_httpRequests; }
    void setConnected(bool connected) { m_connected = connected; }
    // How long the machine had run when the program started (the system tick count).
    void setMachineUptime(int64_t ms) { m_machineUptimeMs = ms; }

private:
    class FakeSoundDevice;
    class FakeKeyboard;
    class FakeJoystick;

    struct ScriptItem {
        enum class Kind { KeyDown, KeyUp, Joystick, Action } kind = Kind::Action;
        uint8_t dik = 0;
        JoyState joy;
        std::function<void()> action;
    };

    void schedule(int64_t atMs, ScriptItem item);
    void deliver(ScriptItem& item);
    void pressKey(uint8_t dik, bool down);
    int shiftMask() const;
    void deliverDue();
    void checkEnd();
    int64_t nextWake(int64_t deadline) const;
    int64_t askedSoundsEnd() const;

    std::shared_ptr<FakeShared> m_shared;
    std::unique_ptr<FakeSoundDevice> m_sound;
    std::unique_ptr<FakeKeyboard> m_keyboard;
    std::shared_ptr<FakeVoice> m_voice;
    bool m_voiceAvailable = false;
    WindowEvents* m_sink = nullptr;

    std::string m_programFolder;
    std::string m_systemFolder;
    int m_stepMs = 1;
    int64_t m_yields = 0;
    bool m_sleepUntilDue = false;
    bool m_deliveredSinceWait = false;   // an event was delivered since the last waiting yield began
    DateTime m_dateBase{2024, 3, 15, 14, 30, 0};
    int64_t m_dateBaseMs = 0;

    std::multimap<int64_t, ScriptItem> m_script;
    int64_t m_endAt = std::numeric_limits<int64_t>::max();
    std::vector<std::function<bool()>> m_endConditions;
    int64_t m_timeLimit = 3 * 3600 * 1000;
    bool m_timeLimitReached = false;

    // Keyboard: keys held now, and keys pressed since the last read (a quick tap).
    std::array<bool, 256> m_keyHeld{};
    std::array<bool, 256> m_keyTapped{};
    std::array<uint8_t, 256> m_layout{};   // the virtual-key code of the key at each place
    bool m_focused = true;
    bool m_keyboardAcquired = false;
    bool m_keyboardLost = false;

    bool m_joystickAttached = false;
    bool m_joystickFails = false;
    InputResult m_joystickFailure = InputResult::Failed;
    JoyState m_joyState;
    JoystickSettings m_joySettings;

    bool m_soundFails = false;
    bool m_windowFails = false;
    bool m_windowOpen = false;
    std::string m_caption;
    std::vector<MessageRecord> m_messages;
    std::vector<std::string> m_notices;
    MessageResult m_answer = MessageResult::Yes;
    std::deque<MessageResult> m_nextAnswers;
    std::string m_clipboard;
    std::map<SettingKey, std::string> m_settings;
    std::function<HttpResponse(const std::string&)> m_httpHandler;
    std::vector<HttpRecord> m_httpRequests;
    bool m_connected = true;
    int64_t m_machineUptimeMs = 2 * 3600 * 1000;
};

}  // namespace plat::fake
