// HTTP GET through WinHTTP, and the machine's connection state from its network adapters.
//
// WinHTTP has a time-out for each step but none for the whole request, so every step that
// may wait is given what is left of the whole: the request never takes much longer than
// its total time-out, however slowly a server answers.
#include "platform/real.h"
#include "platform/system/system.h"
#include "platform/win/wide.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <winhttp.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <vector>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// Closes a WinHTTP handle when it goes out of scope.
class Internet {
public:
    explicit Internet(HINTERNET handle) : m_handle(handle) {}
    ~Internet() {
        if (m_handle) ::WinHttpCloseHandle(m_handle);
    }
    Internet(const Internet&) = delete;
    Internet& operator=(const Internet&) = delete;
    HINTERNET get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HINTERNET m_handle;
};

// Why a request failed, in words for a log or a message.
std::string describe(DWORD error) {
    switch (error) {
    // A read or connect may also fail with the socket's own error (Wine's WinHTTP does).
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT: return "the request timed out";
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case WSAECONNREFUSED: return "could not connect to the server";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the server's name could not be resolved";
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNRESET:
    case WSAECONNABORTED: return "the connection to the server was reset or ended";
    case ERROR_WINHTTP_INVALID_URL: return "not a valid address";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return "not an http or https address";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the server's reply is not HTTP";
    case ERROR_WINHTTP_SECURE_FAILURE: return "the server's certificate or secure connection was refused";
    case ERROR_NOT_ENOUGH_MEMORY: return "out of memory";
    default: break;
    }
    return "HTTP error " + std::to_string(error);
}

// What is left of the whole request's time, at least 1 ms (0 would mean no limit at all).
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<int64_t>(left, 1));
}

// Lets the next wait on the request last at most what is left of the whole.
bool limitWaits(HINTERNET request, Clock::time_point deadline) {
    const int left = remainingMs(deadline);
    return ::WinHttpSetTimeouts(request, left, left, left, left) &&
           ::WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, const_cast<int*>(&left), sizeof left);
}

HttpResponse failed(std::string error) {
    HttpResponse response;
    response.error = std::move(error);
    return response;
}

HttpResponse failedWith(DWORD error, Clock::time_point deadline) {
    // A step that ran out of the whole request's time may say so in its own words.
    if (Clock::now() >= deadline && error != ERROR_WINHTTP_TIMEOUT) return failed(describe(ERROR_WINHTTP_TIMEOUT));
    return failed(describe(error));
}

}  // namespace

HttpResponse fetchUrl(const std::string& url, HttpTimeouts timeouts) {
    // A request is always bounded: a time-out of 0 or less means the usual one.
    const HttpTimeouts usual;
    const int connectMs = timeouts.connectMs > 0 ? timeouts.connectMs : usual.connectMs;
    const int totalMs = timeouts.totalMs > 0 ? timeouts.totalMs : usual.totalMs;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(totalMs);

    // Only http and https, as WinHTTP would also take other schemes' addresses apart.
    std::string scheme = url.substr(0, url.find("://"));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (url.find("://") == std::string::npos) return failed(describe(ERROR_WINHTTP_INVALID_URL));
    if (scheme != "http" && scheme != "https") return failed(describe(ERROR_WINHTTP_UNRECOGNIZED_SCHEME));
    const std::wstring address = win::toWide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
    if (address.empty() || !::WinHttpCrackUrl(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts))
        return failed(describe(ERROR_WINHTTP_INVALID_URL));
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        return failed(describe(ERROR_WINHTTP_UNRECOGNIZED_SCHEME));
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (host.empty()) return failed(describe(ERROR_WINHTTP_INVALID_URL));
    if (path.empty()) path = L"/";

    Internet session(::WinHttpOpen(L"Clatterbox", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                   WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return failed("the HTTP client could not start");
    const int connectLimit = std::min(connectMs, totalMs);
    ::WinHttpSetTimeouts(session.get(), connectLimit, connectLimit, totalMs, totalMs);
    Internet connection(::WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return failedWith(::GetLastError(), deadline);
    const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    Internet request(::WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                          WINHTTP_DEFAULT_ACCEPT_TYPES, secure));
    if (!request) return failedWith(::GetLastError(), deadline);
    // A redirect is a reply like any other, and no cookie of one request reaches the next.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    ::WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    DWORD noCookies = WINHTTP_DISABLE_COOKIES;
    ::WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noCookies, sizeof noCookies);
    // Connecting waits at most the connect time-out; everything after it what is left.
    const int connectLeft = std::min(connectLimit, remainingMs(deadline));
    const int left = remainingMs(deadline);
    ::WinHttpSetTimeouts(request.get(), connectLeft, connectLeft, left, left);
    ::WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, const_cast<int*>(&left), sizeof left);

    if (!::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        return failedWith(::GetLastError(), deadline);
    if (!limitWaits(request.get(), deadline) || !::WinHttpReceiveResponse(request.get(), nullptr))
        return failedWith(::GetLastError(), deadline);

    DWORD status = 0;
    DWORD statusSize = sizeof status;
    if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX))
        return failedWith(::GetLastError(), deadline);

    // The reply is read as it arrives: asked what is there (waiting at most what is left),
    // then read, so that a server sending a byte at a time cannot stretch one read out.
    HttpResponse response;
    std::vector<char> piece;
    for (;;) {
        if (Clock::now() >= deadline) return failed(describe(ERROR_WINHTTP_TIMEOUT));
        DWORD available = 0;
        if (!limitWaits(request.get(), deadline) || !::WinHttpQueryDataAvailable(request.get(), &available))
            return failedWith(::GetLastError(), deadline);
        if (available == 0) break;
        if (response.body.size() + available > sys::kMaxReplyBytes)
            return failed("the reply is larger than " + std::to_string(sys::kMaxReplyBytes) + " bytes");
        piece.resize(std::min<DWORD>(available, 1u << 20));
        DWORD got = 0;
        if (!::WinHttpReadData(request.get(), piece.data(), static_cast<DWORD>(piece.size()), &got))
            return failedWith(::GetLastError(), deadline);
        if (got == 0) break;
        response.body.append(piece.data(), got);
    }
    response.ok = true;
    response.status = static_cast<int>(status);
    return response;
}

bool networkIsUp(std::string_view serverAddress) {
    if (sys::environment("CLATTERBOX_OFFLINE") == "1") return false;
    const bool loopbackCounts = hostIsLoopback(serverAddress);
    constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    std::vector<uint8_t> buffer(16 * 1024);
    ULONG size = static_cast<ULONG>(buffer.size());
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list may grow between the two calls; a few tries are enough.
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = ::GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr,
                                        reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) return false;
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || !adapter->FirstUnicastAddress) continue;
        if (adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK && !loopbackCounts) continue;
        return true;
    }
    return false;
}

}  // namespace plat
