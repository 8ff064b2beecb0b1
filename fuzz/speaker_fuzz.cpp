// "speaker setting.dat" as the game parses it at the start of every game.
#include "fuzz/fuzz_support.h"
#include "game/files.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The speakers are swapped exactly when the first value (up to the first comma or line
    // end, spaces around it dropped) is "n".
    std::string_view first = text.substr(0, text.find_first_of(",\r\n"));
    while (!first.empty() && first.front() == ' ') first.remove_prefix(1);
    while (!first.empty() && first.back() == ' ') first.remove_suffix(1);
    fuzz::check(gamefiles::parseSpeakerText(text) == (first == "n"), "the speakers are swapped against the file");
    return 0;
}
