// HTTP GET through libcurl, and the machine's connection state from its interfaces.
#include "platform/real.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>

namespace plat {
namespace {

// Replies larger than this are cut off: the score server's pages are a few lines.
constexpr size_t kMaxBody = 16 * 1024 * 1024;

size_t appendBody(char* data, size_t size, size_t count, void* target) {
    auto* body = static_cast<std::string*>(target);
    const size_t bytes = size * count;
    if (body->size() + bytes > kMaxBody) return 0;   // makes curl stop with a write error
    body->append(data, bytes);
    return bytes;
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpResponse fetchUrl(const std::string& url, HttpTimeouts timeouts) {
    initCurlOnce();
    HttpResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = "the HTTP client could not start";
        return response;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // Time-outs without SIGALRM: the program's own signal handling stays untouched.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A request is always bounded: a time-out of 0 or less means the usual one.
    const HttpTimeouts usual;
    const long connectMs = timeouts.connectMs > 0 ? timeouts.connectMs : usual.connectMs;
    const long totalMs = timeouts.totalMs > 0 ? timeouts.totalMs : usual.totalMs;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Clatterbox");

    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        response.ok = true;
        response.status = static_cast<int>(status);
    } else {
        response.body.clear();
        response.error = errorText[0] ? errorText : curl_easy_strerror(result);
    }
    curl_easy_cleanup(curl);
    return response;
}

bool hostIsLoopback(std::string_view address) {
    const size_t scheme = address.find("://");
    if (scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
    address = address.substr(0, address.find_first_of("/?#"));
    const size_t user = address.rfind('@');
    if (user != std::string_view::npos) address.remove_prefix(user + 1);
    std::string_view host;
    if (address.starts_with('[')) {
        host = address.substr(1, address.find(']') - 1);
    } else {
        host = address.substr(0, address.find(':'));
    }
    std::string name;
    for (const char c : host) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.ends_with('.')) name.pop_back();
    if (name == "localhost" || name.ends_with(".localhost")) return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

bool networkIsUp(std::string_view serverAddress) {
    const char* offline = std::getenv("CLATTERBOX_OFFLINE");
    if (offline && std::strcmp(offline, "1") == 0) return false;
    const bool loopbackCounts = hostIsLoopback(serverAddress);
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return false;
    bool up = false;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING)) continue;
        if ((flags & IFF_LOOPBACK) && !loopbackCounts) continue;
        up = true;
    }
    ::freeifaddrs(interfaces);
    return up;
}

}  // namespace plat
