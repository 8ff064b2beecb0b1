// The score server's HTTP front: reads requests within fixed bounds of memory and time,
// hands the understood ones to the ScoreService on worker threads, and answers.
//
// A few threads (one per core, at most four) do the network work; a request is read whole (its request line and
// headers, at most kMaxRequestBytes, within the time-out) before anything is done with it,
// a request with a body is refused without reading the body, and the connections of one
// address and of everybody are limited. Only the database's work runs on the workers.
#pragma once

#include "server/config.h"

#include <cstddef>
#include <memory>

class AccessLog;
class ScoreService;
class WebPages;

class HttpFront {
public:
    // Listens at once on the host and port of `options`; throws std::runtime_error when
    // it cannot. `log` (may be null) receives a record of every request; `pages` (may be
    // null: no web pages) answers every path that is not one of the game's.
    HttpFront(ScoreService& service, const ServerOptions& options, AccessLog* log, WebPages* pages = nullptr);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // The port it listens on (the one picked when the options asked for 0).
    int port() const;

    // Serves until stop(); returns once every connection is closed and every request
    // handed to the service has finished.
    void run();

    // From any thread, also before run(): stops taking connections, closes the idle and
    // the half-sent ones at once, answers the requests already being worked on (closing
    // whatever is left after a moment), and makes run() return.
    void stop();

    // The request line and headers of one request, at most.
    static constexpr size_t kMaxRequestBytes = 16 * 1024;
    // Requests one connection may make before it is closed.
    static constexpr int kMaxRequestsPerConnection = 1000;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
