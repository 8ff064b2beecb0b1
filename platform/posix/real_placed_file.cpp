// Files read and written at given places, on Linux.
#include "platform/openal/placed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace plat {

// With empty set the file is created or cut to zero length; otherwise it must already exist and is
// opened for reading and writing.
std::unique_ptr<PlacedFile> PlacedFile::open(const std::string& path, bool empty) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (empty ? O_CREAT | O_TRUNC : 0), 0644);
    if (fd < 0) return nullptr;
    return std::unique_ptr<PlacedFile>(new PlacedFile(fd));
}

PlacedFile::~PlacedFile() { ::close(static_cast<int>(m_native)); }

// pwrite leaves the file position alone; short writes are continued from where they stopped, and a
// zero-byte write counts as failure so the loop cannot spin.
bool PlacedFile::writeAt(uint64_t at, const void* data, size_t bytes) {
    const auto* from = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        const ssize_t n = ::pwrite(static_cast<int>(m_native), from, bytes, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        from += n;
        at += uint64_t(n);
        bytes -= size_t(n);
    }
    return true;
}

// A single pread: returns the byte count, 0 at end of file or -1 on error, so callers must handle
// short reads.
int64_t PlacedFile::readAt(uint64_t at, void* data, size_t bytes) {
    for (;;) {
        const ssize_t n = ::pread(static_cast<int>(m_native), data, bytes, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

// A length beyond the current end grows the file with zeros.
bool PlacedFile::cut(uint64_t length) { return ::ftruncate(static_cast<int>(m_native), off_t(length)) == 0; }

bool PlacedFile::replace(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// Failure to unlink is ignored.
void PlacedFile::remove(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace plat
