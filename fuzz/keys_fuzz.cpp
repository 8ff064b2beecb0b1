// The [keys] section of clatterbox.ini, as its lines come out of the settings store (one
// "name=value" a line), read into the game's key map.
#include "fuzz/fuzz_support.h"

#include "game/keymap.h"

#include <algorithm>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    keymap::Entries entries;
    while (!text.empty()) {
        const std::string_view line = text.substr(0, text.find('\n'));
        text.remove_prefix(std::min(text.size(), line.size() + 1));
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos)
            entries.emplace_back(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    }
    const keymap::ParsedKeys parsed = keymap::parseKeySection(entries);

    // Every function keeps at least one key, and no key serves two functions.
    std::array<int, 256> owner{};
    owner.fill(-1);
    for (int function = 0; function < keymap::kGameKeyCount; ++function) {
        const keymap::KeyList& keys = parsed.keys[function];
        fuzz::check(keys[0] != 0, "a function was left without a key");
        for (uint8_t dik : keys) {
            if (dik == 0) continue;
            fuzz::check(owner[dik] == -1 || owner[dik] == function, "two functions share a key");
            owner[dik] = function;
        }
    }
    fuzz::check(parsed.problems.size() <= size_t(keymap::kMaxReportedProblems) + 1, "too many problems said");
    for (const std::string& problem : parsed.problems)
        fuzz::check(problem.size() < 300, "a problem too long to be said");
    return 0;
}
