// The shipped OpenAL Soft settings on Windows: alsoft.ini beside the program, which OpenAL
// Soft reads by itself after the player's own %APPDATA%\alsoft.ini and before ALSOFT_CONF.
#include "platform/openal/sound_settings.h"
#include "platform/real.h"
#include "platform/win/wide.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

namespace plat {
namespace {

// The player's own OpenAL Soft settings, %APPDATA%\alsoft.ini; empty when there is no such folder.
std::string playersConfiguration() {
    PWSTR folder = nullptr;
    std::string path;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_UNEXPAND, nullptr, &folder)))
        path = joinPath(win::fromWide(folder), "alsoft.ini");
    ::CoTaskMemFree(folder);
    return path;
}

}  // namespace

// The shipped file would win over the player's own, read before it: when the player's
// sets the buffering, it is named again as ALSOFT_CONF, read last, so theirs stands.
void useShippedSoundSettings() {
    static bool done = false;
    if (done) return;
    done = true;
    if (const wchar_t* own = ::_wgetenv(L"ALSOFT_CONF"); own && *own) return;
    const std::string players = playersConfiguration();
    if (players.empty() || !setsBuffering(players)) return;
    ::_wputenv_s(L"ALSOFT_CONF", win::toWide(players).c_str());
}

}  // namespace plat
