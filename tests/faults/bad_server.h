// A tiny HTTP server on 127.0.0.1 that answers every request with whatever bytes the test
// gives it: replies no score server would send, cut off, far too large, or none at all.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace faulttest {

struct RawReply {
    std::string bytes;    // sent as they are, headers included
    bool stall = false;   // after the bytes, keep the connection open without a word more
    // When set ("http://127.0.0.1:PORT/"), the request first goes on to that server and its
    // whole answer is awaited, then thrown away: the bytes above are sent instead. A server
    // that did its work and whose answer was lost on the way.
    std::string forwardTo;
};

class BadServer {
public:
    // Every request is answered with `reply` (until setReply gives another).
    explicit BadServer(RawReply reply);
    ~BadServer();
    BadServer(const BadServer&) = delete;
    BadServer& operator=(const BadServer&) = delete;

    const std::string& baseUrl() const { return m_baseUrl; }   // "" when it could not listen
    void setReply(RawReply reply);
    // Answers the forwarded requests got from their server (and dropped) so far.
    int droppedAnswers() const;

    // A whole HTTP/1.1 reply with this status and body.
    static std::string http(int status, const std::string& body, const std::string& extraHeaders = "");

private:
    void serve();
    void answer(int connection);

    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::string m_baseUrl;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    RawReply m_reply;
    std::vector<int> m_stalled;
    int m_droppedAnswers = 0;
};

}  // namespace faulttest
