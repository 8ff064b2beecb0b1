// Program folders for tests: a fresh temporary folder holding a short generated
// recording for every sound name the game knows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::fake {

// One row of the recordings table.
struct RecordingRow {
    std::string name;
    std::string kind;   // "speech", "effect" or "music"
    std::string space;  // "2d" or "3d"
};

// The rows of recordings/recordings.tsv in the source tree (found through the
// environment variable CLATTERBOX_SOURCE, else the tree this was built from); empty
// when the table is not there.
std::vector<RecordingRow> readRecordingsTable();

// A new temporary folder with a generated mono 16-bit recording for every row of the
// table: speech 300 ms, effects 150 ms, music 2 s, all at 22050 Hz. The same name
// always gives the same samples. The folder is removed when the process ends (unless
// CLATTERBOX_KEEP_TEMP is set).
std::string makeFakeProgramFolder();

// An empty temporary folder, removed like the one above.
std::string makeFakeTempFolder();

// Writes folder/name.wav: a deterministic tone of the given length, mono 16-bit.
// Replaces any file of that name without touching other links to it.
bool writeFakeRecording(const std::string& folder, std::string_view name, int64_t ms,
                        uint32_t rate = 22050);

}  // namespace plat::fake
