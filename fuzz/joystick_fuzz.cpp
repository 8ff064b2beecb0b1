// "joystick.dat" as the game reads it at start-up (a damaged file ends the program with a
// message) and as the set-up tool reads it into its list.
#include "fuzz/fuzz_support.h"
#include "joystick/mapfile.h"
#include "joystick/tool/assignments.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeInput(joymap::kFileName, data, size);
    const std::string path = plat::joinPath(fuzz::scratchFolder(), joymap::kFileName);

    const joymap::ReadResult file = joymap::readMapFile(path);
    fuzz::check(file.count >= 0 && file.count <= joymap::kFunctionCount, "count out of range");
    if (file.status == joymap::ReadStatus::Ok) {
        std::set<int16_t> seen;
        for (const int16_t value : file.values) {
            fuzz::check(value >= joymap::kNoInput && value <= joymap::kHighestInput, "accepted an unknown input");
            fuzz::check(value == joymap::kNoInput || seen.insert(value).second, "accepted an input twice");
        }
        // What the tool saves reads back the same.
        fuzz::check(joymap::parseMapText(joymap::formatMapFile(file.values)).values == file.values,
                    "the mapping changed on its way back");
    }

    auto run = fuzz::newGame();
    try {
        run->game.loadJoystickMap();
        fuzz::check(file.status == joymap::ReadStatus::Ok, "the game took a damaged file");
        const frmMain& game = run->game;
        const joymap::Mapping mapped = {game.intJoyMapUp,         game.intJoyMapDown,      game.intJoyMapLeft,
                                        game.intJoyMapRight,      game.intJoyMapEndLevel,  game.intJoyMapNeutralize,
                                        game.intJoyMapWallFusion, game.intJoyMapCollect,   game.intJoyMapOilSlick,
                                        game.intJoyMapPause,      game.intJoyMapScoreInfo, game.intJoyMapCoinsInfo,
                                        game.intJoyMapInventory,  game.intJoyMapTime};
        fuzz::check(mapped == file.values, "the game read other values");
    } catch (const ProgramExit&) {
        fuzz::check(file.status != joymap::ReadStatus::Ok, "the game ended on a valid file");
        fuzz::check(run->fake.messages().size() == 1, "ended without one message");
    }

    // The tool fills its list only from a file with fourteen numbers.
    if (file.count == joymap::kFunctionCount) {
        for (const int16_t value : file.values) {
            if (const auto text = tool::textForValue(value))
                fuzz::check(text->empty() || tool::valueForText(*text) == value, "the list's text reads back wrong");
        }
    }
    return 0;
}
