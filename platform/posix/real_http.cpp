// HTTP GET through libcurl, and the machine's connection state from its interfaces.
#include "platform/real.h"
#include "platform/system/system.h"

#include <curl/curl.h>

#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>

namespace plat {
namespace {

// A curl write callback that may run many times per reply; the cap counts the whole body gathered
// so far, not just this chunk.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
    auto* body = static_cast<std::string*>(target);
    const size_t bytes = size * count;
    if (body->size() + bytes > sys::kMaxReplyBytes) return 0;   // makes curl stop with a write error
    body->append(data, bytes);
    return bytes;
}

// curl_global_init must run before any easy handle; call_once makes concurrent first callers wait
// until it has finished.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// Blocks until the transfer ends or times out; ok means the transfer completed, so a 404 reply
// still has ok true with status 404.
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
    // For example, connectMs of 0 takes the value of a default-constructed HttpTimeouts.
    const long connectMs = timeouts.connectMs > 0 ? timeouts.connectMs : usual.connectMs;
    const long totalMs = timeouts.totalMs > 0 ? timeouts.totalMs : usual.totalMs;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    // errorText must outlive curl_easy_perform; it does, since it lives on this function's stack
    // until cleanup.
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
        // A partly received body is dropped, so a failed response always has an empty body.
        response.body.clear();
        response.error = errorText[0] ? errorText : curl_easy_strerror(result);
    }
    curl_easy_cleanup(curl);
    return response;
}

// Reports only whether some interface is up and running, not whether the server is reachable;
// CLATTERBOX_OFFLINE set to exactly "1" forces false.
bool networkIsUp(std::string_view serverAddress) {
    if (sys::environment("CLATTERBOX_OFFLINE") == "1") return false;
    const bool loopbackCounts = hostIsLoopback(serverAddress);
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return false;
    bool up = false;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING)) continue;
        // A loopback interface counts only when the server itself is on a loopback host.
        if ((flags & IFF_LOOPBACK) && !loopbackCounts) continue;
        up = true;
    }
    ::freeifaddrs(interfaces);
    return up;
}

}  // namespace plat
