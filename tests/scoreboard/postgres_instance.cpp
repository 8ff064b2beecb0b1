// The private PostgreSQL server of the tests: a data folder made by initdb (or copied),
// the postmaster on 127.0.0.1 and a socket folder of its own, as a child of the tests.
#include "postgres_instance.h"

#include "support/server_process.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <pwd.h>
#include <csignal>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace scoretest {

namespace {

constexpr const char* kPostgresBin = "/usr/lib/postgresql/15/bin";

// A freshly made data folder kept in the build folder: copying it takes a fraction of
// the seconds initdb takes for every test program.
std::string templateFolder() {
    const char* bin = std::getenv("CLATTERBOX_BIN");
    return bin ? std::string(bin) + "/../postgres-template" : std::string();
}

// As root, PostgreSQL's programs run as `nobody`.
std::vector<std::string> asServerUser(std::vector<std::string> arguments) {
    if (::geteuid() != 0) return arguments;
    arguments.insert(arguments.begin(), {"runuser", "-u", "nobody", "--"});
    return arguments;
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments, std::string* output) {
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; spawned == 0 && (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(pipeEnds[0]);
    if (output) *output = text;
    if (spawned != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string PostgresInstance::program(const std::string& name) {
    return std::string(kPostgresBin) + "/" + name;
}

namespace {
std::string g_startError;
}

const std::string& PostgresInstance::startError() { return g_startError; }

PostgresInstance* PostgresInstance::shared() {
    static std::unique_ptr<PostgresInstance> instance = [] {
        std::unique_ptr<PostgresInstance> made(new PostgresInstance);
        if (!made->start(g_startError)) made.reset();
        return made;
    }();
    return instance.get();
}

namespace {

// A new data folder at `data`, copied from the template (made first when missing).
bool makeDataFolder(const std::string& data, std::string& output) {
    const std::string copy = templateFolder();
    std::error_code ignored;
    if (!copy.empty() && std::filesystem::exists(copy + "/PG_VERSION", ignored))
        return runProgram({"cp", "-a", copy, data}, &output) == 0;
    if (runProgram(asServerUser({PostgresInstance::program("initdb"), "-D", data, "-U", "postgres", "--auth=trust",
                                 "--no-sync", "-E", "UTF8"}),
                   &output) != 0)
        return false;
    // Another test program may make the template at the same time: the first rename wins.
    if (!copy.empty()) {
        const std::string partial = copy + ".partial" + std::to_string(::getpid());
        if (runProgram({"cp", "-a", data, partial}) != 0 || std::rename(partial.c_str(), copy.c_str()) != 0)
            std::filesystem::remove_all(partial, ignored);
    }
    return true;
}

}  // namespace

bool PostgresInstance::start(std::string& error) {
    if (::access(program("initdb").c_str(), X_OK) != 0) {
        error = "PostgreSQL 15 is not installed (" + program("initdb") + ")";
        return false;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "clatterbox-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error = "no temporary folder";
        return false;
    }
    m_folder = pattern;
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::chown(m_folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            error = "cannot hand the folder to nobody";
            return false;
        }
    }
    std::string output;
    if (!makeDataFolder(m_folder + "/data", output)) {
        error = "initdb failed: " + output;
        return false;
    }
    // A free port, found by binding to it; the server takes it a moment later.
    std::string base;
    const int probe = listenOnLoopback(base);
    if (probe < 0) {
        error = "no free port";
        return false;
    }
    ::close(probe);
    m_port = std::stoi(base.substr(base.rfind(':') + 1));
    return launch(error);
}

// The postmaster runs as this program's child, and is told to stop at once (SIGQUIT)
// when this program ends in any way, a crash or a time-out's SIGKILL included, so that
// no server outlives its tests.
bool PostgresInstance::launch(std::string& error) {
    std::vector<std::string> arguments = {program("postgres"), "-D", m_folder + "/data",
                                          "-c", "listen_addresses=127.0.0.1",
                                          "-c", "port=" + std::to_string(m_port),
                                          "-c", "unix_socket_directories=" + m_folder,
                                          "-c", "max_connections=100"};
    if (::geteuid() == 0)
        arguments.insert(arguments.begin(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                             "--pdeathsig=SIGQUIT", "--"});
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int log = ::open((m_folder + "/log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (log >= 0) ::close(log);
    if (m_pid < 0) {
        error = "fork failed";
        return false;
    }
    const std::string conninfo = "host=127.0.0.1 port=" + std::to_string(m_port) + " user=postgres dbname=postgres";
    for (int waited = 0; waited < 600; ++waited) {
        if (PQping(conninfo.c_str()) == PQPING_OK) return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        ::usleep(100 * 1000);
    }
    std::string logText;
    runProgram({"tail", "-n", "20", m_folder + "/log"}, &logText);
    error = "PostgreSQL did not start: " + logText;
    return false;
}

PostgresInstance::~PostgresInstance() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGQUIT);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

std::string PostgresInstance::newDatabase() {
    const std::string server = "postgresql://postgres@127.0.0.1:" + std::to_string(m_port) + "/";
    const std::string name = "scores_" + std::to_string(::getpid()) + "_" + std::to_string(++m_databases);
    PGconn* conn = PQconnectdb((server + "postgres").c_str());
    // The name is made here of letters and digits only.
    PGresult* result = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    const bool made = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    PQfinish(conn);
    return made ? server + name : std::string();
}

}  // namespace scoretest
