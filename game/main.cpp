// The game program: opens the window, runs the start-up and the menus, then shuts down.
#include "game/frmMain.h"
#include "platform/real.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

int main() {
    std::unique_ptr<plat::Platform> platform;
    try {
        // Without a sound device the game says so and ends, unless the player asked for
        // its sound in a file.
        plat::RealOptions options;
        plat::readSoundFileSettings(options.sound);
        platform = plat::makeRealPlatform(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "clatterbox: the platform could not start: %s\n", error.what());
        return 1;
    }
    if (!platform) return 1;
    if (!platform->openWindow("Clatterbox")) {
        // Its window is where the keys arrive, so the game needs a display even though it shows nothing.
        platform->messageBox("The game window could not open. The game needs a graphical display for its "
                             "keyboard: start it in a desktop session (DISPLAY set), or under xvfb-run.",
                             "Clatterbox", plat::MessageIcon::Critical, plat::MessageButtons::Ok);
        return 1;
    }
    {
        frmMain form(*platform);
        // Tests replay a game: CLATTERBOX_SEED (a whole number) replaces the clock's seed.
        if (const char* seed = std::getenv("CLATTERBOX_SEED"); seed && *seed) {
            form.seedRandom(static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)));
        }
        try {
            form.formLoad();
        } catch (const ProgramExit&) {
            // quit, a missing recording, a failed profile check or a damaged mapping file
        }
        form.formUnload();
    }
    platform->closeWindow();
    return 0;
}
