// Test helper: a raw TCP client of the score server from a chosen loopback address, for
// sending what no HTTP library would send.
#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace scoretest {

class RawClient {
public:
    // Connects from `source` (any 127.x.y.z address) to 127.0.0.1:port; a `receiveBuffer`
    // (bytes) keeps the kernel from taking in more of the answers than that.
    RawClient(const std::string& source, int port, int receiveBuffer = 0) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A full send buffer makes send() give up after a moment instead of waiting.
        timeval patience{0, 200000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            m_cutOff = true;
    }
    ~RawClient() {
        if (m_fd >= 0) ::close(m_fd);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Sends what the socket takes within a moment, reading nothing; false once the server
    // has closed (or shut down its side of) the connection.
    bool send(std::string_view data) {
        pollfd state{m_fd, POLLRDHUP, 0};
        if (!m_cutOff && ::poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR))) m_cutOff = true;
        if (m_cutOff) return false;
        const ssize_t sent = ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) m_cutOff = true;
        return !m_cutOff;
    }

    // True once the server has closed the connection, or answered with a refusal, within
    // `waitMs`. An answer that is not a refusal is read and thrown away.
    bool cutOff(int waitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (!m_cutOff) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd ready{m_fd, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(std::max<int64_t>(0, left.count()))) <= 0) return false;
            char chunk[65536];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0) m_cutOff = true;
            else if (m_received.size() < 32) m_received.append(chunk, static_cast<size_t>(std::min<ssize_t>(n, 32)));
            if (m_received.starts_with("HTTP/1.1 4")) m_cutOff = true;
        }
        return true;
    }

    // The status of the first answer, 0 when none came within `waitMs`.
    int status(int waitMs) {
        cutOff(waitMs);
        return m_received.size() >= 12 ? std::stoi(m_received.substr(9, 3)) : 0;
    }

private:
    int m_fd = -1;
    bool m_cutOff = false;
    std::string m_received;  // the start of what the server sent
};

// The port of a base URL "http://127.0.0.1:PORT/".
inline int portOf(const std::string& baseUrl) {
    return std::stoi(baseUrl.substr(baseUrl.rfind(':') + 1));
}

}  // namespace scoretest
