// "options.dat" as the game parses it at start-up, and written back as the game does.
#include "fuzz/fuzz_support.h"
#include "game/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const gamefiles::Parsed<gamefiles::Options> parsed = gamefiles::parseOptionsText(text);
    fuzz::check(parsed.value.has_value() != !parsed.error.empty(), "a refusal without a reason, or a reason with a value");
    if (!parsed.value) return 0;
    const gamefiles::Options& options = *parsed.value;
    fuzz::check(options.lngSavedVolume >= gamefiles::kQuietestVolume && options.lngSavedVolume <= 0,
                "volume out of range");

    // What the game writes reads back as the same options.
    const gamefiles::Parsed<gamefiles::Options> back = gamefiles::parseOptionsText(gamefiles::formatOptionsFile(options));
    fuzz::check(back.value == options, "an option changed on its way back");
    return 0;
}
