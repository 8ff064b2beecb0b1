// HTTP GET through WinHTTP against small servers of the test's own on 127.0.0.1, and the
// connection state from the network adapters.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/real.h"
#include "win/win_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

using wintest::ScopedEnv;

struct Winsock {
    Winsock() {
        WSADATA data{};
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { ::WSACleanup(); }
};

// A listening socket on a free port of 127.0.0.1; with an answer, a thread that serves each
// connection with it (the request line in, the reply written to the socket), one at a time.
class Listener {
public:
    using Answer = std::function<void(SOCKET client, const std::string& requestLine)>;

    explicit Listener(Answer answer = {}) {
        m_socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 8);
        int length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        if (answer) m_thread = std::thread([this, answer] { serve(answer); });
    }
    ~Listener() {
        m_stopping = true;
        ::closesocket(m_socket);   // wakes the accept below
        if (m_thread.joinable()) m_thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    void serve(const Answer& answer) {
        while (!m_stopping) {
            const SOCKET client = ::accept(m_socket, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
            std::string request;
            char chunk[1024];
            int got = 0;
            while (request.find("\r\n\r\n") == std::string::npos && (got = ::recv(client, chunk, sizeof chunk, 0)) > 0)
                request.append(chunk, static_cast<size_t>(got));
            answer(client, request.substr(0, request.find("\r\n")));
            ::shutdown(client, SD_BOTH);
            ::closesocket(client);
        }
    }

    Winsock m_winsock;
    SOCKET m_socket = INVALID_SOCKET;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

bool sendAll(SOCKET client, std::string_view bytes) {
    while (!bytes.empty()) {
        const int sent = ::send(client, bytes.data(), static_cast<int>(bytes.size()), 0);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

std::string reply(const std::string& status, const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n" + extra + "Connection: close\r\n\r\n" + body;
}

// A score-server stand-in: a list for each difficulty, a redirect, a reply too large to
// take, and "no such page" for the rest.
void scorePages(SOCKET client, const std::string& requestLine) {
    const std::string list = "GET /view_positional.php?difficulty=";
    if (requestLine.starts_with(list)) {
        sendAll(client, reply("200 OK", "list for " + requestLine.substr(list.size(), 1) + "\n1. Ann 1200"));
    } else if (requestLine.starts_with("GET /moved ")) {
        sendAll(client, reply("302 Found", "moved", "Location: /view_positional.php?difficulty=1\r\n"));
    } else if (requestLine.starts_with("GET /huge ")) {
        constexpr size_t kSize = 17u << 20;
        const std::string piece(64 * 1024, 'x');
        if (!sendAll(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\n\r\n")) return;
        for (size_t sent = 0; sent < kSize && sendAll(client, piece); sent += piece.size()) {
        }
    } else {
        sendAll(client, reply("404 Not Found", "no such page"));
    }
}

TEST(WindowsHttp, RepliesArriveWithTheirStatusAndBody) {
    Listener server(scorePages);
    struct Case {
        const char* path;
        int status;
        std::string body;
    };
    for (const Case& c : {Case{"/view_positional.php?difficulty=2", 200, "list for 2\n1. Ann 1200"},
                          Case{"/missing.php", 404, "no such page"},
                          Case{"/moved", 302, "moved"}}) {   // a redirect is not followed
        const plat::HttpResponse response = plat::fetchUrl(server.url(c.path), {2000, 5000});
        EXPECT_TRUE(response.ok) << c.path << ": " << response.error;
        EXPECT_EQ(response.status, c.status) << c.path;
        EXPECT_EQ(response.body, c.body) << c.path;
    }
}

TEST(WindowsHttp, FailuresSayWhy) {
    std::string closed;
    {
        Listener gone;
        closed = gone.url("/update_blah.php");
    }
    Listener server(scorePages);
    struct Case {
        const char* what;
        std::string url;
        const char* says;
    };
    for (const Case& c : {Case{"nobody listening", closed, "connect"},
                          Case{"not an HTTP address", "file:///C:/windows/win.ini", "http"},
                          Case{"not an address at all", "::not a url::", "address"},
                          Case{"a reply larger than any score page", server.url("/huge"), "larger"}}) {
        const plat::HttpResponse response = plat::fetchUrl(c.url, {2000, 10000});
        EXPECT_FALSE(response.ok) << c.what;
        EXPECT_NE(response.error.find(c.says), std::string::npos) << c.what << ": " << response.error;
        EXPECT_TRUE(response.body.empty()) << c.what;
    }
}

// A server that takes the connection and never answers, and one that answers a byte at a
// time without end: both end in a time-out within the whole request's bound.
TEST(WindowsHttp, ASilentOrEndlessServerTimesOutWithinTheWholeBound) {
    Listener silent;   // connections wait in the backlog
    std::atomic<bool> dripping{true};
    Listener endless([&](SOCKET client, const std::string&) {
        sendAll(client, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        while (dripping && sendAll(client, "x")) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    for (const std::string& url : {silent.url("/update_blah.php"), endless.url("/view_positional.php")}) {
        const auto start = std::chrono::steady_clock::now();
        const plat::HttpResponse response = plat::fetchUrl(url, {500, 1500});
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(response.ok) << url;
        EXPECT_NE(response.error.find("timed out"), std::string::npos) << url << ": " << response.error;
        EXPECT_TRUE(response.body.empty()) << url;
        // The bound with room for a loaded machine; without it the endless one would take minutes.
        EXPECT_LT(took, std::chrono::seconds(8)) << url;
    }
    dripping = false;
}

TEST(WindowsHttp, LoopbackCountsForAServerOnThisMachineAndOfflineIsOffline) {
    ScopedEnv online("CLATTERBOX_OFFLINE", std::nullopt);
    EXPECT_TRUE(plat::networkIsUp("http://127.0.0.1:8733/"));
    EXPECT_TRUE(plat::networkIsUp("http://[::1]:8733/"));
    EXPECT_TRUE(plat::hostIsLoopback("http://LocalHost.:80/"));
    EXPECT_FALSE(plat::hostIsLoopback("http://127.0.0.1@scores.example.org/"));
    EXPECT_FALSE(plat::hostIsLoopback("http://[2001:db8::1]/"));
    ScopedEnv offline("CLATTERBOX_OFFLINE", "1");
    EXPECT_FALSE(plat::networkIsUp("http://127.0.0.1:8733/"));
    EXPECT_FALSE(plat::networkIsUp("http://scores.example.org/"));
}

}  // namespace
