// The folders of the programs on Windows. A portable copy (the zip, or the build folder)
// plays from its own folder: the recordings are beside the program and so is every file it
// writes. An installed game (the installer writes kInstalledMarker beside the program) reads
// its recordings from the program's folder and keeps every file it writes under
// "%APPDATA%\Clatterbox", since a player may not write in "Program Files". CLATTERBOX_HOME
// puts everything in the folder it names, installed or not.
//
// Paths are UTF-8 inside the program and UTF-16 at every system call.
#include "platform/real.h"
#include "platform/system/system.h"
#include "platform/win/wide.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cctype>
#include <filesystem>
#include <system_error>

namespace plat {

namespace {

constexpr std::string_view kSoundsFolder = "sounds";
constexpr std::string_view kPlayerFolderName = "Clatterbox";

std::string environment(const char* name) { return sys::environment(name).value_or(""); }

// The player's roaming application data folder: APPDATA when it is set, else the one the
// shell knows.
std::string applicationDataFolder() {
    std::string folder = environment("APPDATA");
    if (!folder.empty()) return folder;
    PWSTR known = nullptr;
    if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &known) == S_OK)
        folder = win::fromWide(known);
    ::CoTaskMemFree(known);
    return folder;
}

// Folder names the program makes itself are joined as Windows writes them.
std::string joinFolder(std::string folder, std::string_view name) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder.append(name);
}

}  // namespace

namespace sys {

std::optional<std::string> environment(const char* name) {
    const std::wstring wideName = win::toWide(name);
    ::SetLastError(ERROR_SUCCESS);
    const DWORD needed = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed == 0) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring value(needed, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
    if (length == 0 || length >= needed) return std::string();
    value.resize(length);
    return win::fromWide(value);
}

std::string loginName() {
    wchar_t name[257] = {};   // UNLEN + 1
    DWORD size = static_cast<DWORD>(std::size(name));
    if (::GetUserNameW(name, &size) && size > 1) return win::fromWide(std::wstring_view(name, size - 1));
    return environment("USERNAME").value_or("");
}

bool isAbsolutePath(std::string_view path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (!path.empty() && separator(path.front())) return true;   // "\folder", "\\server\share"
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           separator(path[2]);
}

}  // namespace sys

std::string executableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return ".";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) return ".";
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return ".";
    return win::fromWide(std::wstring_view(path).substr(0, slash));
}

ProgramFolders programFoldersFor(const std::string& executableFolder) {
    ProgramFolders folders;
    const std::string home = environment("CLATTERBOX_HOME");
    if (!home.empty()) {
        folders.shipped = folders.player = home;
    } else if (isNormalFile(joinPath(executableFolder, kInstalledMarker))) {
        folders.installed = true;
        folders.shipped = executableFolder;
        folders.player = joinFolder(applicationDataFolder(), kPlayerFolderName);
    } else {
        folders.shipped = folders.player = executableFolder;
    }
    folders.sounds = joinFolder(folders.player, kSoundsFolder);
    return folders;
}

// What the game kept in the system's own folder, and the settings, are the player's files
// like any other: they live in the player's folder, where the player may write.
std::string systemFolderPath() {
    const std::string folder = programFolderPath();
    makeFolders(folder);
    return folder;
}

std::string settingsFolderPath() { return programFolderPath(); }

bool makeFolders(const std::string& path) {
    if (path.empty()) return false;
    const std::filesystem::path folder(win::toWide(path));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

}  // namespace plat
