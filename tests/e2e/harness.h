// The real game under test: a private X server, a temporary program folder, the
// program started with its sound written to a file, keys typed with xdotool, and an
// ear on the file that waits for what a player would hear.
#pragma once

#include "e2e/capture.h"
#include "e2e/listen.h"
#include "e2e/process.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// What the temporary program folder starts with.
struct Setup {
    bool music = false;            // the background-music option (off keeps speech clear)
    bool writeOptions = true;      // false: no "options.dat", the game takes its defaults
    bool profile = true;           // write "config.dat"
    std::string alsoftConf;        // extra lines for OpenAL Soft's configuration
    // OpenAL Soft finds no output device: the program ends with its message, or, with
    // `soundFile`, plays into the file it was asked for, which is then what is listened to.
    bool noSoundCard = false;
    bool soundFile = false;           // asked for through clatterbox.ini
    uint32_t soundFileSeconds = 0;    // its bound through the environment; 0: the default
    std::string soundSettings;        // lines of clatterbox.ini's [sound] section ("speech rate=200\n")
    // The game's random seed (CLATTERBOX_SEED); empty: the clock's.
    std::string seed;
    // A root holding an installed usr/: the game is started from there as a player starts an
    // installed game, without CLATTERBOX_HOME, with HOME in the temporary folder and the XDG
    // folders at their defaults under it. Its program folder is then the player's data
    // folder, which nothing is written into beforehand unless asked above.
    std::string installedRoot;
    // The Windows build's game (clatterbox.exe in CLATTERBOX_BIN) under Wine, started
    // through the command in CB_WINE (which names the Wine prefix); every path it is given
    // is a Windows one, on the drive Z: that Wine makes of the root.
    bool underWine = false;
};

class Game {
public:
    explicit Game(const Setup& setup = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Why the game cannot be tested here (no program, no xdotool, no display, no Wine for
    // the Windows build's); empty when it can.
    static std::string missing(bool underWine = false);

    // Starts the program and waits for its window; false (with a failure) when it never opened.
    bool start(double seconds = 90);

    // Runs the program with no display at all; its exit status, or nothing when it did not end.
    std::optional<int> runWithoutDisplay(double seconds);

    // Types keys as xdotool names them ("Down", "Return", "Escape", "p"), `delayMs` apart.
    bool press(const std::string& keys, int delayMs = 120);
    // Answers the message window of that title with Return; false when none opens in time.
    bool dismissMessage(const std::string& title, double seconds = 60);
    // Holds a key down, or lets it go.
    bool hold(const std::string& key, bool down);

    // Waits until `name` is heard after the last thing heard; a failure when it is not.
    // `seconds` bounds the wait in real time. A sound that always plays over another one
    // as loud (a tool's loop) cannot reach the usual likeness and names its own `threshold`.
    std::optional<Heard> hear(const std::string& name, double seconds = 45, double threshold = kThreshold) {
        return hear(m_ear.sound(name), seconds, threshold);
    }
    // The same for a part of a recording (see Ear).
    std::optional<Heard> hear(const Template& sound, double seconds = 45, double threshold = kThreshold);

    // Every hearing between two times of the capture (seconds).
    std::vector<Heard> heardBetween(const std::string& name, double from, double to) {
        return heardBetween(m_ear.sound(name), from, to);
    }
    std::vector<Heard> heardBetween(const Template& sound, double from, double to);

    // Waits until the capture holds `seconds` more audio than now.
    void listen(double seconds);
    // Waits until the capture reaches `seconds` of audio in all, at most `limit` seconds
    // of real time; false when it did not.
    bool listenUntil(double seconds, double limit);

    double now() const { return m_capture.audio().seconds(); }   // seconds captured so far
    double cursor() const { return m_cursor; }                   // where the last hearing began

    // The exit status of the program, or nothing while it still runs after `seconds`.
    std::optional<int> exited(double seconds);

    std::string programFolder() const { return m_home; }   // the player's data folder when installed
    std::string readFile(const std::string& path) const;   // "" when missing
    std::string output() const;                            // what the program printed
    std::string folder() const { return m_root; }
    std::string display() const { return m_x.display(); }
    std::string capturePath() const { return m_capturePath; }
    pid_t pid() const { return m_game ? m_game->pid() : -1; }
    Clock::time_point startedAt() const { return m_startedAt; }     // just before the program started
    const CaptureFile& capture() const { return m_capture; }
    Ear& ear() { return m_ear; }

    static constexpr double kThreshold = 0.7;   // a correlation this high is the recording

private:
    bool refresh();
    std::string forProgram(const std::string& path) const;   // the path as the program names it

    std::string m_root, m_home, m_capturePath, m_program;
    Setup m_setup;
    XServer m_x;
    Environment m_environment;
    std::optional<Child> m_game;
    Clock::time_point m_startedAt;
    std::string m_window;
    CaptureFile m_capture;
    Ear m_ear;
    double m_cursor = 0;
};

// The base of the tests that play the real game; skipped where it cannot run.
class RealGameTest : public ::testing::Test {
protected:
    void SetUp() override;
    // From the start of the program to the main menu's first item.
    static bool toMainMenu(Game& game);
    // "startGame", then Easy, then the announcement of level 1.
    static bool startEasyGame(Game& game);
    // From the main menu: Quit chosen, the thanks said, and the program ended by itself with 0.
    static bool quitFromMainMenu(Game& game);
};

// The text of a file split into lines (CR LF or LF).
std::vector<std::string> lines(const std::string& text);

}  // namespace e2e
