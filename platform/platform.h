// Everything the game and its tools ask of the machine: sound, input, window events,
// clock, files, the per-user settings store and HTTP. Game code includes only this.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

// ---------------------------------------------------------------- sound

// The format block of a wave file, as the wave reader fills it.
struct WaveFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint32_t samplesPerSec = 22050;
    uint32_t avgBytesPerSec = 44100;
    uint16_t blockAlign = 2;
    uint16_t bitsPerSample = 16;
    uint16_t extraSize = 0;
};

// One loaded recording: its format and its sample bytes (already deciphered).
struct WaveData {
    WaveFormat format;
    uint32_t length = 0;
    std::vector<uint8_t> bytes;
};

// What a buffer can do: a plain buffer pans, a positional one is placed in the field.
enum class BufferKind {
    Plain,       // frequency, pan, volume
    Positional,  // 3D, frequency, volume; the samples must be mono
};

// What a sound is to the player: each kind has a volume of its own, applied on top of
// every buffer's own volume.
enum class SoundKind { Speech, Effect, Music };

// One playable buffer. Duplicates share the samples but keep their own position,
// rate, volume and place.
class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;
    virtual void play(bool looping) = 0;              // from the current position
    virtual void stop() = 0;                          // keeps the position
    virtual void setCurrentPosition(uint32_t byteOffset) = 0;  // 0 rewinds
    virtual bool isPlaying() const = 0;               // the status bit "playing"
    virtual void setVolume(int32_t hundredthsDb) = 0; // 0 = full, below 0 softer
    virtual int32_t volume() const = 0;
    virtual void setPan(int32_t pan) = 0;             // -10000 left .. 10000 right
    virtual int32_t pan() const = 0;
    virtual void setFrequency(uint32_t hz) = 0;       // samples per second
    virtual uint32_t frequency() const = 0;           // the rate last set
    virtual void setPosition(float x, float y, float z) = 0;  // positional buffers, applied at once
    virtual void setMinDistance(float distance) = 0;  // full loudness within this distance
    virtual const std::string& name() const = 0;      // the sound name it was made from
    virtual void setSoundKind(SoundKind kind) = 0;    // Speech until set; duplicates keep it
    virtual SoundKind soundKind() const = 0;
};

using SoundRef = std::shared_ptr<SoundBuffer>;

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // A new buffer holding the samples; null when the device refuses the data.
    virtual SoundRef createBuffer(const WaveData& wave, BufferKind kind, std::string_view name) = 0;
    // A new buffer on the same samples, stopped at position 0, at the source's rate.
    virtual SoundRef duplicate(const SoundBuffer& source) = 0;
    virtual void setListenerPosition(float x, float y, float z) = 0;  // applied at once
    // Headphone rendering; false when the system refuses it.
    virtual bool setHeadphoneMode(bool on) = 0;
    // The volume of every buffer of one kind, on top of its own (0 = as it is, below 0 softer).
    virtual void setKindVolume(SoundKind kind, int32_t hundredthsDb) = 0;
};

// The player's own speech synthesizer (speech-dispatcher), speaking in the voice, rate
// and language the player chose for it.
class Voice {
public:
    virtual ~Voice() = default;
    // A buffer that says the text when played: it plays until the synthesizer reports the
    // text said, and stop() cuts it off there. Texts are said one at a time, in the order
    // they are played. Pan, frequency, volume and place are the synthesizer's own.
    virtual SoundRef createSpokenBuffer(std::string_view text, std::string_view name) = 0;
    // False once the synthesizer has gone away: nothing more will be said.
    virtual bool isConnected() = 0;
};

// ---------------------------------------------------------------- input

enum class InputResult { Ok, InputLost, NotAcquired, Failed };

// The system keyboard read by state: 256 bytes indexed by DirectInput key code
// (see keycodes.h), non-zero while the key is down. A key pressed and released
// between two reads reads as down once.
class Keyboard {
public:
    virtual ~Keyboard() = default;
    virtual InputResult acquire() = 0;
    virtual void unacquire() = 0;
    virtual InputResult readState(std::array<uint8_t, 256>& state) = 0;  // NotAcquired without focus
    // The virtual-key code the key events of the key at this place (a DirectInput key
    // code) carry under the player's keyboard layout; 0 when it has none.
    virtual int virtualKeyAt(uint8_t dik) = 0;
};

// The standard joystick state: axes in the range set, 32 button bytes.
struct JoyState {
    int32_t x = 5000;
    int32_t y = 5000;
    std::array<uint8_t, 32> buttons{};
};

enum class JoyAxis { X, Y };

class Joystick {
public:
    virtual ~Joystick() = default;
    virtual void setDeadZone(JoyAxis axis, int32_t tenThousandths) = 0;
    virtual void setSaturation(JoyAxis axis, int32_t tenThousandths) = 0;
    virtual InputResult setRange(int32_t minimum, int32_t maximum) = 0;
    virtual InputResult acquire() = 0;
    virtual void unacquire() = 0;
    virtual InputResult poll() = 0;
    virtual InputResult readState(JoyState& state) = 0;
};

// ---------------------------------------------------------------- window

// Windows virtual-key codes reach the window's handlers with this shift mask.
enum ShiftMask : int { ShiftKey = 1, CtrlKey = 2, AltKey = 4 };

// The window's handlers; the yield calls them, never in the middle of a pass. A handler
// must not throw: it sets what the game acts on once the yield has returned, so the
// platform's own work after each event always runs.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    virtual void onKeyDown(int virtualKey, int shift) = 0;
    virtual void onKeyUp(int virtualKey, int shift) = 0;
    virtual void onJoystickChanged() = 0;  // the joystick's state changed
    virtual void onCloseRequested() {}     // the player closed the window (Alt+F4, close button)
};

enum class MessageIcon { None, Information, Critical };
enum class MessageButtons { Ok, YesNo };
enum class MessageResult { Ok, Yes, No };

// The calendar date and time, for reports and their file stamps.
struct DateTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// ---------------------------------------------------------------- HTTP

struct HttpTimeouts {
    int connectMs = 5000;
    int totalMs = 10000;
};

struct HttpResponse {
    bool ok = false;      // a reply arrived (any status)
    int status = 0;       // HTTP status code
    std::string body;     // the reply as text
    std::string error;    // why no reply arrived
};

// ---------------------------------------------------------------- the machine

class Platform {
public:
    virtual ~Platform() = default;

    // The game window; the caption is its title. False when no window can open.
    virtual bool openWindow(std::string_view caption) = 0;
    virtual void closeWindow() = 0;
    virtual void setEventSink(WindowEvents* sink) = 0;
    // The yield: delivers pending events to the sink; when none are pending it waits
    // for the next one for at most 1 ms.
    virtual void doEvents() = 0;
    // The yield of a loop that waits for the player, a sound or the clock: as doEvents, but
    // with nothing pending it waits for the next event until the clock reads `deadline`
    // (milliseconds, as nowMs) or until a one-shot sound played or asked whether it plays
    // since the last such yield may have ended, whichever comes first. It waits at most
    // 1 ms, as doEvents does, when the deadline has come already, when an event was
    // delivered since the last such yield began (the pass may have changed on it), and
    // while the machine has something it must poll for (a joystick).
    virtual void doEventsUntil(int64_t deadline) = 0;

    virtual int64_t nowMs() = 0;            // milliseconds since the program started
    virtual DateTime currentDateTime() = 0;
    // Milliseconds since the machine started: numbers one player's posts give the score
    // server, spread far wider than the program's own clock across players.
    virtual int64_t systemTickMs() = 0;

    // Null when the sound device cannot start.
    virtual SoundDevice* sound() = 0;
    // The player's speech synthesizer; null when none answers (it is never started here).
    virtual Voice* voice() { return nullptr; }
    // The fatal sound: plays the file synchronously without the sound device.
    virtual void playFatalSound(const std::string& path) = 0;

    virtual Keyboard* keyboard() = 0;
    virtual int joystickCount() = 0;        // attached game controllers
    virtual std::unique_ptr<Joystick> openJoystick(int index) = 0;  // null on failure

    virtual MessageResult messageBox(std::string_view text, std::string_view title,
                                     MessageIcon icon, MessageButtons buttons) = 0;
    // A message the player hears and reads without being stopped (said beside the screen
    // reader, written on standard error); the game goes on at once.
    virtual void notice(std::string_view text) = 0;
    virtual void setClipboardText(std::string_view text) = 0;
    virtual std::string clipboardText() = 0;

    virtual std::string programFolder() = 0;   // where the game's own files and the player profile live
    virtual std::string systemFolder() = 0;    // the shared data folder
    // Where recordings are looked for, in order: the player's own sounds, then the shipped ones.
    virtual std::vector<std::string> recordingFolders() = 0;

    // The per-user settings store: text values by application, section and key.
    virtual std::string getSetting(std::string_view app, std::string_view section,
                                   std::string_view key, std::string_view fallback) = 0;
    virtual void saveSetting(std::string_view app, std::string_view section,
                             std::string_view key, std::string_view value) = 0;
    virtual void deleteSetting(std::string_view app, std::string_view section,
                               std::string_view key) = 0;
    // Every key of one section with its value, in the store's order.
    virtual std::vector<std::pair<std::string, std::string>> getSettingSection(std::string_view app,
                                                                               std::string_view section) = 0;

    // One synchronous GET with connect and total time-outs.
    virtual HttpResponse httpGet(const std::string& url, HttpTimeouts timeouts) = 0;
    // The machine reports a network connection that can reach this server's address.
    virtual bool isConnected(std::string_view serverAddress) = 0;
};

// The whole contents of a normal file; nothing when it is missing, is no normal file
// (a folder, a pipe), cannot be read, or is longer than `largest` bytes.
std::optional<std::string> readWholeFile(const std::string& path, size_t largest = SIZE_MAX);

// Hands a normal file's bytes to `take` in pieces of at most `pieceBytes`, in order, until
// the file ends or `take` returns false, so that a file of any length is read in little
// memory. False when the file is missing, is no normal file or cannot be read (perhaps
// after some pieces were taken).
bool readFileInPieces(const std::string& path, size_t pieceBytes,
                      const std::function<bool(std::string_view piece)>& take);

// Writes a whole file under a temporary name and renames it into place, so that
// a crash never leaves half a file. False when it cannot be written.
bool writeFileAtomic(const std::string& path, std::string_view contents);

// The same for a file made piece by piece: `produce` hands every piece to the writer it is
// given (which says false once a write failed) and returns true when the file is whole;
// when it returns false the old file stays as it was.
using PieceWriter = std::function<bool(std::string_view piece)>;
bool writeFileAtomic(const std::string& path, const std::function<bool(const PieceWriter& put)>& produce);

// Joins a folder and a file name with one separator.
std::string joinPath(std::string_view folder, std::string_view name);

// Whether the path names a normal file (not a folder, a pipe or nothing).
bool isNormalFile(const std::string& path);

// A new empty folder of this user's, under the system's folder for temporary files, its
// name starting with `prefix`. Throws std::runtime_error when none can be made.
std::string makeTemporaryFolder(std::string_view prefix);

// How a recording's file holds its samples.
enum class RecordingForm {
    Wave,       // "<name>.wav", a RIFF WAVE file
    Scrambled,  // "<name>.brindle", the same with its samples scrambled
    Other,      // another sound file format (Ogg Vorbis, FLAC, Opus, ...), by its ending
};

// The endings of the other sound file formats a player's own recording may come in, in the
// order they are tried after ".wav" and ".brindle".
inline constexpr std::array<std::string_view, 12> kOtherSoundEndings = {
    ".flac", ".ogg", ".oga", ".opus", ".mp3", ".aiff", ".aif", ".aifc", ".caf", ".w64", ".au", ".snd"};

// One file that holds a recording.
struct RecordingFile {
    std::string folder;
    std::string fileName;
    RecordingForm form = RecordingForm::Wave;
    bool own = false;   // in the player's own sounds folder: any folder but the last of several
};

// The files that may hold the recording `name`, in the order of the folders. In the player's
// own folders every one there: ".wav", ".brindle", then the other endings in their order. In
// the shipped folder one: the ".wav", else the ".brindle".
std::vector<RecordingFile> findRecordingFiles(const std::vector<std::string>& folders, std::string_view name);
// The files of one of the player's own folders that may hold the recording `name`, in the
// order they are tried.
std::vector<RecordingFile> findOwnRecordingFiles(const std::string& folder, std::string_view name);

}  // namespace plat
