// scoreserver: the online scoreboard's server, answering the game's requests over HTTP and
// keeping the scores in a database.
#include "server/access_log.h"
#include "server/config.h"
#include "server/http_front.h"
#include "server/operator.h"
#include "server/scoreservice.h"
#include "server/scorestore.h"
#include "server/web_pages.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

extern char** environ;

namespace {

std::map<std::string, std::string> serverEnvironment() {
    std::map<std::string, std::string> found;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos && text.starts_with(kEnvironmentPrefix))
            found.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return found;
}

// The file's text, or nullopt when it cannot be read; a file much larger than any
// configuration is read only far enough for the parser to refuse it.
std::optional<std::string> readConfigFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(128 * 1024, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// Every open connection is a file descriptor: the soft limit is raised (within the hard
// one) so that the connection limit, not the descriptors, decides.
void allowConnections(int maxConnections) {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return;
    const rlim_t wanted = static_cast<rlim_t>(maxConnections) + 64;
    if (files.rlim_cur >= wanted) return;
    files.rlim_cur = std::min(wanted, files.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &files);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::vector<std::string> command = takeOperatorCommand(args);
    const OptionsResult parsed = parseServerOptions(args, serverEnvironment(), readConfigFile);
    for (const std::string& warning : parsed.warnings) std::cerr << "scoreserver: warning: " << warning << "\n";
    switch (parsed.action) {
        case OptionsResult::Action::Help: std::cout << serverUsage() << kOperatorUsage; return 0;
        case OptionsResult::Action::Version: std::cout << "scoreserver " << CLATTERBOX_VERSION << "\n"; return 0;
        case OptionsResult::Action::Fail:
            std::cerr << "scoreserver: " << parsed.error << "\n(scoreserver --help lists the settings)\n";
            return 2;
        case OptionsResult::Action::Run: break;
    }
    const ServerOptions& options = parsed.options;
    if (!command.empty())
        return runOperatorCommand(command, {options.database, options.logLimit, options.config.gameID}, std::cout,
                                  std::cerr);

    // SIGINT and SIGTERM are taken by one thread that stops the server cleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    allowConnections(options.limits.maxConnections);

    try {
        const auto store = openScoreStore(options.database, options.logLimit);
        ScoreService service(*store, options.config);
        std::optional<AccessLog> log;
        if (options.accessLog) log.emplace(stdout);
        std::optional<WebPages> pages;
        if (options.webPages) pages.emplace(*store, options.config.gameID, options.pageCacheSeconds);
        HttpFront front(service, options, log ? &*log : nullptr, pages ? &*pages : nullptr);

        std::atomic<bool> signalled{false};
        std::thread waiter([&front, &signalled, stopSignals] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            signalled = true;
            front.stop();
        });
        std::cout << "scoreserver listening on http://" << options.host << ":" << front.port() << "/" << std::endl;
        try {
            front.run();
        } catch (...) {
            if (!signalled) pthread_kill(waiter.native_handle(), SIGTERM);
            waiter.join();
            throw;
        }
        waiter.join();
    } catch (const std::exception& error) {
        std::cerr << "scoreserver: " << error.what() << "\n";
        return 1;
    }
    std::cout << "scoreserver stopped" << std::endl;
    return 0;
}
