// What the Windows tests share: environment variables set for one test, and paths as the
// system itself knows them, made from UTF-8 without the code under test.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

namespace wintest {

inline std::wstring wide(const std::string& utf8) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size())).wstring();
}

inline std::filesystem::path systemPath(const std::string& utf8) { return std::filesystem::path(wide(utf8)); }

// Sets (or with nothing, removes) an environment variable until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(wide(name)) {
        wchar_t old[32768];
        const DWORD length = ::GetEnvironmentVariableW(m_name.c_str(), old, 32768);
        if (length > 0 && length < 32768) m_old = std::wstring(old, length);
        ::SetEnvironmentVariableW(m_name.c_str(), value ? wide(*value).c_str() : nullptr);
    }
    ~ScopedEnv() { ::SetEnvironmentVariableW(m_name.c_str(), m_old ? m_old->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::wstring m_name;
    std::optional<std::wstring> m_old;
};

// Wine says so through a call of its own that Windows lacks.
inline bool underWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace wintest
