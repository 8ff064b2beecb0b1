// Files on Windows: whole-file reads, whole-file writes that never leave half a file,
// temporary folders. Paths are UTF-8 inside the program and UTF-16 to the system, so a
// folder or a player named "Zoë" works whatever the system's code page.
#include "platform/platform.h"
#include "platform/win/wide.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace plat {

namespace win {

std::wstring toWide(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string fromWide(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace win

namespace {

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() {
        if (valid()) ::CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE get() const { return m_handle; }
    void close() {
        if (valid()) ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

// A process that cannot be opened for being another user's still runs; one that cannot be
// opened otherwise is gone.
bool processIsGone(DWORD id) {
    Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process.valid()) return ::GetLastError() != ERROR_ACCESS_DENIED;
    DWORD code = 0;
    return ::GetExitCodeProcess(process.get(), &code) && code != STILL_ACTIVE;
}

// Opens an existing file or folder to read, or only to ask about it (access 0), shared with
// every writer and renamer.
HANDLE openExisting(const std::string& path, DWORD access) {
    return ::CreateFileW(win::toWide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A file on disk, not a folder, a console, a pipe or a device that a name like CON opens.
bool isFileOnDisk(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &information) &&
           !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A writer killed mid-write leaves its temporary file, "<name>.tmp<pid>", behind; once that
// process is gone nothing will finish it, so the next write of the same file removes it.
void removeAbandonedTemporaries(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp";
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(win::toWide(joinPath(folder, prefix + "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = win::fromWide(found.cFileName);
        if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 10) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto writer = static_cast<DWORD>(std::stoul(digits));
        if (writer == ::GetCurrentProcessId() || !processIsGone(writer)) continue;
        ::DeleteFileW(win::toWide(joinPath(folder, name)).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

}  // namespace

bool isNormalFile(const std::string& path) {
    Handle file(openExisting(path, 0));
    return file.valid() && isFileOnDisk(file.get());
}

std::string makeTemporaryFolder(std::string_view prefix) {
    wchar_t base[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
    if (length == 0 || length > MAX_PATH) throw std::runtime_error("no folder for temporary files");
    // A name nobody has yet: the process and a counter make it likely, the creation decides.
    static LONG counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const uint64_t mix = (uint64_t{::GetCurrentProcessId()} << 32) ^ ::GetTickCount64() ^
                             (uint64_t(::InterlockedIncrement(&counter)) * 0x9E3779B97F4A7C15ull);
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::string name(prefix);
        for (int i = 0; i < 6; ++i) name += kLetters[(mix >> (i * 6)) % 36];
        const std::wstring folder = std::wstring(base) + win::toWide(name);
        if (::CreateDirectoryW(folder.c_str(), nullptr)) return win::fromWide(folder);
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot create a temporary folder in " + win::fromWide(base));
}

// Shared with writers, so that the reader never stops a writer's rename; only a file on
// disk is read.
std::optional<std::string> readWholeFile(const std::string& path, size_t largest) {
    Handle file(openExisting(path, GENERIC_READ));
    if (!file.valid() || !isFileOnDisk(file.get())) return std::nullopt;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || static_cast<uint64_t>(size.QuadPart) > largest) return std::nullopt;
    std::string contents(static_cast<size_t>(size.QuadPart), '\0');
    size_t got = 0;
    while (got < contents.size()) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(contents.size() - got, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(file.get(), contents.data() + got, want, &n, nullptr)) return std::nullopt;
        if (n == 0) break;   // the file shrank while it was read
        got += n;
    }
    contents.resize(got);
    return contents;
}

bool readFileInPieces(const std::string& path, size_t pieceBytes,
                      const std::function<bool(std::string_view piece)>& take) {
    Handle file(openExisting(path, GENERIC_READ));
    if (!file.valid() || !isFileOnDisk(file.get())) return false;
    std::string piece(std::clamp<size_t>(pieceBytes, 1, 1u << 30), '\0');
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.get(), piece.data(), static_cast<DWORD>(piece.size()), &n, nullptr)) return false;
        if (n == 0 || !take(std::string_view(piece.data(), n))) return true;
    }
}

bool writeFileAtomic(const std::string& path, std::string_view contents) {
    return writeFileAtomic(path, [contents](const PieceWriter& put) { return put(contents); });
}

bool writeFileAtomic(const std::string& path, const std::function<bool(const PieceWriter& put)>& produce) {
    removeAbandonedTemporaries(path);
    const std::wstring temporary = win::toWide(path + ".tmp" + std::to_string(::GetCurrentProcessId()));
    Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    const PieceWriter put = [&file](std::string_view bytes) {
        while (!bytes.empty()) {
            const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
            DWORD n = 0;
            if (!::WriteFile(file.get(), bytes.data(), want, &n, nullptr) || n == 0) return false;
            bytes.remove_prefix(n);
        }
        return true;
    };
    // The data must be on disk before the rename makes it the file.
    const bool flushed = produce(put) && ::FlushFileBuffers(file.get());
    file.close();
    if (!flushed || !::MoveFileExW(temporary.c_str(), win::toWide(path).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace plat
