// Files on Linux: whole-file reads, whole-file writes that never leave half a file,
// temporary folders.
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

bool isNormalFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string makeTemporaryFolder(std::string_view prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::string(prefix) + "XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
    return pattern;
}

namespace {

// A writer killed mid-write leaves its temporary file, "<name>.tmp<pid>", behind; once that
// process is gone nothing will finish it, so the next write of the same file removes it.
void removeAbandonedTemporaries(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 9) continue;
        const std::string_view digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
        const pid_t writer = static_cast<pid_t>(std::stol(std::string(digits)));
        if (writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace

// Opened without waiting, so that a pipe put where a file belongs cannot hold the game up;
// only a normal file is read.
std::optional<std::string> readWholeFile(const std::string& path, size_t largest) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > largest) {
        ::close(fd);
        return std::nullopt;
    }
    std::string contents(static_cast<size_t>(info.st_size), '\0');
    size_t got = 0;
    while (got < contents.size()) {
        const ssize_t n = ::read(fd, contents.data() + got, contents.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;   // the file shrank while it was read
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    contents.resize(got);
    return contents;
}

bool readFileInPieces(const std::string& path, size_t pieceBytes,
                      const std::function<bool(std::string_view piece)>& take) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string piece(std::max<size_t>(pieceBytes, 1), '\0');
    bool read = true;
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) read = false;
        if (n <= 0 || !take(std::string_view(piece.data(), static_cast<size_t>(n)))) break;
    }
    ::close(fd);
    return read;
}

bool writeFileAtomic(const std::string& path, std::string_view contents) {
    return writeFileAtomic(path, [contents](const PieceWriter& put) { return put(contents); });
}

bool writeFileAtomic(const std::string& path, const std::function<bool(const PieceWriter& put)>& produce) {
    removeAbandonedTemporaries(path);
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    auto writeAll = [fd](std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    };
    // Small pieces are gathered, so that a file of many short lines takes few writes.
    constexpr size_t kGathered = 64 * 1024;
    std::string gathered;
    bool failed = false;
    const PieceWriter put = [&](std::string_view piece) {
        if (failed) return false;
        if (gathered.size() + piece.size() > kGathered) {
            failed = !writeAll(gathered) || (piece.size() > kGathered && !writeAll(piece));
            gathered.clear();
            if (piece.size() > kGathered) return !failed;
        }
        gathered += piece;
        return !failed;
    };
    const bool whole = produce(put) && !failed && writeAll(gathered);
    // The data must be on disk before the rename makes it the file.
    const bool synced = whole && ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace plat
