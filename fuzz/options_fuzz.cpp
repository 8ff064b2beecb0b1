// "options.dat" as the game reads it at start-up, and written back as the game does.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeInput("options.dat", data, size);
    auto run = fuzz::newGame();
    frmMain& game = run->game;
    game.readOptions();
    fuzz::check(game.lngSavedVolume >= -3000 && game.lngSavedVolume <= 0, "volume out of range");

    // What the game writes reads back as the same options.
    const bool flags[5] = {game.blnBackgroundMusic, game.blnAllCoins, game.blnAutoPost, game.blnAutoStats,
                           game.blnUseJoystick};
    game.lngMusicVolume = game.lngSavedVolume;
    game.writeOptions();
    auto again = fuzz::newGame();
    again->game.readOptions();
    const frmMain& back = again->game;
    const bool backFlags[5] = {back.blnBackgroundMusic, back.blnAllCoins, back.blnAutoPost, back.blnAutoStats,
                               back.blnUseJoystick};
    for (int k = 0; k < 5; ++k) fuzz::check(flags[k] == backFlags[k], "an option changed on its way back");
    fuzz::check(back.lngSavedVolume == game.lngSavedVolume, "the volume changed on its way back");
    return 0;
}
