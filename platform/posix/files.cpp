// File helpers shared by every backend: whole-file reads, whole-file writes that never leave
// half a file, and the files that hold a recording.
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

namespace plat {

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
    path += name;
    return path;
}

namespace {

// Adds folder/<name><ending> when it is a normal file; true when it was.
bool addIfThere(std::vector<RecordingFile>& files, const std::string& folder, std::string_view name,
                std::string_view ending, RecordingForm form, bool own) {
    const std::string fileName = std::string(name).append(ending);
    struct stat info {};
    if (::stat(joinPath(folder, fileName).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    files.push_back({folder, fileName, form, own});
    return true;
}

}  // namespace

std::vector<RecordingFile> findOwnRecordingFiles(const std::string& folder, std::string_view name) {
    std::vector<RecordingFile> files;
    addIfThere(files, folder, name, ".wav", RecordingForm::Wave, true);
    addIfThere(files, folder, name, ".brindle", RecordingForm::Scrambled, true);
    for (std::string_view ending : kOtherSoundEndings) addIfThere(files, folder, name, ending, RecordingForm::Other, true);
    return files;
}

// A player's files are each tried in turn, so that one that cannot be played gives way to
// the next; in the shipped folder the plain file wins outright.
std::vector<RecordingFile> findRecordingFiles(const std::vector<std::string>& folders, std::string_view name) {
    std::vector<RecordingFile> files;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (i + 1 < folders.size()) {
            std::ranges::move(findOwnRecordingFiles(folders[i], name), std::back_inserter(files));
        } else if (!addIfThere(files, folders[i], name, ".wav", RecordingForm::Wave, false)) {
            addIfThere(files, folders[i], name, ".brindle", RecordingForm::Scrambled, false);
        }
    }
    return files;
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
