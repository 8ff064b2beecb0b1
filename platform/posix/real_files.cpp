// The folders of the programs on Linux: the shipped files, the player's own folder (the
// program folder), the shared data folder and the folder of the settings store, after the
// XDG base-directory rules.
#include "platform/real.h"
#include "platform/system/system.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// Unset and set-but-empty variables both come back as "", so callers in this file only test for
// emptiness.
std::string environment(const char* name) { return sys::environment(name).value_or(""); }

// Falls back from HOME to the password entry of the real user id and last to "/tmp", so the result
// is never empty.
std::string homeFolder() {
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path, else the default
// below the home folder.
std::string xdgFolder(const char* variable, std::string_view fallbackBelowHome) {
    const std::string value = environment(variable);
    // An empty or relative value such as "cfg" fails this test, so the default below home is used
    // instead.
    if (sys::isAbsolutePath(value)) return value;
    return joinPath(homeFolder(), fallbackBelowHome);
}

// The installed data folder, seen from the folder of the installed programs.
#ifdef CLATTERBOX_SHIPPED_FROM_BIN
constexpr std::string_view kShippedFromExecutable = CLATTERBOX_SHIPPED_FROM_BIN;
#else
// Relative to the executable's folder: from /usr/bin this becomes /usr/share/clatterbox once
// normalized below.
constexpr std::string_view kShippedFromExecutable = "../share/clatterbox";
#endif
constexpr std::string_view kSoundsFolder = "sounds";

}  // namespace

namespace sys {

// Unlike the helper above, this keeps unset (nullopt) apart from set but empty ("").
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return value;
}

// Tries the password entry first, then USER, then LOGNAME; the result can still be empty if all
// three fail.
std::string loginName() {
    std::string name;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) name = entry->pw_name;
    if (name.empty()) name = environment("USER").value_or("");
    if (name.empty()) name = environment("LOGNAME").value_or("");
    return name;
}

bool isAbsolutePath(std::string_view path) { return path.starts_with('/'); }

}  // namespace sys

std::string executableFolder() {
    // readlink writes no terminating null, so its returned length is what sizes the string.
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0) return ".";
    path.resize(static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // A program in the root folder gives "/" rather than an empty folder name.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

ProgramFolders programFoldersFor(const std::string& executableFolder) {
    ProgramFolders folders;
    // A non-empty CLATTERBOX_HOME forces the layout where shipped and player files share one
    // folder, even when installed data exists.
    const std::string home = environment("CLATTERBOX_HOME");
    const std::string installedData =
        std::filesystem::path(joinPath(executableFolder, kShippedFromExecutable)).lexically_normal().string();
    struct stat info {};
    // The installed layout is chosen only when the normalized data folder exists as a directory;
    // the player folder then moves to the XDG data folder.
    if (home.empty() && ::stat(installedData.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        folders.installed = true;
        folders.shipped = installedData;
        folders.player = systemFolderPath();
    } else {
        folders.shipped = home.empty() ? executableFolder : home;
        folders.player = folders.shipped;
    }
    folders.sounds = joinPath(folders.player, kSoundsFolder);
    return folders;
}

std::string systemFolderPath() {
    // Creates the folder as a side effect, but the result of makeFolders is not checked, so the
    // returned path may not exist.
    const std::string folder = joinPath(xdgFolder("XDG_DATA_HOME", ".local/share"), "clatterbox");
    makeFolders(folder);
    return folder;
}

std::string settingsFolderPath() {
    // Unlike systemFolderPath, this does not create the folder.
    return joinPath(xdgFolder("XDG_CONFIG_HOME", ".config"), "clatterbox");
}

bool makeFolders(const std::string& path) {
    if (path.empty()) return false;
    // The search starts at 1 so a leading "/" never yields an empty prefix: "/a/b" tries "/a",
    // then "/a/b" when slash becomes npos.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // EEXIST is accepted for folders that already exist, but a plain file of that name gives
        // it too, hence the final stat.
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace plat
