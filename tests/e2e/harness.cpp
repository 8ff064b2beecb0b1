// The real game under test: its program folder, its start, the keys and the ear on
// what it plays.
#include "e2e/harness.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {
namespace fs = std::filesystem;
namespace {

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Both an unset and an empty CLATTERBOX_BIN give an empty string.
std::string binFolder() {
    const char* bin = std::getenv("CLATTERBOX_BIN");
    return bin && *bin ? bin : "";
}

// The command that runs a Windows program under Wine, split at its spaces.
std::vector<std::string> wineCommand() {
    const char* command = std::getenv("CB_WINE");
    std::vector<std::string> words;
    std::stringstream in(command ? command : "");
    // The command is split at whitespace, so none of its words can contain a space.
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string programFile(bool underWine) { return binFolder() + (underWine ? "/clatterbox.exe" : "/clatterbox"); }

std::string makeTempFolder() {
    // mkdtemp replaces the XXXXXX in place, which is why it is given the string's own writable
    // buffer.
    std::string pattern = (fs::temp_directory_path() / "clatterbox-e2e-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

void writeText(const std::string& path, const std::string& text) {
    // Binary mode writes the "\r\n" line ends in the files below exactly as given.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

// ---------------------------------------------------------------- the game

std::string Game::missing(bool underWine) {
    // The first unmet need is returned; an empty string means the game can run.
    const std::string bin = binFolder();
    if (bin.empty()) return "CLATTERBOX_BIN is not set";
    if (!fs::exists(programFile(underWine))) return programFile(underWine) + " is not built";
    if (underWine && wineCommand().empty()) return "CB_WINE names no command that runs Wine";
    if (!onPath("xdotool")) return "xdotool is not installed";
    const char* display = std::getenv("DISPLAY");
    // Either an Xvfb to start or an existing DISPLAY is enough.
    if (!onPath("Xvfb") && !(display && *display)) return "neither Xvfb nor a DISPLAY";
    return "";
}

// Where the sound goes: OpenAL Soft's wave writer into a named pipe, which its resets
// cannot send back to the start as they would a file; or, without a sound card, the
// file the program is asked to play into.
static std::string capturePlace(const std::string& root, const Setup& setup) {
    // The data folder is made even when the sound goes to a plain file.
    fs::create_directories(root + "/data/clatterbox");
    if (setup.noSoundCard) return root + "/sound.wav";
    const std::string pipe = root + "/capture.wav";
    // The pipe has to exist before m_capture is built from this path, so that its constructor sees
    // a FIFO and starts reading.
    if (!CaptureFile::makePipe(pipe)) throw std::runtime_error("cannot make the pipe " + pipe);
    return pipe;
}

Game::Game(const Setup& setup)
    : m_root(makeTempFolder()),
      m_home(setup.installedRoot.empty() ? m_root + "/home" : m_root + "/home/.local/share/clatterbox"),
      m_capturePath(capturePlace(m_root, setup)),
      m_program(setup.installedRoot.empty() ? programFile(setup.underWine) : setup.installedRoot + "/usr/games/clatterbox"),
      m_setup(setup),
      m_capture(m_capturePath),
      m_ear(setup.installedRoot.empty() ? binFolder() : setup.installedRoot + "/usr/share/clatterbox") {
    // An installed game runs from installedRoot and keeps its files under the home's
    // .local/share/clatterbox.
    const bool installed = !setup.installedRoot.empty();
    if (!installed) {
        fs::create_directories(m_home);
        fs::create_directories(m_root + "/config");
        // The recordings are the program's own; the files it writes stay in this folder.
        for (const auto& entry : fs::directory_iterator(binFolder())) {
            if (entry.path().extension() == ".wav")
                fs::create_symlink(entry.path(), fs::path(m_home) / entry.path().filename());
        }
    }
    if (installed && (setup.profile || setup.writeOptions)) fs::create_directories(m_home);
    // This writes three quoted lines with CRLF line ends, the first of them "tester".
    if (setup.profile) writeText(m_home + "/config.dat", "\"tester\"\r\n\"\"\r\n\"\"\r\n");
    if (setup.writeOptions) {
        // The music flag comes first, then four FALSE flags and a 0.
        writeText(m_home + "/options.dat",
                  std::string(setup.music ? "#TRUE#" : "#FALSE#") + "\r\n#FALSE#\r\n#FALSE#\r\n#FALSE#\r\n#FALSE#\r\n0\r\n");
    }
    if (setup.noSoundCard) {
        // A driver whose device is not there, on any machine.
        writeText(m_root + "/alsoft.conf", "[general]\ndrivers = oss\n" + setup.alsoftConf +
                                               "\n[oss]\ndevice = " + m_root + "/no-such-device\n");
    } else {
        // The wave driver writes 16-bit stereo at 44100 Hz into the capture path, given as the
        // program sees it, which is a Windows path under Wine.
        writeText(m_root + "/alsoft.conf",
                  "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n" +
                      setup.alsoftConf + "\n[wave]\nfile = " + forProgram(m_capturePath) + "\n");
    }
    m_environment = {
        {"CLATTERBOX_HOME", installed ? "" : forProgram(m_home)},   // empty: not passed on
        {"XDG_CONFIG_HOME", installed ? "" : m_root + "/config"},
        {"XDG_DATA_HOME", installed ? "" : m_root + "/data"},
        {"HOME", installed ? m_root + "/home" : m_root},
        {"ALSOFT_CONF", forProgram(m_root + "/alsoft.conf")},
        {"CLATTERBOX_OFFLINE", "1"},
        {"DISPLAY", m_x.display()},
        // No session bus on a bare X server: without this, D-Bus would start one for every
        // program (SDL asks for it), a tenth of a second that a desktop never spends.
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_root + "/no-session-bus"},
    };
    if (setup.soundFile || !setup.soundSettings.empty()) {
        fs::create_directories(m_root + "/config/clatterbox");
        writeText(m_root + "/config/clatterbox/clatterbox.ini",
                  "[sound]\n" + (setup.soundFile ? "soundFile=" + m_capturePath + "\n" : std::string()) +
                      setup.soundSettings);
    }
    // These two variables are set only when the setup asks for them.
    if (setup.soundFileSeconds > 0) m_environment["CLATTERBOX_SOUND_FILE_SECONDS"] = std::to_string(setup.soundFileSeconds);
    if (!setup.seed.empty()) m_environment["CLATTERBOX_SEED"] = setup.seed;
}

Game::~Game() {
    // The game is ended before its folder is saved or removed.
    if (m_game) m_game->end();
    // A failed scenario keeps its folder (capture, files, output) to be listened to.
    if (::testing::Test::HasFailure() || std::getenv("CLATTERBOX_E2E_KEEP")) {
        // refresh takes in the last bytes the writer produced, so that heard.wav holds all of
        // them.
        refresh();
        m_capture.save(m_root + "/heard.wav");
        std::fprintf(stderr, "[e2e] kept %s for inspection (heard.wav is what was heard)\n", m_root.c_str());
    } else {
        std::error_code ignored;
        // The error_code form of remove_all does not throw inside the destructor.
        fs::remove_all(m_root, ignored);
    }
}

bool Game::start(double seconds) {
    m_startedAt = Clock::now();
    // Under Wine, the Wine command's words come first and the program path follows as its
    // argument.
    std::vector<std::string> argv = m_setup.underWine ? wineCommand() : std::vector<std::string>{};
    argv.push_back(m_program);
    m_game.emplace(argv, m_environment, m_root + "/output.txt");
    if (!m_game->started()) {
        ADD_FAILURE() << "clatterbox could not be started";
        return false;
    }
    // The anchored pattern matches only a window named exactly "Clatterbox", and --sync waits for
    // it up to the given seconds; the first line of the output is the window id.
    const auto window = runCommand({"xdotool", "search", "--sync", "--name", "^Clatterbox$"},
                                   {{"DISPLAY", m_x.display()}}, seconds);
    if (!window || window->empty()) {
        ADD_FAILURE() << "the window \"Clatterbox\" never opened; the program said:\n" << output();
        return false;
    }
    m_window = window->substr(0, window->find('\n'));
    runCommand({"xdotool", "windowfocus", m_window}, {{"DISPLAY", m_x.display()}}, 20);
    return true;
}

std::optional<int> Game::runWithoutDisplay(double seconds) {
    Environment environment = m_environment;
    // The native program, never Wine, runs here with both display variables emptied.
    environment["DISPLAY"] = "";
    environment["WAYLAND_DISPLAY"] = "";
    m_game.emplace(std::vector<std::string>{m_program}, environment, m_root + "/output.txt");
    return m_game->waitExit(seconds);
}

bool Game::press(const std::string& keys, int delayMs) {
    // The window is focused before each key so that the game receives it; --delay is in
    // milliseconds, and each word of keys is one key name.
    std::vector<std::string> argv{"xdotool", "windowfocus", m_window, "key", "--delay", std::to_string(delayMs)};
    std::stringstream names(keys);
    std::string name;
    while (names >> name) argv.push_back(name);
    const bool ok = runCommand(argv, {{"DISPLAY", m_x.display()}}, 20).has_value();
    if (!ok) ADD_FAILURE() << "xdotool could not type " << keys;
    return ok;
}

// The title becomes part of a pattern, so characters with special meaning in a pattern change what
// it matches.
bool Game::dismissMessage(const std::string& title, double seconds) {
    const auto window =
        runCommand({"xdotool", "search", "--sync", "--name", "^" + title + "$"}, {{"DISPLAY", m_x.display()}}, seconds);
    if (!window || window->empty()) return false;
    return runCommand({"xdotool", "windowfocus", "--sync", window->substr(0, window->find('\n')), "key", "Return"},
                      {{"DISPLAY", m_x.display()}}, 20)
        .has_value();
}

// A key sent down stays down until a later call with down set to false.
bool Game::hold(const std::string& key, bool down) {
    const bool ok = runCommand({"xdotool", "windowfocus", m_window, down ? "keydown" : "keyup", key},
                               {{"DISPLAY", m_x.display()}}, 20)
                        .has_value();
    if (!ok) ADD_FAILURE() << "xdotool could not " << (down ? "hold " : "let go of ") << key;
    return ok;
}

bool Game::refresh() { return m_capture.update(); }

std::string Game::forProgram(const std::string& path) const {
    if (!m_setup.underWine) return path;
    // Under Wine, drive Z: maps the Unix root: /tmp/a becomes Z:\tmp\a.
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

std::optional<Heard> Game::hear(const Template& sound, double seconds, double threshold) {
    const auto start = Clock::now();
    // searched records how far the search reached, for the failure message.
    double searched = m_cursor;
    for (;;) {
        refresh();
        const auto found = findAll(m_capture.audio(), sound, m_cursor, now(), threshold);
        if (!found.empty()) {
            // The cursor moves 0.05 s past the match, so the same sound is not found again and
            // later hears search after it.
            m_cursor = found.front().at + 0.05;
            if (std::getenv("CLATTERBOX_E2E_VERBOSE"))
                std::fprintf(stderr, "[e2e] heard %-20s at %7.3f s, likeness %.3f, left %.3f, right %.3f\n",
                             sound.name.c_str(), found.front().at, found.front().score, found.front().left,
                             found.front().right);
            return found.front();
        }
        searched = now();
        // The search gives up after the allowed seconds, or three seconds after the game has
        // ended.
        if (secondsSince(start) > seconds || (m_game && !m_game->running() && secondsSince(start) > 3)) break;
        pause(0.25);
    }
    // A threshold of -1 gathers candidates below the usual bar, so the message can report the
    // closest likeness.
    const auto best = findAll(m_capture.audio(), sound, m_cursor, now(), -1.0);
    double bestScore = -1, bestAt = 0;
    for (const auto& h : best) {
        if (h.score > bestScore) bestScore = h.score, bestAt = h.at;
    }
    ADD_FAILURE() << "\"" << sound.name << "\" was not heard between " << m_cursor << " s and " << searched
                  << " s of the capture (best likeness " << bestScore << " at " << bestAt << " s); the program "
                  << (m_game && m_game->running() ? "still runs" : "has ended") << " and said:\n" << output();
    return std::nullopt;
}

// The search covers the given window only and never moves m_cursor.
std::vector<Heard> Game::heardBetween(const Template& sound, double from, double to) {
    refresh();
    return findAll(m_capture.audio(), sound, from, to, kThreshold);
}

void Game::listen(double seconds) {
    refresh();
    const double until = now() + seconds;
    const auto start = Clock::now();
    // Bounded in real time too: a stalled writer must not hang the test.
    while (now() < until && secondsSince(start) < seconds * 4 + 10) {
        // The capture is read every tenth of a second until it holds the requested seconds of
        // audio.
        pause(0.1);
        refresh();
    }
}

bool Game::listenUntil(double seconds, double limit) {
    const auto start = Clock::now();
    // The comma operator runs refresh before each test, and the capture is checked every 5 ms
    // until it reaches the given second; false means the real-time limit ran out first.
    while (refresh(), now() < seconds) {
        if (secondsSince(start) > limit) return false;
        pause(0.005);
    }
    return true;
}

// A game that was never started gives no exit status.
std::optional<int> Game::exited(double seconds) { return m_game ? m_game->waitExit(seconds) : std::nullopt; }

std::string Game::readFile(const std::string& path) const {
    // A relative path is read from the game's home folder, and an absolute path as it stands.
    std::ifstream in(fs::path(path).is_absolute() ? path : m_home + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Game::output() const { return readFile(m_root + "/output.txt"); }

void RealGameTest::SetUp() {
    const std::string why = Game::missing();
    // Skipping inside SetUp keeps the test body from running.
    if (!why.empty()) GTEST_SKIP() << why;
}

bool RealGameTest::toMainMenu(Game& game) {
    // The steps stop at the first failure; the intro is allowed 90 seconds, since it comes right
    // after start-up.
    return game.start() && game.hear("gameIntro", 90) && game.hear("arrows") && game.hear("startGame");
}

bool RealGameTest::startEasyGame(Game& game) {
    return toMainMenu(game) && game.press("Return") && game.hear("difficultyArrows") && game.hear("dif1") &&
           game.press("Return") && game.hear("sayLevel") && game.hear("1");
}

bool RealGameTest::quitFromMainMenu(Game& game) {
    if (!(game.press("End") && game.hear("quit") && game.press("Return") && game.hear("thanks"))) return false;
    const auto status = game.exited(60);
    if (!status) ADD_FAILURE() << "the program did not end";
    else if (*status != 0) ADD_FAILURE() << "the program ended with " << *status << ":\n" << game.output();
    // Comparing the optional with 0 is false when there is no status, so a program that did not
    // end counts as a failure.
    return status == 0;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // A trailing carriage return is removed, so CRLF and LF text give the same lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        result.push_back(line);
    }
    return result;
}

}  // namespace e2e
