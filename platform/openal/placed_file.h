// A file read and written at given places, as the sound file's writer keeps it: its sound
// appended, its header written again in place. posix/real_placed_file.cpp and
// win/real_placed_file.cpp give it on each system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

class PlacedFile {
public:
    // Opened for reading and writing: made empty (and made when missing), or as it is;
    // null when it cannot be.
    static std::unique_ptr<PlacedFile> open(const std::string& path, bool empty);
    ~PlacedFile();
    PlacedFile(const PlacedFile&) = delete;
    PlacedFile& operator=(const PlacedFile&) = delete;

    bool writeAt(uint64_t at, const void* data, size_t bytes);   // true when all of it was written
    int64_t readAt(uint64_t at, void* data, size_t bytes);       // bytes read, 0 at the end, -1 on failure
    bool cut(uint64_t length);                                   // the file ends there

    // Puts the file at `from` in the place of the one at `to`, in one step: a reader
    // finds the one or the other, whole. Neither may be open then.
    static bool replace(const std::string& from, const std::string& to);
    static void remove(const std::string& path);

private:
    explicit PlacedFile(intptr_t native) : m_native(native) {}
    intptr_t m_native;   // a descriptor (Linux), a HANDLE (Windows)
};

}  // namespace plat
