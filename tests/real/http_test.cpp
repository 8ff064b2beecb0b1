// HTTP GET through libcurl against small servers on 127.0.0.1, and the connection state.
#include "platform/real.h"
#include "support/real_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A listening socket on a free port of 127.0.0.1.
int listenOnLoopback(int& port) {
    // The address is zeroed, so the port is 0 and the kernel picks a free port, which is read back
    // with getsockname.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 8);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // sin_port is in network byte order; ntohs gives the number used in URLs.
    port = ntohs(address.sin_port);
    return fd;
}

// A score-server stand-in on 127.0.0.1: answers each GET by its path, one per connection.
class LocalServer {
public:
    // The socket already listens when the constructor returns, so a request sent at once waits in
    // the backlog until the thread accepts it.
    LocalServer() {
        m_socket = listenOnLoopback(m_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LocalServer() {
        ::shutdown(m_socket, SHUT_RDWR);   // wakes the accept below
        // shutdown makes accept fail and serve return; close comes only after join, so the thread
        // never touches a closed descriptor.
        m_thread.join();
        ::close(m_socket);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    void serve() {
        for (;;) {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char chunk[1024];
            ssize_t got;
            // Reads until the blank line that ends the headers, or until the client stops sending;
            // only the request line is used, and each connection gets one reply and is closed.
            while (request.find("\r\n\r\n") == std::string::npos && (got = ::recv(client, chunk, sizeof chunk, 0)) > 0)
                request.append(chunk, static_cast<size_t>(got));
            const std::string reply = answer(request.substr(0, request.find("\r\n")));
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    // Only a path starting with the prefix gets a 200, and the body echoes the single character
    // after "difficulty=": "GET /view_positional.php?difficulty=2 HTTP/1.1" gives "list for 2\n1.
    // Ann 1200". Content-Length is taken from the body's size.
    static std::string answer(const std::string& requestLine) {
        std::string status = "404 Not Found", body = "no such page";
        const std::string prefix = "GET /view_positional.php?difficulty=";
        if (requestLine.rfind(prefix, 0) == 0) {
            status = "200 OK";
            body = "list for " + requestLine.substr(prefix.size(), 1) + "\n1. Ann 1200";
        }
        return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

// A socket that accepts connections into its backlog and never answers.
class SilentServer {
public:
    // accept is never called, so connections complete into the backlog of 8 and the client is left
    // waiting instead of being refused.
    SilentServer() { m_socket = listenOnLoopback(m_port); }
    ~SilentServer() { ::close(m_socket); }
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// A port that nothing listens on: bound and closed again.
int closedPort() {
    // The port is bound and listening only while server lives; it is closed on return, so
    // connecting to it finds no listener.
    SilentServer server;
    return server.port();
}

TEST(Http, GetReturnsBodyAndStatus) {
    LocalServer server;
    const plat::HttpTimeouts timeouts{2000, 5000};
    const plat::HttpResponse reply = plat::fetchUrl(server.url("/view_positional.php?difficulty=2"), timeouts);
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "list for 2\n1. Ann 1200");

    const plat::HttpResponse missing = plat::fetchUrl(server.url("/missing.php"), timeouts);
    // ok means a reply arrived; a 404 is carried in status, not in ok.
    EXPECT_TRUE(missing.ok) << "a reply arrived, even if it says no";
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "no such page");

    // The platform's own call goes the same way.
    auto platform = plat::makeRealPlatform();
    EXPECT_EQ(platform->httpGet(server.url("/view_positional.php?difficulty=3"), timeouts).body,
              "list for 3\n1. Ann 1200");
}

TEST(Http, FailuresSayWhy) {
    struct Case {
        const char* what;
        std::string url;
    };
    // Each way of failing must give ok false, a non-empty error and an empty body; 300 ms limits
    // keep the cases short.
    const Case cases[] = {
        {"nobody listening", "http://127.0.0.1:" + std::to_string(closedPort()) + "/update_blah.php"},
        {"not an HTTP address", "file:///etc/hostname"},
        {"not an address at all", "::not a url::"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const plat::HttpResponse reply = plat::fetchUrl(c.url, {300, 300});
        EXPECT_FALSE(reply.ok);
        EXPECT_FALSE(reply.error.empty());
        EXPECT_TRUE(reply.body.empty());
    }
}

TEST(Http, ServerThatNeverAnswersTimesOut) {
    SilentServer server;
    // The connection succeeds into the backlog and nothing is ever sent, so only the time limit
    // can end the request, and the error must say "timed out".
    const plat::HttpResponse reply =
        plat::fetchUrl("http://127.0.0.1:" + std::to_string(server.port()) + "/update_blah.php", {300, 300});
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(reply.error.find("timed out"), std::string::npos) << reply.error;
}

TEST(Http, AServerOnThisMachineIsKnownByItsAddressAlone) {
    struct Case {
        const char* address;
        bool loopback;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8733/", true},
        {"http://127.5.6.7/scores/", true},
        {"https://localhost/", true},
        {"http://LocalHost.:80/", true},
        {"http://scores.localhost/", true},
        {"http://[::1]:8733/", true},
        {"http://[::ffff:127.0.0.1]/", true},
        {"http://player@127.0.0.1/", true},
        {"http://scores.example.org/", false},
        {"http://128.0.0.1/", false},
        {"http://10.0.0.5:8733/", false},
        {"http://[2001:db8::1]/", false},
        {"http://localhost.example.org/", false},
        {"http://127.0.0.1@scores.example.org/", false},
        {"http://scores.example.org/127.0.0.1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::hostIsLoopback(c.address), c.loopback) << c.address;
}

// In a network namespace of its own, with only loopback up, then with a second interface
// up too: loopback reaches a server on this machine only, the second one any server.
TEST(Http, LoopbackCountsAsAConnectionOnlyForAServerOnThisMachine) {
    // The variable is removed for the first checks, so the environment the tests run in cannot
    // force offline before the test sets it itself.
    realtest::ScopedEnv online("CLATTERBOX_OFFLINE", std::nullopt);
    const std::string local = "http://127.0.0.1:8733/", remote = "http://scores.example.org/";
    struct Seen {
        std::string skip;
        // Each field starts at the opposite of its expected value, so a check that never ran fails
        // instead of passing.
        bool localAlone = false, remoteAlone = true, localOnline = false, remoteOnline = false;
        bool offlineLocal = true, offlineRemote = true;
    } seen;
    // A thread of its own enters the namespace, which ends with the thread; the commands
    // it starts inherit the namespace.
    std::thread([&] {
        // Making a network namespace needs privileges the test run may lack; the reason is kept
        // and the test is skipped after the thread ends.
        if (::unshare(CLONE_NEWNET) != 0) {
            seen.skip = std::string("no network namespace here: ") + std::strerror(errno);
            return;
        }
        if (std::system("ip link set lo up") != 0) {
            seen.skip = "ip cannot set up loopback";
            return;
        }
        seen.localAlone = plat::networkIsUp(local);
        seen.remoteAlone = plat::networkIsUp(remote);
        // A veth pair with both ends up gives the namespace an interface other than loopback.
        if (std::system("ip link add cbtest0 type veth peer name cbtest1 && ip link set cbtest0 up && "
                        "ip link set cbtest1 up") != 0) {
            seen.skip = "ip cannot make a second interface";
            return;
        }
        seen.localOnline = plat::networkIsUp(local);
        seen.remoteOnline = plat::networkIsUp(remote);
        // Set inside the namespace after the network is up, so isConnected must report offline for
        // both servers even though an interface is up.
        realtest::ScopedEnv offline("CLATTERBOX_OFFLINE", "1");
        seen.offlineLocal = plat::makeRealPlatform()->isConnected(local);
        seen.offlineRemote = plat::makeRealPlatform()->isConnected(remote);
    }).join();
    // GTEST_SKIP returns from the function it is in, so it is called here in the test body, not in
    // the thread's lambda.
    if (!seen.skip.empty()) GTEST_SKIP() << seen.skip;

    EXPECT_TRUE(seen.localAlone) << "a server on this machine is reached through loopback";
    EXPECT_FALSE(seen.remoteAlone) << "loopback alone reaches no other machine";
    EXPECT_TRUE(seen.localOnline);
    EXPECT_TRUE(seen.remoteOnline);
    EXPECT_FALSE(seen.offlineLocal) << "CLATTERBOX_OFFLINE=1 is offline for every server";
    EXPECT_FALSE(seen.offlineRemote);
}

}  // namespace
