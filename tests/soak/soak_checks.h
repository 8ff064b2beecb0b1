// What the soak checks: the game's state while it runs, and after every game the state
// it ended in and every file it has written, read back through the game's own readers.
#pragma once

#include "support/game_on_fake.h"

#include <set>
#include <string>
#include <vector>

namespace soak {

// Files the game writes into its program folder; a session starts without them, like a
// fresh installation, and nothing else may appear there.
inline constexpr const char* kWrittenFiles[] = {"highscor.dat", "options.dat",   "speaker setting.dat",
                                                "stats.txt",    "tempstats.dat", "game_cheats.txt"};

using Problems = std::vector<std::string>;

class Checker {
public:
    // `folder` is the program folder the game writes into; a second machine on it reads
    // the files back as the next start of the program would.
    explicit Checker(const std::string& folder);

    // Ranges and the tables against their counters, while a game is played.
    void checkPlay(frmMain& game, int64_t nowMs, Problems& problems);

    // The state a finished game leaves: no health left, ranges, the score filed.
    void checkGameOver(frmMain& game, Problems& problems);

    // What the files must show of the games a session has finished.
    struct Record {
        int reports = 0;           // finished games: one statistics report each
        bool codesFile = false;    // the last game must have written the codes file
        std::string newestReport;  // the last game's report, also on the clipboard
        int32_t score = 0, level = 0;
    };
    // Every file written so far, against the game's memory and the record.
    void checkFiles(frmMain& game, const Record& record, const std::string& clipboard, Problems& problems);

private:
    std::string m_folder;
    std::set<std::string> m_startingFiles;   // what the folder held before any game
    int64_t m_coinsShortSince = 0;           // fewer coins on the field than needed since then
    int64_t m_lastPlayCheck = 0;
    cbtest::GameOnFake m_reading;            // the second machine and its window
    frmMain& m_reader = m_reading.game;
};

}  // namespace soak
