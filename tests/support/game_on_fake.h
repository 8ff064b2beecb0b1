// The one way tests make the game on the fake machine: a program folder, the fake machine
// on it, and the game window on that machine.
#pragma once

#include "game/frmMain.h"
#include "platform/fake/fake_platform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cbtest {

// The seed of the scenario tests' games: every run of a test plays the same game.
inline constexpr uint32_t kTestSeed = 20240315;

// What a test's game differs in. The defaults make the scenario tests' game.
struct GameSetup {
    // An existing program folder, used as it is; empty: a fresh folder for this game.
    std::string folder{};
    // A fresh folder holds a generated recording of every sound name (else nothing) ...
    bool recordings = true;
    // ... and the player profile (config.dat) that the scoreboard's check asks for.
    bool profile = true;
    // The random generator's seed; none keeps the one the window takes from the clock.
    std::optional<uint32_t> seed = kTestSeed;
    // The machine's calendar when the window is made (the clock seed's moment).
    std::optional<plat::DateTime> startsAt{};
};

class GameOnFake {
public:
    explicit GameOnFake(const GameSetup& setup = {});
    GameOnFake(const GameOnFake&) = delete;
    GameOnFake& operator=(const GameOnFake&) = delete;

    std::string folder;  // the program folder
    plat::fake::FakePlatform fake;

private:
    // Made after the machine and gone before it; `game` names it, also after reopen().
    std::optional<frmMain> m_window;
    frmMain& openWindow(const GameSetup& setup);

public:
    frmMain& game;

    // Closes the window and makes a new one in its place on the same machine, as the next
    // start of the program does; its seed is the clock's.
    void reopen();

    // ---- files of the program folder
    void writeFile(std::string_view name, std::string_view contents);
    void removeFile(std::string_view name);
    bool fileExists(std::string_view name) const;
    std::string readFile(std::string_view name) const;

    // Everything start-up prepares for a game (sound device, keyboard, the sound bank and
    // pools, settings, top ten, joystick mapping), without the introduction and the menu.
    // Once per window; later calls do nothing.
    void prepareLikeStartup();

private:
    bool m_prepared = false;
};

}  // namespace cbtest
