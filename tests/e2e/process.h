// Programs started by the end-to-end tests and benchmarks: children with their own
// environment, commands bounded in time, and a private X server.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using Environment = std::map<std::string, std::string>;
using Clock = std::chrono::steady_clock;

// Seconds of real time since `start`.
double secondsSince(Clock::time_point start);

// A program started with extra environment variables, its output going to a file.
// Ended (SIGTERM, then SIGKILL) when it is still running at destruction.
class Child {
public:
    Child(const std::vector<std::string>& argv, const Environment& extra, const std::string& outputPath,
          int passFd = -1);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    bool running();
    // The exit status (128 + signal when killed), or nothing when still running after `seconds`.
    std::optional<int> waitExit(double seconds);
    void end();

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Runs a command to its end within `seconds`; its standard output, or nothing when it
// failed or ran out of time.
std::optional<std::string> runCommand(const std::vector<std::string>& argv, const Environment& extra, double seconds);

// Whether a program can be found on PATH.
bool onPath(const std::string& program);

// An X server of the test's own, so that no other window takes its keys; the display
// given to the test is used when Xvfb is missing.
class XServer {
public:
    XServer();
    ~XServer() = default;
    const std::string& display() const { return m_display; }   // empty: no display at all

private:
    std::optional<Child> m_server;
    std::string m_display;
};

}  // namespace e2e
