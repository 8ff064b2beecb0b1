// Starting and stopping the real score server for tests, and a server that never answers.
#include "support/server_process.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace scoretest {

// An unset CLATTERBOX_BIN or a scoreserver that is not executable gives "", which start reports as
// not found.
std::string scoreServerProgram() {
    const char* bin = std::getenv("CLATTERBOX_BIN");
    if (!bin) return {};
    const std::string path = std::string(bin) + "/scoreserver";
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

ServerProcess::ServerProcess(std::string database, std::vector<std::string> extra,
                             std::vector<std::string> environment)
    : m_database(std::move(database)), m_extra(std::move(extra)), m_environment(std::move(environment)) {}

ServerProcess::~ServerProcess() { stop(); }

bool ServerProcess::start() {
    const std::string program = scoreServerProgram();
    if (program.empty()) {
        m_error = "scoreserver not found (CLATTERBOX_BIN)";
        return false;
    }
    // O_CLOEXEC closes both original ends at exec; dup2 gives the child's stdout copy no
    // close-on-exec flag, so only stdout survives in the server.
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        m_error = "pipe failed";
        return false;
    }
    // Port 0 leaves the choice of port to the server, so the address must be read from its first
    // line.
    std::vector<std::string> args = {program, "--port", "0", "--db", m_database, "--post-burst", "0"};
    args.insert(args.end(), m_extra.begin(), m_extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    environment.insert(environment.end(), m_environment.begin(), m_environment.end());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // The argument and environment arrays are built before fork, so the child only calls prctl,
    // dup2, execve and _exit.
    m_pid = ::fork();
    if (m_pid == 0) {
        // A server never outlives the tests that started it, even when they are killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // With the parent's write end closed, the read end reaches end of file once the server's
    // stdout closes, which lets the reader thread finish.
    m_output = pipeEnds[0];
    if (m_pid < 0) {
        m_error = "fork failed";
        return false;
    }

    // The first line names the address; the server writes it once it listens.
    std::string line;
    // Reading one byte at a time consumes nothing past the first newline, so all later output is
    // left for the reader thread. Each poll waits up to 20 s, and a timeout, error or end of file
    // leaves a partial line.
    while (line.empty() || line.back() != '\n') {
        pollfd waiting{m_output, POLLIN, 0};
        if (::poll(&waiting, 1, 20000) <= 0) break;
        char c = 0;
        if (::read(m_output, &c, 1) != 1) break;
        line += c;
    }
    const std::string prefix = "scoreserver listening on ";
    if (!line.starts_with(prefix)) {
        m_error = "no address from scoreserver: '" + line + "'";
        // stop ends the server that did start, so a failed start leaves no process behind.
        stop();
        return false;
    }
    m_baseUrl = line.substr(prefix.size());
    while (!m_baseUrl.empty() && (m_baseUrl.back() == '\n' || m_baseUrl.back() == '\r')) m_baseUrl.pop_back();
    // The thread drains the pipe until end of file. Text is appended only while fewer than 16 MiB
    // are stored, so it can exceed that by at most one 4096-byte chunk; later chunks are read and
    // dropped.
    m_reader = std::thread([this] {
        char chunk[4096];
        for (ssize_t n; (n = ::read(m_output, chunk, sizeof chunk)) > 0;) {
            std::lock_guard lock(m_outputMutex);
            if (m_outputText.size() < (16u << 20)) m_outputText.append(chunk, static_cast<size_t>(n));
        }
    });
    return true;
}

std::string ServerProcess::output() {
    std::lock_guard lock(m_outputMutex);
    return m_outputText;
}

bool ServerProcess::stop() {
    bool clean = true;
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        // A server that does not end within 10 s is killed, so that no test hangs on it.
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
        if (pidfd >= 0) {
            pollfd ending{pidfd, POLLIN, 0};
            if (::poll(&ending, 1, 10000) <= 0) {
                ::kill(m_pid, SIGKILL);
                clean = false;
            }
            ::close(pidfd);
        }
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // Clean requires no SIGKILL from the timeout and a normal exit with status 0. A death by
        // any signal, SIGTERM included, counts as not clean.
        clean = clean && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_pid = -1;
    }
    if (m_reader.joinable()) m_reader.join();  // the output ended with the process
    if (m_output >= 0) {
        ::close(m_output);
        m_output = -1;
    }
    return clean;
}

// After SIGKILL, stop's SIGTERM reaches an already dying process; stop only reaps it, and its
// result is ignored.
void ServerProcess::kill() {
    if (m_pid > 0) ::kill(m_pid, SIGKILL);
    stop();
}

int listenOnLoopback(std::string& baseUrl) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address has port 0, so bind takes a free port, and getsockname then reads the
    // chosen port back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // On any failure the socket is closed and baseUrl is left unchanged.
        if (listener >= 0) ::close(listener);
        return -1;
    }
    baseUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
    return listener;
}

// Nothing ever accepts, so clients connect into the backlog of 16 and wait for a reply that does
// not come.
SilentServer::SilentServer() { m_socket = listenOnLoopback(m_baseUrl); }

SilentServer::~SilentServer() {
    if (m_socket >= 0) ::close(m_socket);
}

}  // namespace scoretest
