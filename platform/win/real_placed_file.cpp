// Files read and written at given places, on Windows: UTF-16 paths, and every handle
// shares reading, writing and renaming, so a player may listen to the file meanwhile.
#include "platform/openal/placed_file.h"
#include "platform/win/wide.h"

#include <windows.h>

#include <algorithm>

namespace plat {

// With empty set the file is created or cut to nothing, and without it the file must already
// exist. Failure gives null, so every PlacedFile holds an open handle, kept as an integer in
// m_native.
std::unique_ptr<PlacedFile> PlacedFile::open(const std::string& path, bool empty) {
    const HANDLE handle = ::CreateFileW(win::toWide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        empty ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<PlacedFile>(new PlacedFile(reinterpret_cast<intptr_t>(handle)));
}

PlacedFile::~PlacedFile() { ::CloseHandle(reinterpret_cast<HANDLE>(m_native)); }

namespace {

// The place of a read or a write, given with the call.
OVERLAPPED placeAt(uint64_t at) {
    // Splits the 64-bit offset into two 32-bit halves: 0x100000010 gives Offset 0x10 and
    // OffsetHigh 1.
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    return place;
}

// Each call moves at most 1 GiB, so the count always fits the DWORD the calls take.
constexpr size_t kLargestCall = 1u << 30;

}  // namespace

bool PlacedFile::writeAt(uint64_t at, const void* data, size_t bytes) {
    const auto* from = static_cast<const uint8_t*>(data);
    // Loops until every byte is written, so three GiB take three calls. A call that writes nothing
    // counts as failure, so the loop cannot spin.
    while (bytes > 0) {
        OVERLAPPED place = placeAt(at);
        DWORD written = 0;
        const auto want = static_cast<DWORD>(std::min(bytes, kLargestCall));
        if (!::WriteFile(reinterpret_cast<HANDLE>(m_native), from, want, &written, &place) || written == 0)
            return false;
        from += written;
        at += written;
        bytes -= written;
    }
    return true;
}

// One call only, which may return fewer bytes than asked: 0 means the end of the file, and -1
// means any other failure.
int64_t PlacedFile::readAt(uint64_t at, void* data, size_t bytes) {
    OVERLAPPED place = placeAt(at);
    DWORD got = 0;
    const auto want = static_cast<DWORD>(std::min(bytes, kLargestCall));
    if (!::ReadFile(reinterpret_cast<HANDLE>(m_native), data, want, &got, &place))
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

// Sets the file's length through the handle, shorter or longer.
bool PlacedFile::cut(uint64_t length) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    return ::SetFileInformationByHandle(reinterpret_cast<HANDLE>(m_native), FileEndOfFileInfo, &end, sizeof end);
}

// Write-through makes the call return only once the move has reached the disk.
bool PlacedFile::replace(const std::string& from, const std::string& to) {
    return ::MoveFileExW(win::toWide(from).c_str(), win::toWide(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// A failure to delete is ignored.
void PlacedFile::remove(const std::string& path) { ::DeleteFileW(win::toWide(path).c_str()); }

}  // namespace plat
