// What Windows tells about the machine and the program: the time since the machine
// started, the local date and time, and the program's name for its messages.
#include "platform/real.h"
#include "platform/win/wide.h"

#include <windows.h>

#include <string>

namespace plat {

int64_t machineUptimeMs() { return static_cast<int64_t>(::GetTickCount64()); }

DateTime localDateTime() {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

// The executable's file name without its folder and its ".exe", as Linux names a program.
const char* programName() {
    static const std::string name = [] {
        std::wstring path(MAX_PATH, L'\0');
        DWORD length = 0;
        while ((length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size())
            path.resize(path.size() * 2);
        path.resize(length);
        const size_t slash = path.find_last_of(L"\\/");
        std::wstring file = slash == std::wstring::npos ? path : path.substr(slash + 1);
        if (file.size() > 4 && _wcsicmp(file.c_str() + file.size() - 4, L".exe") == 0) file.resize(file.size() - 4);
        return file.empty() ? std::string("clatterbox") : win::fromWide(file);
    }();
    return name.c_str();
}

}  // namespace plat
