// "speaker setting.dat" as the game reads it at start-up.
#include "fuzz/fuzz_support.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeInput("speaker setting.dat", data, size);
    auto run = fuzz::newGame();
    run->game.readSpeakerSetting();
    // The speakers are swapped exactly when the first value (up to the first comma or line
    // end, spaces around it dropped) is "n".
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string_view first = text.substr(0, text.find_first_of(",\r\n"));
    while (!first.empty() && first.front() == ' ') first.remove_prefix(1);
    while (!first.empty() && first.back() == ' ') first.remove_suffix(1);
    fuzz::check(run->game.blnSwapSpeakers == (first == "n"), "the speakers are swapped against the file");
    return 0;
}
