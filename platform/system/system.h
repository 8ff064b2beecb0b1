// What the real machine's shared pieces ask of the system they run on; each system's
// folder (posix/, win/) answers it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plat::sys {

// The largest reply an HTTP GET takes: the score server's pages are a few lines, so a
// larger reply is refused rather than held in memory.
inline constexpr size_t kMaxReplyBytes = 16 * 1024 * 1024;

// An environment variable's value as UTF-8; none when it is not set.
std::optional<std::string> environment(const char* name);

// The name the player logged in with, as UTF-8; empty when the system does not say.
std::string loginName();

// Whether the path names a place without a folder to start from (on Linux "/...", on
// Windows "C:\...", "\\server\..." and "\...").
bool isAbsolutePath(std::string_view path);

}  // namespace plat::sys
