// The folders of the program: its own folder, the shared data folder and the folder of
// the settings store, after the XDG base-directory rules.
#include "platform/real.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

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
    if (!value.empty() && value.front() == '/') return value;
    return joinPath(homeFolder(), fallbackBelowHome);
}

}  // namespace

std::string executableFolder() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0) return ".";
    path.resize(static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string programFolderPath() {
    const std::string home = environment("CLATTERBOX_HOME");
    return home.empty() ? executableFolder() : home;
}

std::string systemFolderPath() {
    const std::string folder = joinPath(xdgFolder("XDG_DATA_HOME", ".local/share"), "clatterbox");
    makeFolders(folder);
    return folder;
}

std::string settingsFolderPath() {
    return joinPath(xdgFolder("XDG_CONFIG_HOME", ".config"), "clatterbox");
}

bool makeFolders(const std::string& path) {
    if (path.empty()) return false;
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace plat
