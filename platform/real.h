// The real machine behind platform.h: SDL2 for the window, keyboard, joystick,
// clipboard and message boxes, OpenAL Soft for sound, libcurl for HTTP, and an INI
// file for the settings store. Each piece can also be opened alone, so that a
// program without an SDL window (the joystick tool, a benchmark) can use it.
#pragma once

#include "platform/platform.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class WakeSignal;

// ---------------------------------------------------------------- sound

struct SoundOptions {
    // Render into memory through OpenALSound::render() instead of playing on a device.
    bool loopback = false;
    int loopbackRate = 44100;   // samples per second of the loopback output
    std::string deviceName;     // an OpenAL output device; empty for the default one
    bool headphones = false;    // start with HRTF rendering
    // Without an output device, play into this WAV file instead (empty: no fallback).
    std::string fallbackFile;
    uint32_t fallbackSeconds = 300;   // the file keeps only the latest this many seconds
};

// The player's request to hear the game in a file when no sound device opens:
// CLATTERBOX_SOUND_FILE, else "soundFile" in the section "sound" of clatterbox.ini, names
// the file (a bare name lies in the system folder); CLATTERBOX_SOUND_FILE_SECONDS, else
// "soundFileSeconds", how many of the latest seconds it keeps (1 to 86400, default 300).
// Leaves the options' fallback empty when nothing was asked.
void readSoundFileSettings(SoundOptions& options);

// OpenAL Soft's device as the program's sound device.
class OpenALSound : public SoundDevice {
public:
    // Loopback devices only: mixes the next frames and returns them as interleaved
    // stereo floats (left, right, left, ...). Empty on a device that plays by itself.
    virtual std::vector<float> render(size_t frames) = 0;
    virtual int outputRate() const = 0;        // samples per second of the output
    virtual bool headphoneMode() const = 0;    // HRTF rendering is on
    // The WAV file the sound goes to when no output device could be opened; empty on a device.
    virtual std::string outputFile() const = 0;
    // Checks that the output device is still there (headphones pulled out); when it was
    // lost, opens it again, or else the fallback file, with every buffer as it was.
    // False when the sound had to go to the fallback file or nowhere.
    virtual bool keepConnected() = 0;
    // Opens the device afresh and makes every buffer again on it: looping buffers play
    // on from their start, paused ones keep their place, one-shots are over.
    virtual bool reopen() = 0;
    // The earliest moment a one-shot played or asked about since the last call may have ended
    // (time_point::max() when none was); forgets them. A caller whose wait also wakes on
    // endSignal() arms the signal with this call, and a one-shot still playing then needs
    // no early look: the moment given for it is the latest it can end, should its signal
    // be lost. The caller disarms it after the wait.
    virtual std::chrono::steady_clock::time_point takeWatchedEnd(bool wakesOnEndSignal) = 0;
    // While the signal is armed, a signal raised when the mixer ends a one-shot, for a wait
    // to sleep on; null otherwise (and where OpenAL cannot tell).
    virtual const WakeSignal* endSignal() const = 0;
    // Stops the signal and empties it: a source event outside the wait would cost the
    // program's own plays and stops a wake-up of OpenAL's event thread each.
    virtual void disarmEndSignal() = 0;
};

// The sound device; null when it cannot start (and no fallback file can be written).
std::unique_ptr<OpenALSound> openOpenALSound(const SoundOptions& options = {});

// Points OpenAL Soft at the settings shipped with the programs (a short output period)
// unless the user named a configuration file or sets the buffering in their own. Must
// come before OpenAL starts: openOpenALSound does it, a program with threads earlier.
void useShippedSoundSettings();

// Plays a wave file through SDL's audio output and returns when it has finished.
// Returns at once when the file cannot be read or no audio output exists.
void playWaveFileSync(const std::string& path);

// ---------------------------------------------------------------- joystick

// The attached game controllers, through SDL's joystick subsystem alone (no window).
class JoystickSystem {
public:
    virtual ~JoystickSystem() = default;
    virtual int count() = 0;                                  // attached controllers
    virtual std::string name(int index) = 0;                  // as the driver names it
    virtual std::unique_ptr<Joystick> open(int index) = 0;    // null on failure
    // Reads pending joystick events; true when an acquired joystick changed since
    // the last call. Programs without an SDL window call this from their own loop.
    virtual bool pumpEvents() = 0;
};

// Null when SDL's joystick subsystem cannot start.
std::unique_ptr<JoystickSystem> openJoystickSystem();

// ---------------------------------------------------------------- files, settings, HTTP

// Where the programs find what they ship and keep what the player makes. From the build
// tree, or with CLATTERBOX_HOME set, both are one folder: CLATTERBOX_HOME, else the
// executable's own. Installed (the executable in <prefix>/bin beside <prefix>/share/clatterbox)
// the recordings come from the installed data folder, and every file the programs write,
// with the player profile, lives in the player's data folder, "$XDG_DATA_HOME/clatterbox".
struct ProgramFolders {
    std::string shipped;      // the recordings and clatterbox-alsoft.conf
    std::string player;       // the program folder: every file the programs write, the profile
    std::string sounds;       // the player's own recordings, taking the place of shipped ones by name
    bool installed = false;
};
ProgramFolders programFolders();
// On Windows the program's folder holds the recordings, and a copy is installed when the
// installer wrote this file beside the program (the uninstaller removes it): the player's
// files then live in "%APPDATA%\Clatterbox". Without it the copy is portable (the zip, the
// build folder) and keeps every file it writes in its own folder.
inline constexpr std::string_view kInstalledMarker = "clatterbox-installed";
// The same for an executable in the folder given.
ProgramFolders programFoldersFor(const std::string& executableFolder);

// The folder of the running executable.
std::string executableFolder();
// The program folder: the player's folder of programFolders().
std::string programFolderPath();
// The player's sounds folder, then the shipped recordings.
std::vector<std::string> recordingFolders();

// The first start of an installed game: makes the player's folder, its sounds folder and,
// when there is none, a player profile from the login name. The profile's path when it
// was made now; nothing from the build tree or when a profile is there already.
std::optional<std::string> prepareFirstStart(const ProgramFolders& folders);
// "$XDG_DATA_HOME/clatterbox" (default "~/.local/share/clatterbox"), created on demand; on
// Windows the player's folder.
std::string systemFolderPath();
// "$XDG_CONFIG_HOME/clatterbox" (default "~/.config/clatterbox"), where the settings live;
// on Windows the player's folder.
std::string settingsFolderPath();
// Creates a folder and its parents; false when it cannot.
bool makeFolders(const std::string& path);

// The settings store: one INI file per application, "<app>.ini", in the folder given.
// Any text round-trips as a value; a damaged file never fails, its bad lines are skipped.
class IniSettings {
public:
    explicit IniSettings(std::string folder);
    std::string get(std::string_view app, std::string_view section, std::string_view key,
                    std::string_view fallback) const;
    bool save(std::string_view app, std::string_view section, std::string_view key,
              std::string_view value);
    bool remove(std::string_view app, std::string_view section, std::string_view key);
    std::vector<std::pair<std::string, std::string>> section(std::string_view app, std::string_view section) const;
    std::string filePath(std::string_view app) const;   // where the application's file lives

private:
    std::string m_folder;
};

// One synchronous GET: libcurl on Linux, WinHTTP on Windows.
HttpResponse fetchUrl(const std::string& url, HttpTimeouts timeouts);

// True when the host of an http or https address is this machine: "localhost" (or a name
// under it), 127.0.0.0/8 or ::1. Names are never looked up, so the answer never waits for
// a name server.
bool hostIsLoopback(std::string_view address);
// True when a network interface that can reach the server is up and running. Loopback,
// always up, counts only for a server on this machine (hostIsLoopback): a player without
// a network and a server elsewhere is offline. CLATTERBOX_OFFLINE=1 makes it false.
bool networkIsUp(std::string_view serverAddress);

// ---------------------------------------------------------------- messages

// Says the text through the system's speech: speech-dispatcher when the player's daemon
// runs (it is never started here); waits at most waitMs for it to take the text. False
// when it did not, and where the message box itself is what screen readers read.
bool speakMessage(std::string_view text, int waitMs = 500);

// The player's own voice: speech-dispatcher when the daemon runs (it is never started
// here), SAPI 5 on Windows; null when no voice takes the connection, or speaks, within
// waitMs. textEnded, when given, is called on the voice's own thread each time a text
// ends that the game did not cut off (said to its end, or lost with the daemon), once it
// reads as ended.
std::unique_ptr<Voice> openSystemVoice(int waitMs = 500, std::function<void()> textEnded = {});

// Shows a message in a window screen readers read (the message helper beside the program
// on Linux, MessageBoxW on Windows) and waits until it is dismissed. None when it could
// not be shown (the helper missing, no display).
std::optional<MessageResult> showSystemMessage(std::string_view text, std::string_view title,
                                               MessageIcon icon, MessageButtons buttons);

// ---------------------------------------------------------------- the machine itself

// Milliseconds since the machine started, the time it slept included.
int64_t machineUptimeMs();
// The calendar date and time where the player lives.
DateTime localDateTime();
// The program's name as it was started, for the start of its messages ("clatterbox").
const char* programName();

// ---------------------------------------------------------------- the whole machine

struct RealOptions {
    SoundOptions sound;
};

std::unique_ptr<Platform> makeRealPlatform(const RealOptions& options = {});

}  // namespace plat
