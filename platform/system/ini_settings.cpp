// The per-user settings store as INI files: "[section]" headers and "key=value" lines.
// Section names, keys and values are escaped so that any text round-trips; a line that
// cannot be read is skipped, so a damaged file never stops the program.
#include "platform/real.h"
#include "platform/system/system.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>

namespace plat {
namespace {

struct IniEntry {
    std::string key;
    std::string value;
};

struct IniSection {
    std::string name;
    std::vector<IniEntry> entries;
};

using IniFile = std::vector<IniSection>;

constexpr std::string_view kHex = "0123456789abcdef";

// A settings file holds a few short values; a larger one is not read (nor rewritten).
constexpr size_t kMaxFileBytes = 1 << 20;

// Backslash escapes for the characters that carry meaning in the file, control
// characters, and spaces at either end (the reader trims them).
std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool edgeSpace = (c == ' ') && (i == 0 || i + 1 == text.size());
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7f || c == '=' || c == '[' || c == ']' || c == ';' || c == '#' || edgeSpace) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexValue(char c) {
    const size_t at = kHex.find(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Reverses escape(); an escape it does not know stays as written.
std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == '\\') out += '\\';
        else if (next == 'n') out += '\n';
        else if (next == 'r') out += '\r';
        else if (next == 't') out += '\t';
        else if (next == 'x' && i + 3 < text.size() && hexValue(text[i + 2]) >= 0 && hexValue(text[i + 3]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
            i += 2;
        } else {
            out += '\\';
            out += next;
        }
        ++i;
    }
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

IniFile parse(std::string_view text) {
    IniFile file;
    // Notepad may begin the file with a UTF-8 byte order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // Where each section and each key already stands, so that a long file reads in one pass.
    std::unordered_map<std::string, size_t> sectionAt;
    std::vector<std::unordered_map<std::string, size_t>> keyAt;
    std::optional<size_t> current;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // A broken header hides the lines under it until the next good one.
            current.reset();
            if (line.back() != ']') continue;
            std::string name = unescape(trim(line.substr(1, line.size() - 2)));
            const auto [at, added] = sectionAt.try_emplace(name, file.size());
            if (added) {
                file.push_back(IniSection{std::move(name), {}});
                keyAt.emplace_back();
            }
            current = at->second;
            continue;
        }
        const size_t equals = line.find('=');
        if (!current || equals == std::string_view::npos) continue;
        std::vector<IniEntry>& entries = file[*current].entries;
        std::string key = unescape(trim(line.substr(0, equals)));
        std::string value = unescape(trim(line.substr(equals + 1)));
        const auto [at, added] = keyAt[*current].try_emplace(key, entries.size());
        if (added) entries.push_back({std::move(key), std::move(value)});
        else entries[at->second].value = std::move(value);
    }
    return file;
}

std::string serialize(const IniFile& file) {
    std::string out;
    for (const IniSection& section : file) {
        if (section.entries.empty()) continue;
        if (!out.empty()) out += '\n';
        out += '[' + escape(section.name) + "]\n";
        for (const IniEntry& entry : section.entries) out += escape(entry.key) + '=' + escape(entry.value) + '\n';
    }
    return out;
}

// The file's sections; none when it is there but cannot be read or is too large to be a
// settings file. A missing file has no sections.
std::optional<IniFile> load(const std::string& path) {
    const std::optional<std::string> text = readWholeFile(path, kMaxFileBytes);
    if (text) return parse(*text);
    if (isNormalFile(path)) return std::nullopt;
    return IniFile{};
}

// A file name made from the application's name that stays inside the folder.
std::string safeFileName(std::string_view app) {
    std::string name;
    for (const char c : app.substr(0, 100)) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_' || c == '.';
        name += plain ? c : '_';
    }
    if (name.empty() || name.front() == '.') name.insert(name.begin(), '_');
    return name + ".ini";
}

}  // namespace

IniSettings::IniSettings(std::string folder) : m_folder(std::move(folder)) {}

std::string IniSettings::filePath(std::string_view app) const { return joinPath(m_folder, safeFileName(app)); }

std::string IniSettings::get(std::string_view app, std::string_view section, std::string_view key,
                             std::string_view fallback) const {
    for (const IniSection& s : load(filePath(app)).value_or(IniFile{})) {
        if (s.name != section) continue;
        for (const IniEntry& entry : s.entries)
            if (entry.key == key) return entry.value;
    }
    return std::string(fallback);
}

std::vector<std::pair<std::string, std::string>> IniSettings::section(std::string_view app,
                                                                     std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const IniSection& s : load(filePath(app)).value_or(IniFile{})) {
        if (s.name != section) continue;
        for (const IniEntry& entry : s.entries) entries.emplace_back(entry.key, entry.value);
    }
    return entries;
}

bool IniSettings::save(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view value) {
    if (!makeFolders(m_folder)) return false;
    const std::string path = filePath(app);
    std::optional<IniFile> loaded = load(path);
    if (!loaded) return false;   // not overwritten: whatever it holds stays
    IniFile& file = *loaded;
    IniSection* target = nullptr;
    for (IniSection& s : file)
        if (s.name == section) target = &s;
    if (!target) target = &file.emplace_back(IniSection{std::string(section), {}});
    bool found = false;
    for (IniEntry& entry : target->entries)
        if (entry.key == key) {
            entry.value = value;
            found = true;
        }
    if (!found) target->entries.push_back({std::string(key), std::string(value)});
    return writeFileAtomic(path, serialize(file));
}

bool IniSettings::remove(std::string_view app, std::string_view section, std::string_view key) {
    const std::string path = filePath(app);
    std::optional<IniFile> loaded = load(path);
    if (!loaded) return false;
    IniFile& file = *loaded;
    bool removed = false;
    for (IniSection& s : file) {
        if (s.name != section) continue;
        std::erase_if(s.entries, [&](const IniEntry& entry) {
            const bool match = entry.key == key;
            removed = removed || match;
            return match;
        });
    }
    if (!removed) return true;
    return writeFileAtomic(path, serialize(file));
}

void readSoundFileSettings(SoundOptions& options) {
    const IniSettings settings(settingsFolderPath());
    const auto value = [&](const char* variable, std::string_view key) {
        const std::optional<std::string> set = sys::environment(variable);
        return set ? *set : settings.get("clatterbox", "sound", key, "");
    };
    const std::string file = value("CLATTERBOX_SOUND_FILE", "soundFile");
    options.fallbackFile = file.empty() || sys::isAbsolutePath(file) ? file : joinPath(systemFolderPath(), file);
    const std::string seconds = value("CLATTERBOX_SOUND_FILE_SECONDS", "soundFileSeconds");
    constexpr uint32_t kLongest = 86400;
    if (!seconds.empty() && seconds.size() <= 5 &&
        std::all_of(seconds.begin(), seconds.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const auto asked = static_cast<uint32_t>(std::stoul(seconds));
        if (asked >= 1 && asked <= kLongest) options.fallbackSeconds = asked;
    }
}

}  // namespace plat
