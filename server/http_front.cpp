// The HTTP front on Boost.Beast: accepting within the connection limits, reading each
// request within its size and time, the routes, the workers, the answers and the stop.
#include "server/http_front.h"

#include "server/access_log.h"
#include "server/rate_limit.h"
#include "server/scoreservice.h"
#include "server/web_pages.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX becomes its byte, and in a query "+" a space; a "%" not followed by two hex digits
// stays as it is.
std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += plusIsSpace && text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// "a=1&b=2": every pair with a key, in order, each decoded; a pair without "=" has an
// empty value.
QueryParams parseQuery(std::string_view query) {
    QueryParams params;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const size_t equals = pair.find('=');
        std::string key = percentDecode(pair.substr(0, equals), true);
        if (key.empty()) continue;
        params.emplace(std::move(key),
                       equals == std::string_view::npos ? std::string() : percentDecode(pair.substr(equals + 1), true));
    }
    return params;
}

enum class Route { Post, TopList, Stats, Health, Page, None };

Route routeOf(const std::string& path, bool pages) {
    if (path == "/update_blah.php") return Route::Post;
    if (path == "/view_positional.php") return Route::TopList;
    if (path == "/view_stats.php") return Route::Stats;
    if (path == "/healthz") return Route::Health;
    return pages ? Route::Page : Route::None;
}

// Every answer is data, never a page that may run or load anything but its own stylesheet,
// be framed, or send the address it came from elsewhere.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; style-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

// A client's address as the service and the log name it; an IPv4 client of an IPv6
// socket is written as IPv4.
std::string peerName(const net::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

// What the limits count a client by: its IPv4 address, or its IPv6 /64 network, which one
// subscriber usually holds whole.
std::string limitKey(const net::ip::address& address) {
    if (!address.is_v6() || address.to_v6().is_v4_mapped()) return peerName(address);
    auto bytes = address.to_v6().to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return net::ip::address_v6(bytes).to_string() + "/64";
}

// A failure of the request itself (as opposed to the connection's): answered with 400.
bool isBadRequest(const beast::error_code& error) {
    return error.category() == http::make_error_code(http::error::bad_method).category() &&
           error != http::error::end_of_stream && error != http::error::partial_message;
}

}  // namespace

struct HttpFront::Impl {
    struct Session;

    Impl(ScoreService& service, const ServerOptions& options, AccessLog* log, WebPages* pages);
    void accept();
    void admit(tcp::socket socket);
    void beginStop();
    void finishIfStopped();
    bool allowPost(const std::string& key, SteadyClock::time_point now) {
        std::lock_guard lock(mutex);
        return postLimit.allow(key, now);
    }
    bool allowPage(const std::string& key, SteadyClock::time_point now) {
        std::lock_guard lock(mutex);
        return pageLimit.allow(key, now);
    }
    ServiceReply serve(Route route, const QueryParams& query, const std::string& peer);
    ServiceReply servePage(const PageRequest& request);

    ScoreService& service;
    WebPages* const pages;
    const FrontLimits limits;
    AccessLog* const log;
    const int networkThreads;
    int port = 0;
    std::string trustedProxy;   // as peerName writes it; empty: none
    std::atomic<bool> stopping{false};
    std::atomic<bool> ending{false};  // the front is being destroyed: its timers may be gone

    // The open connections, all of them and per address, and the post limit, shared by the
    // network threads. Declared before the I/O objects, whose destruction ends the
    // sessions that are still waiting.
    std::mutex mutex;
    std::unordered_set<Session*> sessions;
    std::unordered_map<std::string, int> openPerAddress;
    RateLimit postLimit;
    RateLimit pageLimit;

    // Each connection's work runs in order on a strand of its own; accepting and stopping
    // on this one.
    net::io_context io;
    net::strand<net::io_context::executor_type> control{io.get_executor()};
    std::optional<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
    tcp::acceptor acceptor{control};
    net::steady_timer acceptPause{control};
    net::steady_timer stopTimer{control};
    // Last, so that it is joined first: its jobs hold sessions.
    net::thread_pool workers;
};

// One connection, with at most one request at a time: read whole, worked on, answered.
struct HttpFront::Impl::Session : std::enable_shared_from_this<Session> {
    Session(Impl& front, tcp::socket socket, std::string address, std::string key, bool fromProxy)
        : front(front), stream(std::move(socket)), address(std::move(address)), key(std::move(key)),
          fromProxy(fromProxy) {}
    ~Session();

    void readRequest();
    void onHeader(const beast::error_code& error);
    void nameForwardedClient(const http::request<http::empty_body>& request);
    void work(std::function<ServiceReply()> job, bool keepAlive);
    void workOnPage(PageRequest request, bool keepAlive);
    void answer(ServiceReply reply, bool keepAlive);
    void answer(int status, std::string body, bool keepAlive) { answer(ServiceReply{status, std::move(body)}, keepAlive); }
    void onWritten(const beast::error_code& error, bool keepAlive);
    void refuse(int status, const char* why) { answer(status, std::string("refused: ") + why, false); }
    // From any thread: closes the connection on its own strand, if it is still there.
    void closeSoon() {
        net::post(stream.get_executor(), [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->close();
        });
    }
    void lingeringClose();
    void drain(size_t drained);
    void close();
    void logRequest(int status);

    Impl& front;
    beast::tcp_stream stream;
    const std::string address;  // of the connection, as the log shows it
    const std::string key;      // of the connection, as the connection limits count it
    const bool fromProxy;       // the trusted proxy's: each request names its client
    std::string client;         // the request's client, as the service and the log see it
    std::string clientKey;      // the request's client, as the post limit counts it
    beast::flat_buffer buffer{HttpFront::kMaxRequestBytes};
    std::optional<http::request_parser<http::empty_body>> parser;
    http::response<http::string_body> response;
    std::string method, path;   // of the request being answered, for the log
    std::string ifNoneMatch;    // the request's If-None-Match: the ETag of the answer it keeps
    std::chrono::system_clock::time_point arrivedAt;
    SteadyClock::time_point arrived;
    int requests = 0;
    std::atomic<bool> busy{false};  // the service is working on its request
};

HttpFront::Impl::Session::~Session() {
    {
        std::lock_guard lock(front.mutex);
        front.sessions.erase(this);
        if (--front.openPerAddress[key] <= 0) front.openPerAddress.erase(key);
    }
    front.finishIfStopped();
}

void HttpFront::Impl::Session::readRequest() {
    parser.emplace();
    parser->header_limit(static_cast<std::uint32_t>(HttpFront::kMaxRequestBytes));
    // The whole request must arrive within the time-out, however slowly it trickles in.
    stream.expires_after(std::chrono::seconds(requests == 0 ? front.limits.timeoutSeconds : front.limits.idleSeconds));
    http::async_read_header(stream, buffer, *parser, [self = shared_from_this()](beast::error_code error, size_t) {
        self->onHeader(error);
    });
}

void HttpFront::Impl::Session::onHeader(const beast::error_code& error) {
    arrived = SteadyClock::now();
    arrivedAt = std::chrono::system_clock::now();
    method = path = ifNoneMatch = "";
    client = address;
    clientKey = key;
    if (error == http::error::header_limit || error == http::error::buffer_overflow)
        return refuse(431, "request too large");
    if (error == beast::error::timeout) {
        if (buffer.size() > 0) logRequest(408);  // a request that never arrived whole
        return close();
    }
    if (error) {
        if (isBadRequest(error)) return refuse(400, "bad request");
        return close();
    }
    ++requests;
    const auto& request = parser->get();
    if (fromProxy) nameForwardedClient(request);
    method = std::string(request.method_string());
    const std::string_view target(request.target().data(), request.target().size());
    const size_t question = target.find('?');
    path = std::string(target.substr(0, question));
    // Nothing the server answers takes a body: one is refused before any of it is read.
    if (!parser->is_done()) return refuse(413, "a request with a body");
    if (request.method() != http::verb::get) return refuse(405, "only GET is answered");

    const bool keepAlive = request.keep_alive() && requests < HttpFront::kMaxRequestsPerConnection;
    const std::string decodedPath = percentDecode(path, false);
    const Route route = routeOf(decodedPath, front.pages != nullptr);
    if (route == Route::None) return answer(404, "refused: no such page", keepAlive);
    if (route == Route::Post && !front.allowPost(clientKey, arrived))
        return answer(429, "refused: too many posts", keepAlive);
    const std::string query(question == std::string_view::npos ? std::string_view() : target.substr(question + 1));
    if (route == Route::Page) {
        if (const auto header = request.find(http::field::if_none_match); header != request.end())
            ifNoneMatch = std::string(header->value());
        return workOnPage(parsePageRequest(decodedPath, parseQuery(query)), keepAlive);
    }
    work([&front = front, route, query, peer = client] { return front.serve(route, parseQuery(query), peer); },
         keepAlive);
}

// A page already made is answered here on the network thread; only one that must be made
// from the database goes to a worker.
void HttpFront::Impl::Session::workOnPage(PageRequest request, bool keepAlive) {
    if (!front.allowPage(clientKey, arrived)) return answer(429, "refused: too many requests", keepAlive);
    if (auto ready = front.pages->ready(request)) return answer(std::move(*ready), keepAlive);
    work([&front = front, request = std::move(request)] { return front.servePage(request); }, keepAlive);
}

// The proxy names the client in X-Real-IP; without a readable one the request stays the
// proxy's own.
void HttpFront::Impl::Session::nameForwardedClient(const http::request<http::empty_body>& request) {
    const auto header = request.find("X-Real-IP");
    if (header == request.end()) return;
    beast::error_code error;
    const auto forwarded = net::ip::make_address(std::string(header->value()), error);
    if (error) return;
    client = peerName(forwarded);
    clientKey = limitKey(forwarded);
}

void HttpFront::Impl::Session::work(std::function<ServiceReply()> job, bool keepAlive) {
    busy = true;
    stream.expires_never();
    net::post(front.workers, [self = shared_from_this(), job = std::move(job), keepAlive]() mutable {
        ServiceReply reply = job();
        // The session goes back to the network thread whole, so that it also ends there.
        auto executor = self->stream.get_executor();
        net::post(executor, [self = std::move(self), reply = std::move(reply), keepAlive]() mutable {
            self->busy = false;
            self->answer(std::move(reply), keepAlive);
        });
    });
}

void HttpFront::Impl::Session::answer(ServiceReply reply, bool keepAlive) {
    keepAlive = keepAlive && !front.stopping;
    response = {};
    response.version(parser && parser->is_header_done() ? parser->get().version() : 11);
    response.result(static_cast<unsigned>(reply.status));
    response.set(http::field::content_type, reply.contentType);
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Content-Security-Policy", kContentSecurityPolicy);
    response.set("Referrer-Policy", "no-referrer");
    if (reply.contentType.starts_with("application/json")) response.set(http::field::access_control_allow_origin, "*");
    if (!reply.cacheControl.empty()) response.set(http::field::cache_control, reply.cacheControl);
    if (!reply.etag.empty()) {
        response.set(http::field::etag, reply.etag);
        // The client keeps this very answer: it is told so, without the body.
        if (reply.status == 200 && ifNoneMatch == reply.etag) {
            response.result(http::status::not_modified);
            reply.body.clear();
        }
    }
    response.body() = std::move(reply.body);
    response.keep_alive(keepAlive);
    response.prepare_payload();
    // A client that does not take its answer within the time-out is dropped.
    stream.expires_after(std::chrono::seconds(front.limits.timeoutSeconds));
    http::async_write(stream, response, [self = shared_from_this(), keepAlive](beast::error_code error, size_t) {
        self->onWritten(error, keepAlive);
    });
}

void HttpFront::Impl::Session::onWritten(const beast::error_code& error, bool keepAlive) {
    logRequest(response.result_int());
    if (error) return close();
    if (keepAlive) return readRequest();
    lingeringClose();
}

// After the answer, what the client still sends is read and thrown away for a moment, so
// that closing does not reset the connection before the client has read the answer.
void HttpFront::Impl::Session::lingeringClose() {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.expires_after(std::chrono::seconds(1));
    drain(0);
}

void HttpFront::Impl::Session::drain(size_t drained) {
    constexpr size_t kMaxDrained = 64 * 1024;
    if (drained > kMaxDrained) return close();
    buffer.clear();
    stream.async_read_some(buffer.prepare(4096), [self = shared_from_this(), drained](beast::error_code error, size_t n) {
        if (error) return self->close();
        self->drain(drained + n);
    });
}

void HttpFront::Impl::Session::close() {
    beast::error_code ignored;
    stream.socket().close(ignored);
}

void HttpFront::Impl::Session::logRequest(int status) {
    if (!front.log) return;
    front.log->record(AccessRecord{arrivedAt, client, method, path, status,
                                   std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - arrived)});
}

HttpFront::Impl::Impl(ScoreService& service, const ServerOptions& options, AccessLog* log, WebPages* pages)
    : service(service),
      pages(pages),
      limits(options.limits),
      log(log),
      networkThreads(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u))),
      postLimit(options.limits.postsPerMinute, options.limits.postBurst),
      pageLimit(options.limits.pagesPerMinute, options.limits.pageBurst),
      io(networkThreads),
      workers(static_cast<size_t>(options.threads)) {
    keepRunning.emplace(io.get_executor());
    beast::error_code error;
    if (!options.trustedProxy.empty()) {
        const auto proxy = net::ip::make_address(options.trustedProxy, error);
        if (error) throw std::runtime_error("the trusted proxy is not an address: " + options.trustedProxy);
        trustedProxy = peerName(proxy);
    }
    tcp::resolver resolver(io);
    const auto endpoints = resolver.resolve(options.host, std::to_string(options.port), error);
    const std::string where = options.host + ":" + std::to_string(options.port);
    if (error || endpoints.empty()) throw std::runtime_error("cannot listen on " + where + ": " + error.message());
    const tcp::endpoint endpoint = *endpoints.begin();
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) throw std::runtime_error("cannot listen on " + where + ": " + error.message());
    port = acceptor.local_endpoint().port();
}

void HttpFront::Impl::accept() {
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code error, tcp::socket socket) {
        if (stopping || error == net::error::operation_aborted) return;
        if (error) {
            // Out of file descriptors, most likely: try again in a moment rather than spin.
            acceptPause.expires_after(std::chrono::milliseconds(100));
            acceptPause.async_wait([this](beast::error_code waitError) {
                if (!waitError && !stopping) accept();
            });
            return;
        }
        admit(std::move(socket));
        accept();
    });
}

void HttpFront::Impl::admit(tcp::socket socket) {
    beast::error_code error;
    const tcp::endpoint peer = socket.remote_endpoint(error);
    if (error) return;
    std::string key = limitKey(peer.address());
    std::string address = peerName(peer.address());
    const bool fromProxy = !trustedProxy.empty() && address == trustedProxy;
    std::unique_lock lock(mutex);
    // Past a limit the connection is closed at once, which costs the server next to nothing.
    int& open = openPerAddress[key];
    if (static_cast<int>(sessions.size()) >= limits.maxConnections ||
        (open >= limits.maxConnectionsPerAddress && !fromProxy)) {
        if (open == 0) openPerAddress.erase(key);
        return;
    }
    ++open;
    socket.set_option(tcp::no_delay(true), error);
    auto session = std::make_shared<Session>(*this, std::move(socket), std::move(address), std::move(key), fromProxy);
    sessions.insert(session.get());
    lock.unlock();
    net::dispatch(session->stream.get_executor(), [session] { session->readRequest(); });
}

ServiceReply HttpFront::Impl::serve(Route route, const QueryParams& query, const std::string& peer) {
    try {
        switch (route) {
            case Route::Post: return service.update(query, peer);
            case Route::TopList: return service.view(query, peer);
            case Route::Stats: return service.stats(query, peer);
            case Route::Health: return service.healthy() ? ServiceReply{200, "OK"} : ServiceReply{503, "unavailable"};
            case Route::Page:  // answered by servePage
            case Route::None: break;
        }
    } catch (const std::exception& error) {
        std::cerr << "scoreserver: " << error.what() << "\n";
    }
    return ServiceReply{500, "error"};
}

ServiceReply HttpFront::Impl::servePage(const PageRequest& request) {
    try {
        return pages->serve(request);
    } catch (const std::exception& error) {
        std::cerr << "scoreserver: " << error.what() << "\n";
    }
    return ServiceReply{500, "error"};
}

void HttpFront::Impl::beginStop() {
    if (stopping) return;
    stopping = true;
    beast::error_code ignored;
    acceptor.close(ignored);
    acceptPause.cancel();
    // Connections waiting for (the rest of) a request go now; the ones being worked on
    // get their answer first.
    {
        std::lock_guard lock(mutex);
        for (Session* session : sessions)
            if (!session->busy) session->closeSoon();
    }
    stopTimer.expires_after(std::chrono::milliseconds(1500));
    stopTimer.async_wait([this](beast::error_code error) {
        if (error) return;
        {
            std::lock_guard lock(mutex);
            for (Session* session : sessions) session->closeSoon();
        }
        // An answer the database still has not given by now is dropped with its connection.
        stopTimer.expires_after(std::chrono::milliseconds(300));
        stopTimer.async_wait([this](beast::error_code late) {
            if (!late) io.stop();
        });
    });
    finishIfStopped();
}

// Once stopping and every connection has gone, the network threads may end.
void HttpFront::Impl::finishIfStopped() {
    if (ending || !stopping) return;
    net::post(control, [this] {
        {
            std::lock_guard lock(mutex);
            if (!sessions.empty()) return;
        }
        stopTimer.cancel();
        keepRunning.reset();
    });
}

HttpFront::HttpFront(ScoreService& service, const ServerOptions& options, AccessLog* log, WebPages* pages)
    : m_impl(std::make_unique<Impl>(service, options, log, pages)) {}

HttpFront::~HttpFront() {
    m_impl->workers.join();
    m_impl->ending = true;
}

int HttpFront::port() const { return m_impl->port; }

void HttpFront::run() {
    m_impl->accept();
    std::vector<std::thread> others;
    for (int i = 1; i < m_impl->networkThreads; ++i) others.emplace_back([this] { m_impl->io.run(); });
    m_impl->io.run();
    for (std::thread& thread : others) thread.join();
    m_impl->workers.join();
}

void HttpFront::stop() {
    net::post(m_impl->control, [impl = m_impl.get()] { impl->beginStop(); });
}
