// scoreserver: the online scoreboard's HTTP server, storing scores in an SQLite file or a
// PostgreSQL database, and the operator's commands on that store.
#include "server/operator.h"
#include "server/scoreservice.h"
#include "server/scorestore.h"

#include <httplib.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
    std::string host = "127.0.0.1";
    int port = 8733;
    std::string database = "clatterbox-scores.db";
    int threads = 32;
    int logLimit = ScoreStore::kDefaultLogLimit;
    score::ScoreConfig config;
    std::vector<std::string> command;   // an operator command and its arguments, if any
};

void usage(std::ostream& out) {
    const score::ScoreConfig defaults;
    out << "usage: scoreserver [options]\n"
           "  --host ADDRESS              address to listen on (default 127.0.0.1)\n"
           "  --port N                    port (default 8733; 0 picks a free one)\n"
           "  --db PATH|URL               SQLite database file (default clatterbox-scores.db), or a\n"
           "                              PostgreSQL database: postgresql://user@host:port/name\n"
           "  --threads N                 worker threads, one per open connection (default 32)\n"
           "  --wal-pages N               pages the write-ahead log holds before it starts again\n"
           "                              (default "
        << ScoreStore::kDefaultLogLimit << "; the file stays within about twice that)\n"
        << "  --game-id ID                the game's 7-character identifier (default "
        << defaults.gameID << ")\n"
        << "  --transaction-offset N      (default " << defaults.transOffset << ")\n"
        << "  --check-offset N            (default " << defaults.checkOffset << ")\n"
        << "  --verification-offset N     (default " << defaults.verifyOffset << ")\n"
        << "  --addend N                  (default " << defaults.addend << ")\n"
        << "The address it listens on is printed on the first line of output.\n"
        << kOperatorUsage;
}

bool number(const char* text, int64_t low, int64_t high, int64_t& value) {
    if (!score::isDigits(text, 9)) return false;
    value = std::stoll(text);
    return value >= low && value <= high;
}

// False (after a message) when the arguments are not understood.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (!option.starts_with("-")) {
            options.command.assign(argv + i, argv + argc);
            return true;
        }
        if (option == "--help" || option == "-h") {
            usage(std::cout);
            std::exit(0);
        }
        if (i + 1 >= argc) {
            std::cerr << "scoreserver: " << option << " needs a value\n";
            return false;
        }
        const char* value = argv[++i];
        int64_t n = 0;
        bool good = true;
        if (option == "--host") options.host = value;
        else if (option == "--port") good = number(value, 0, 65535, n), options.port = static_cast<int>(n);
        else if (option == "--db") options.database = value;
        else if (option == "--threads") good = number(value, 1, 1024, n), options.threads = static_cast<int>(n);
        else if (option == "--wal-pages") good = number(value, 16, 1000000, n), options.logLimit = static_cast<int>(n);
        else if (option == "--game-id") good = score::isGameID(value), options.config.gameID = value;
        else if (option == "--transaction-offset") good = number(value, 0, 999999999, options.config.transOffset);
        else if (option == "--check-offset") good = number(value, 0, 999999999, options.config.checkOffset);
        else if (option == "--verification-offset") good = number(value, 0, 999999999, options.config.verifyOffset);
        else if (option == "--addend") good = number(value, 0, 999999, options.config.addend);
        else {
            std::cerr << "scoreserver: unknown option " << option << "\n";
            usage(std::cerr);
            return false;
        }
        if (!good) {
            std::cerr << "scoreserver: bad value for " << option << ": " << value << "\n";
            return false;
        }
    }
    return true;
}

QueryParams queryOf(const httplib::Request& request) {
    return QueryParams(request.params.begin(), request.params.end());
}

void answer(httplib::Response& response, const ServiceReply& reply) {
    response.status = reply.status;
    response.set_content(reply.body, "text/plain; charset=utf-8");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) return 2;
    if (!options.command.empty())
        return runOperatorCommand(options.command, {options.database, options.logLimit, options.config.gameID},
                                  std::cout, std::cerr);

    // SIGINT and SIGTERM are taken by one thread that stops the server cleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        const auto store = openScoreStore(options.database, options.logLimit);
        ScoreService service(*store, options.config);

        httplib::Server server;
        const int threads = options.threads;
        server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
        // A connection holds its worker while it stays open: idle ones are let go soon.
        server.set_keep_alive_max_count(1000);
        server.set_keep_alive_timeout(2);
        server.set_tcp_nodelay(true);
        server.set_read_timeout(5, 0);
        server.set_write_timeout(5, 0);
        server.set_payload_max_length(16 * 1024);

        using Handler = ServiceReply (ScoreService::*)(const QueryParams&, const std::string&);
        auto route = [&server, &service](const char* path, Handler handler) {
            server.Get(path, [&service, handler](const httplib::Request& request, httplib::Response& response) {
                try {
                    answer(response, (service.*handler)(queryOf(request), request.remote_addr));
                } catch (const std::exception& error) {
                    std::cerr << "scoreserver: " << error.what() << "\n";
                    answer(response, ServiceReply{500, "error"});
                }
            });
        };
        route("/update_blah.php", &ScoreService::update);
        route("/view_positional.php", &ScoreService::view);
        route("/view_stats.php", &ScoreService::stats);

        int port = options.port;
        if (port == 0) {
            port = server.bind_to_any_port(options.host);
            if (port <= 0) throw std::runtime_error("cannot listen on " + options.host);
        } else if (!server.bind_to_port(options.host, port)) {
            throw std::runtime_error("cannot listen on " + options.host + ":" + std::to_string(port));
        }

        std::atomic<bool> signalled{false};
        std::atomic<bool> listenReturned{false};
        std::thread waiter([&server, &signalled, &listenReturned, stopSignals] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            signalled = true;
            // A stop before the server runs would be lost: let it start listening first.
            while (!server.is_running() && !listenReturned) std::this_thread::yield();
            server.stop();
        });

        std::cout << "scoreserver listening on http://" << options.host << ":" << port << "/" << std::endl;
        const bool listened = server.listen_after_bind();
        listenReturned = true;
        // When the server ended by itself the waiter still waits: wake it.
        if (!signalled) pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
        if (!listened && !signalled) throw std::runtime_error("the server stopped unexpectedly");
        std::cout << "scoreserver stopped" << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "scoreserver: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
