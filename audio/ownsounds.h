// What became of each file of a player's sounds folder: used in place of a shipped
// recording, or passed over and why. The game reports it at start-up.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The report's file in the sounds folder; it is no sound of the player's.
inline constexpr std::string_view kOwnSoundsReport = "sounds-report.txt";

struct OwnSoundFile {
    std::string fileName;
    bool used = false;
    std::string why;   // why it was passed over
};

// Every file of the sounds folder but the report and hidden files, in order of name, each
// taken as loading takes it: the first of a recording's files that plays is used, the
// others are passed over. `isRecording` tells the names of the recordings.
std::vector<OwnSoundFile> checkOwnSounds(const std::string& folder,
                                         const std::function<bool(std::string_view)>& isRecording);

// The report's lines: each file used, each passed over with its reason.
std::vector<std::string> ownSoundsReport(const std::vector<OwnSoundFile>& files);

bool anyPassedOver(const std::vector<OwnSoundFile>& files);
