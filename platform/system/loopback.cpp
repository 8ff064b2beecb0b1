// Whether a server's address names this machine, read from the address alone.
#include "platform/real.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace plat {

bool hostIsLoopback(std::string_view address) {
    const size_t scheme = address.find("://");
    if (scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
    address = address.substr(0, address.find_first_of("/?#"));
    const size_t user = address.rfind('@');
    if (user != std::string_view::npos) address.remove_prefix(user + 1);
    std::string_view host;
    if (address.starts_with('[')) {
        // Without a closing bracket, npos - 1 is huge, so substr keeps the rest: "[::1" still
        // gives "::1".
        host = address.substr(1, address.find(']') - 1);
    } else {
        host = address.substr(0, address.find(':'));
    }
    std::string name;
    for (const char c : host) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Fully qualified "localhost." must match as "localhost".
    if (name.ends_with('.')) name.pop_back();
    if (name == "localhost" || name.ends_with(".localhost")) return true;
    std::array<uint8_t, 16> bytes{};
    // Any 127.x.y.z is loopback, not just 127.0.0.1.
    if (::inet_pton(AF_INET, name.c_str(), bytes.data()) == 1) return bytes[0] == 127;
    if (::inet_pton(AF_INET6, name.c_str(), bytes.data()) == 1) {
        // ::1, or an IPv4 address of 127.0.0.0/8 written as IPv6 (::ffff:127.x.y.z).
        constexpr std::array<uint8_t, 12> kMapped = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        constexpr std::array<uint8_t, 16> kLoopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        if (bytes == kLoopback) return true;
        return std::memcmp(bytes.data(), kMapped.data(), kMapped.size()) == 0 && bytes[12] == 127;
    }
    return false;
}

}  // namespace plat
