// Test helpers: a request URL's path and its decoded query keys, and made-up replies.
#pragma once

#include "platform/platform.h"

#include <map>
#include <string>
#include <string_view>

namespace scoretest {

struct ParsedUrl {
    std::string path;                               // after the last "/" before "?"
    std::multimap<std::string, std::string> query;  // percent-decoded
    std::string get(const std::string& key) const {
        const auto it = query.find(key);
        return it == query.end() ? std::string("<absent>") : it->second;
    }
};

inline int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX becomes its byte; a "%" not followed by two hex digits stays as it is.
inline std::string percentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

inline ParsedUrl parseUrl(const std::string& url) {
    ParsedUrl parsed;
    const size_t question = url.find('?');
    const std::string path = url.substr(0, question);
    parsed.path = path.substr(path.rfind('/') + 1);
    if (question == std::string::npos) return parsed;
    size_t from = question + 1;
    while (from <= url.size()) {
        size_t amp = url.find('&', from);
        if (amp == std::string::npos) amp = url.size();
        const std::string pair = url.substr(from, amp - from);
        const size_t eq = pair.find('=');
        parsed.query.emplace(percentDecode(pair.substr(0, eq)),
                             eq == std::string::npos ? "" : percentDecode(pair.substr(eq + 1)));
        from = amp + 1;
    }
    return parsed;
}

// A reply that arrived with this body and status.
inline plat::HttpResponse replyWith(std::string body, int status = 200) {
    plat::HttpResponse response;
    response.ok = true;
    response.status = status;
    response.body = std::move(body);
    return response;
}

}  // namespace scoretest
