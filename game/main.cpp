// The game program: opens the window, runs the start-up and the menus, then shuts down.
#include "game/frmMain.h"
#include "platform/command_line.h"
#include "platform/real.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

namespace {

// The game takes no arguments besides --help and --version.
constexpr plat::ProgramHelp kHelp{
    .buildName = "clatterbox",
    .usage = "[--help] [--version]",
    .about = "An audio game played entirely by ear: walk a walled field and find its coins by their\n"
             "positioned sound while a robot hunts you. Every menu speaks itself: Up and Down move,\n"
             "Enter chooses, Escape goes back. It needs a graphical display for its keyboard (a\n"
             "desktop session, or xvfb-run).\n",
    .details = "Files:\n"
               "  Installed, the recordings are read from the installed data folder and everything the\n"
               "  game writes (options.dat, speaker setting.dat, highscor.dat, stats.txt,\n"
               "  game_cheats.txt, joystick.dat) and the player profile config.dat (name, e-mail,\n"
               "  country) are kept in $XDG_DATA_HOME/clatterbox (~/.local/share/clatterbox); the\n"
               "  first start makes the profile from the login name. Recordings placed in its sounds\n"
               "  folder take the place of the shipped ones of the same name. Run from the build tree,\n"
               "  all of these are in the program's own folder. The online score settings are in\n"
               "  $XDG_CONFIG_HOME/clatterbox (~/.config/clatterbox).\n"
               "\n"
               "Environment:\n"
               "  CLATTERBOX_HOME     keep every file, recordings included, in this folder\n"
               "  CLATTERBOX_OFFLINE  set to 1, the game acts as if it had no network connection\n"
               "  ALSOFT_CONF         an OpenAL Soft configuration file of your own\n",
};

// The first start of an installed game makes the player profile; say where it is.
void prepareFirstStart(std::string_view program) {
    const plat::ProgramFolders folders = plat::programFolders();
    const auto profile = plat::prepareFirstStart(folders);
    if (!profile) return;
    std::printf("%.*s: made your player profile, %s, from your login name.\n"
                "It holds your name, e-mail and country for the online scores: edit it to change them.\n"
                "Recordings of your own, by the names of the game's, go in %s.\n",
                int(program.size()), program.data(), profile->c_str(), folders.sounds.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const plat::CommandLine line = plat::readCommandLine(argc, argv, kHelp);
    if (line.endWith) return *line.endWith;
    prepareFirstStart(line.program);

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
