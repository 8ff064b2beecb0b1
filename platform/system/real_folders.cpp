// The folders of the programs as every system uses them, once each system has said where
// they are (programFoldersFor), and what the first start of an installed game makes there.
#include "platform/real.h"
#include "platform/system/system.h"

namespace plat {
namespace {

// The player's login name as a profile value: a quote, comma or line end would end the
// value early, so they are left out.
std::string profileName() {
    std::string name = sys::loginName();
    std::erase_if(name, [](unsigned char c) { return c < 0x20 || c == '"' || c == ','; });
    return name.empty() ? "player" : name;
}

}  // namespace

ProgramFolders programFolders() { return programFoldersFor(executableFolder()); }

std::string programFolderPath() { return programFolders().player; }

std::vector<std::string> recordingFolders() {
    const ProgramFolders folders = programFolders();
    return {folders.sounds, folders.shipped};
}

std::optional<std::string> prepareFirstStart(const ProgramFolders& folders) {
    if (!folders.installed) return std::nullopt;
    makeFolders(folders.sounds);
    const std::string profile = joinPath(folders.player, "config.dat");
    if (isNormalFile(profile)) return std::nullopt;
    // The profile holds three values, name, e-mail and country; only the name is known.
    if (!writeFileAtomic(profile, "\"" + profileName() + "\"\r\n\"\"\r\n\"\"\r\n")) return std::nullopt;
    return profile;
}

}  // namespace plat
