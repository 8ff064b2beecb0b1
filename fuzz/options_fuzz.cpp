// "options.dat" as the game reads it at start-up, and written back as the game does.
#include "fuzz/fuzz_support.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeInput("options.dat", data, size);
    auto run = fuzz::newGame();
    frmMain& game = run->game;
    game.readOptions();
    fuzz::check(game.lngSavedVolume >= -3000 && game.lngSavedVolume <= 0, "volume out of range");

    // What the game writes reads back as the same options.
    const auto flags = [](const frmMain& g) {
        return std::array<bool, 5>{g.blnBackgroundMusic, g.blnAllCoins, g.blnAutoPost, g.blnAutoStats,
                                   g.blnUseJoystick};
    };
    game.lngMusicVolume = game.lngSavedVolume;
    game.writeOptions();
    auto again = fuzz::newGame();
    again->game.readOptions();
    const frmMain& back = again->game;
    fuzz::check(flags(back) == flags(game), "an option changed on its way back");
    fuzz::check(back.lngSavedVolume == game.lngSavedVolume, "the volume changed on its way back");
    return 0;
}
