// Test helpers: the real score server started from the build's program folder on a free
// 127.0.0.1 port, and a listener that accepts connections but never answers.
#pragma once

#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace scoretest {

class ServerProcess {
public:
    // The server keeps its scores in `database`; `extra` are more command-line options,
    // which win over the ones given before them: posts are not limited unless `extra`
    // says otherwise. `environment` entries ("NAME=value") are added to the server's.
    explicit ServerProcess(std::string database, std::vector<std::string> extra = {},
                           std::vector<std::string> environment = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the program and waits for the line that names its address; false (with the
    // reason in error()) when it does not come.
    bool start();
    // SIGTERM, then waits for the process to end; true when it ended by itself with status 0.
    bool stop();
    // SIGKILL, as a crash would end it, and waits for the process to be gone.
    void kill();
    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Everything the server wrote to its standard output after its first line so far
    // (its access log).
    std::string output();
    const std::string& baseUrl() const { return m_baseUrl; }   // "http://127.0.0.1:PORT/"
    const std::string& error() const { return m_error; }

private:
    std::string m_database;
    std::vector<std::string> m_extra;
    std::vector<std::string> m_environment;
    pid_t m_pid = -1;
    int m_output = -1;
    std::thread m_reader;       // keeps reading the output, so the server never waits on it
    std::mutex m_outputMutex;
    std::string m_outputText;
    std::string m_baseUrl;
    std::string m_error;
};

// A socket on 127.0.0.1 that takes connections into its backlog and never answers.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    const std::string& baseUrl() const { return m_baseUrl; }

private:
    int m_socket = -1;
    std::string m_baseUrl;
};

// A listening socket on 127.0.0.1 at a free port, and the base URL that reaches it
// ("http://127.0.0.1:PORT/"); -1 (and no URL) when it cannot listen.
int listenOnLoopback(std::string& baseUrl);

// The scoreserver program of this build (CLATTERBOX_BIN), or "" when it is not there.
std::string scoreServerProgram();

}  // namespace scoretest
