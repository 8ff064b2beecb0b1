// The shipped OpenAL Soft settings on Linux: clatterbox-alsoft.conf, given to OpenAL Soft
// as ALSOFT_CONF, which it reads after every other configuration file.
#include "platform/openal/sound_settings.h"
#include "platform/real.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace plat {
namespace {

// Where OpenAL Soft looks for the system's and the user's configuration, and for one
// placed beside the program.
std::vector<std::string> configurationFiles() {
    const auto environment = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        return value ? value : "";
    };
    std::vector<std::string> files{"/etc/openal/alsoft.conf"};
    std::string systemFolders = environment("XDG_CONFIG_DIRS");
    if (systemFolders.empty()) systemFolders = "/etc/xdg";
    for (size_t at = 0; at <= systemFolders.size();) {
        const size_t end = std::min(systemFolders.find(':', at), systemFolders.size());
        if (end > at) files.push_back(joinPath(systemFolders.substr(at, end - at), "alsoft.conf"));
        at = end + 1;
    }
    const std::string home = environment("HOME");
    if (!home.empty()) files.push_back(joinPath(home, ".alsoftrc"));
    std::string userFolder = environment("XDG_CONFIG_HOME");
    if (userFolder.empty() && !home.empty()) userFolder = joinPath(home, ".config");
    if (!userFolder.empty()) files.push_back(joinPath(userFolder, "alsoft.conf"));
    files.push_back(joinPath(executableFolder(), "alsoft.conf"));
    return files;
}

}  // namespace

void useShippedSoundSettings() {
    static bool done = false;
    if (done) return;
    done = true;
    if (const char* own = std::getenv("ALSOFT_CONF"); own && *own) return;
    // Installed, the settings are with the recordings; otherwise beside the programs.
    const ProgramFolders folders = programFolders();
    const std::string shipped =
        joinPath(folders.installed ? folders.shipped : executableFolder(), "clatterbox-alsoft.conf");
    if (!isNormalFile(shipped)) return;
    for (const std::string& file : configurationFiles())
        if (setsBuffering(file)) return;
    ::setenv("ALSOFT_CONF", shipped.c_str(), 1);
}

}  // namespace plat
