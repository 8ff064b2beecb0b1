// "speaker setting.dat" as the game reads it at start-up.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeInput("speaker setting.dat", data, size);
    auto run = fuzz::newGame();
    run->game.readSpeakerSetting();
    // Only a first value of exactly "n" swaps the speakers.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (run->game.blnSwapSpeakers) fuzz::check(text.find('n') != std::string_view::npos, "swapped without an n");
    return 0;
}
