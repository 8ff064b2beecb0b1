// A private speech-dispatcher for one test, started through tests/support/with-speechd.
// Its output module takes a set time to "speak" each text and records when each began
// and ended; SPEECHD_ADDRESS points at it while this object lives (programs the test
// starts inherit it), and the daemon stops with it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace cbtest {

class PrivateSpeechd {
public:
    // One text the module was given: when it began and, unless it was cut off, ended
    // (seconds since the epoch).
    struct Said {
        std::string text;
        double begin = 0;
        std::optional<double> end;
    };

    explicit PrivateSpeechd(double speakSeconds) {
        char folder[] = "/tmp/cbspeechd.XXXXXX";
        if (!mkdtemp(folder)) return;
        m_folder = folder;
        m_spokenPath = m_folder + "/spoken.txt";
        const char* source = std::getenv("CLATTERBOX_SOURCE");
        const std::string script = std::string(source ? source : ".") + "/tests/support/with-speechd";
        const std::string addressPath = m_folder + "/address";
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
        // The child writes where the daemon listens, then waits for its input to close.
        std::vector<std::string> arguments{
            script, m_spokenPath, "sh", "-c",
            "printf '%s\\n' \"$SPEECHD_ADDRESS\" > \"$0.part\" && mv \"$0.part\" \"$0\" && exec cat >/dev/null",
            addressPath};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
        variables.push_back("WITH_SPEECHD_SPEAK_SECONDS=" + std::to_string(speakSeconds));
        std::vector<char*> envp;
        for (std::string& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        const bool spawned = posix_spawn(&m_pid, script.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[0]);
        if (!spawned) {
            close(pipeEnds[1]);
            m_pid = -1;
            return;
        }
        m_input = pipeEnds[1];
        const bool ready = waitUntil([&] { return std::filesystem::exists(addressPath); }, 20);
        if (!ready) return;
        std::ifstream in(addressPath);
        std::getline(in, m_address);
        if (m_address.empty()) return;
        const char* old = std::getenv("SPEECHD_ADDRESS");
        if (old) m_oldAddress = old;
        setenv("SPEECHD_ADDRESS", m_address.c_str(), 1);
    }

    ~PrivateSpeechd() {
        if (m_oldAddress) setenv("SPEECHD_ADDRESS", m_oldAddress->c_str(), 1);
        else unsetenv("SPEECHD_ADDRESS");
        if (m_input >= 0) close(m_input);
        if (m_pid > 0) {
            int status = 0;
            const bool ended = waitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, 10);
            if (!ended) {
                kill(m_pid, SIGTERM);
                waitpid(m_pid, &status, 0);
            }
        }
        std::error_code ignored;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
    }

    PrivateSpeechd(const PrivateSpeechd&) = delete;
    PrivateSpeechd& operator=(const PrivateSpeechd&) = delete;

    bool started() const { return !m_address.empty(); }
    const std::string& address() const { return m_address; }

    std::vector<Said> said() const {
        std::vector<Said> texts;
        std::ifstream in(m_spokenPath);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string kind;
            double when = 0;
            words >> kind >> when;
            if (kind == "begin") {
                std::string text;
                std::getline(words, text);
                if (!text.empty() && text.front() == ' ') text.erase(0, 1);
                texts.push_back({text, when, std::nullopt});
            } else if (kind == "end" && !texts.empty()) {
                texts.back().end = when;
            }
        }
        return texts;
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const Said& text : said()) result.push_back(text.text);
        return result;
    }

    // Looks every 20 ms until the condition holds; false when `seconds` passed first.
    static bool waitUntil(const std::function<bool()>& condition, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Waits until `count` texts have begun (and the last one has ended when asked).
    bool waitForTexts(size_t count, bool ended, double seconds) const {
        return waitUntil(
            [&] {
                const std::vector<Said> now = said();
                return now.size() >= count && (!ended || now[count - 1].end.has_value());
            },
            seconds);
    }

private:
    std::string m_folder;
    std::string m_spokenPath;
    std::string m_address;
    std::optional<std::string> m_oldAddress;
    pid_t m_pid = -1;
    int m_input = -1;
};

}  // namespace cbtest
