// Children, bounded commands and the private X server.
#include "e2e/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The parent's own environment, copied into each child's environment before the extra variables.
extern char** environ;

namespace e2e {
namespace fs = std::filesystem;
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

namespace {

// A normal exit gives its own code, and a death by signal gives 128 plus the signal: SIGKILL (9)
// gives 137.
int statusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

}  // namespace

// ---------------------------------------------------------------- processes

Child::Child(const std::vector<std::string>& argv, const Environment& extra, const std::string& outputPath,
             int passFd) {
    // Parent variables named in `extra` are left out here, so an extra value replaces the parent's
    // instead of appearing twice.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (!extra.count(name)) environment.push_back(text);
    }
    for (const auto& [name, value] : extra) {
        // An empty value removes the variable.
        if (!value.empty()) environment.push_back(name + "=" + value);
    }
    // These pointers point into `argv` and `environment`, which live until the spawn returns; both
    // arrays end with the null entry that execve requires.
    std::vector<char*> args, envs;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : environment) envs.push_back(const_cast<char*>(e.c_str()));
    envs.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, standard error shares the appended output file, and
    // `passFd` becomes descriptor 3 in the child.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    // On failure the pid becomes -1, so started() and running() report false and waitExit()
    // returns nothing.
    if (posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), envs.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

Child::~Child() { end(); }

bool Child::running() {
    // After the child is reaped its status is kept, so waitpid is never called again on a pid that
    // may have been reused.
    if (m_pid <= 0 || m_status) return false;
    int raw = 0;
    if (::waitpid(m_pid, &raw, WNOHANG) == m_pid) {
        m_status = statusOf(raw);
        return false;
    }
    return true;
}

std::optional<int> Child::waitExit(double seconds) {
    const auto start = Clock::now();
    while (running()) {
        if (secondsSince(start) >= seconds) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_status;
}

// SIGTERM gets five seconds; SIGKILL follows, with another five-second wait to reap the child.
void Child::end() {
    if (!running()) return;
    ::kill(m_pid, SIGTERM);
    if (waitExit(5)) return;
    ::kill(m_pid, SIGKILL);
    waitExit(5);
}

std::optional<std::string> runCommand(const std::vector<std::string>& argv, const Environment& extra, double seconds) {
    char path[] = "/tmp/clatterbox-e2e-run-XXXXXX";
    // The file is closed at once because the child opens it by path.
    const int fd = ::mkstemp(path);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    std::optional<int> status;
    {
        Child child(argv, extra, path);
        if (child.started()) status = child.waitExit(seconds);
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    ::unlink(path);
    if (!status || *status != 0) return std::nullopt;
    return text.str();
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // Empty PATH entries are skipped.
        if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// ---------------------------------------------------------------- the X server

XServer::XServer() {
    if (onPath("Xvfb")) {
        int fds[2];
        if (::pipe(fds) == 0) {
            m_server.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24",
                                                      "-nolisten", "tcp"},
                             Environment{}, "/dev/null", fds[1]);
            ::close(fds[1]);
            std::string number;
            const auto start = Clock::now();
            pollfd p{fds[0], POLLIN, 0};
            // The server's number is read a byte at a time for up to 30 s, ending at a newline,
            // end of file or error: "99\n" gives ":99".
            while (m_server->started() && secondsSince(start) < 30) {
                if (::poll(&p, 1, 200) <= 0) continue;
                char c;
                if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
                number += c;
            }
            ::close(fds[0]);
            if (!number.empty()) {
                m_display = ":" + number;
                return;
            }
            // With no number, the server is ended and DISPLAY is used instead.
            m_server.reset();
        }
    }
    const char* display = std::getenv("DISPLAY");
    if (display && *display) m_display = display;
}

}  // namespace e2e
