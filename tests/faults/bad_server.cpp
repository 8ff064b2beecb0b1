// The tiny HTTP server of the fault tests: one thread, one connection at a time.
#include "bad_server.h"

#include "support/server_process.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace faulttest {

// Listening and the wake pipe come first, and the thread starts only once m_baseUrl is set; when
// either fails, no thread runs and baseUrl stays "", so the destructor just closes whatever was
// opened.
BadServer::BadServer(RawReply reply) : m_reply(std::move(reply)) {
    std::string baseUrl;
    m_listener = scoretest::listenOnLoopback(baseUrl);
    if (m_listener < 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) return;
    m_baseUrl = baseUrl;
    m_thread = std::thread([this] { serve(); });
}

BadServer::~BadServer() {
    if (m_thread.joinable()) {
        const char stop = 0;
        // serve waits in poll with no timeout, so this byte on the wake pipe is what lets it
        // return; without it, join would block forever.
        [[maybe_unused]] const ssize_t sent = ::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    // Stalled connections are closed only here, after the join, so the serve thread, which alone
    // appends to m_stalled, is no longer touching it.
    for (int fd : m_stalled) ::close(fd);
    for (int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0) ::close(fd);
}

void BadServer::setReply(RawReply reply) {
    std::lock_guard lock(m_mutex);
    m_reply = std::move(reply);
}

// For example http(404, "no") gives "HTTP/1.1 404 Whatever\r\nContent-Length: 2\r\nConnection:
// close\r\n\r\nno"; each header in extraHeaders must end with its own "\r\n".
std::string BadServer::http(int status, const std::string& body, const std::string& extraHeaders) {
    return "HTTP/1.1 " + std::to_string(status) + " Whatever\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

int BadServer::droppedAnswers() const {
    std::lock_guard lock(m_mutex);
    return m_droppedAnswers;
}

namespace {

// Sends the request to the server at `baseUrl` (on 127.0.0.1) and reads its whole answer,
// by its Content-Length; "" when none came within five seconds.
std::string forward(const std::string& request, const std::string& baseUrl) {
    const size_t colon = baseUrl.rfind(':');
    const int port = colon == std::string::npos ? 0 : std::atoi(baseUrl.c_str() + colon + 1);
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string answer;
    if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(server, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char chunk[4096];
        for (;;) {
            const size_t headerEnd = answer.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                const size_t length = answer.find("Content-Length: ");
                // 16 skips "Content-Length: ". Without that header the body counts as 0 bytes;
                // with headerEnd 40 and length 5, the answer is whole at 49 bytes.
                const size_t body = length < headerEnd ? std::strtoul(answer.c_str() + length + 16, nullptr, 10) : 0;
                if (answer.size() >= headerEnd + 4 + body) break;
            }
            pollfd waiting{server, POLLIN, 0};
            const ssize_t got = ::poll(&waiting, 1, 5000) <= 0 ? -1 : ::recv(server, chunk, sizeof chunk, 0);
            // A timeout, a closed peer or more than 1 MiB before the answer is whole all count as
            // no answer.
            if (got <= 0 || answer.size() > (1 << 20)) {
                answer.clear();
                break;
            }
            answer.append(chunk, static_cast<size_t>(got));
        }
    }
    if (server >= 0) ::close(server);
    return answer;
}

}  // namespace

void BadServer::serve() {
    for (;;) {
        pollfd waiting[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0) continue;
        // The wake pipe is checked before accept, so a stop wins over a waiting connection.
        if (waiting[1].revents) return;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) answer(connection);
    }
}

void BadServer::answer(int connection) {
    // The request: up to the blank line after its headers.
    std::string request;
    char chunk[4096];
    // Only the headers are read; any request body is left unread.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 1 << 20) {
        const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        request.append(chunk, static_cast<size_t>(got));
    }
    RawReply reply;
    {
        std::lock_guard lock(m_mutex);
        // The reply is copied under the lock, so a setReply from the test's thread mid-answer
        // cannot tear it.
        reply = m_reply;
    }
    // The count grows only when the other server's whole answer came back.
    if (!reply.forwardTo.empty() && !forward(request, reply.forwardTo).empty()) {
        std::lock_guard lock(m_mutex);
        ++m_droppedAnswers;
    }
    for (size_t sent = 0; sent < reply.bytes.size();) {
        const ssize_t n = ::send(connection, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;   // the client gave up (a reply too large for it)
        sent += static_cast<size_t>(n);
    }
    if (reply.stall) {
        m_stalled.push_back(connection);
        return;
    }
    ::shutdown(connection, SHUT_WR);
    ::close(connection);
}

}  // namespace faulttest
