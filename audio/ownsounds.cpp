// Checking a player's sounds folder file by file, as the loader will take each file.
#include "audio/ownsounds.h"

#include "audio/soundfile.h"
#include "platform/platform.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The name a file would replace and whether its ending is one a recording may have; an
// ending in capitals is told apart, as the loader looks only for small letters.
struct Naming {
    // Everything before the last dot of the file name, or the whole name when there is no usable
    // dot.
    std::string name;
    bool soundEnding = false;
    bool capitals = false;
};

// A name with no dot, or with its only dot in first place, keeps the whole name with soundEnding
// false, so "README" or ".wav" alone is never a sound file. For "Coin.WAV" the result is name
// "Coin", soundEnding true, capitals true.
Naming namingOf(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0) return {fileName};
    const std::string ending = fileName.substr(dot);
    std::string lower = ending;
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto isSound = [](std::string_view e) {
        return e == ".wav" || e == ".brindle" || std::ranges::find(plat::kOtherSoundEndings, e) != plat::kOtherSoundEndings.end();
    };
    // isSound is asked of both the lowered and the original ending, so capitals is set only when
    // lowering alone made the ending match.
    return {fileName.substr(0, dot), isSound(lower), isSound(lower) && !isSound(ending)};
}

}  // namespace

std::vector<OwnSoundFile> checkOwnSounds(const std::string& folder,
                                         const std::function<bool(std::string_view)>& isRecording) {
    std::map<std::string, OwnSoundFile> found;   // by file name
    std::map<std::string, bool> recordings;     // the names to try, by name
    std::error_code error;
    // The error_code forms never throw; iteration stops at the first error, so a missing or
    // unreadable folder gives an empty list, not a failure.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string fileName = it->path().filename().string();
        // Hidden files and any name starting with the report's name are left out of the result
        // entirely.
        if (fileName.starts_with('.') || fileName.starts_with(kOwnSoundsReport)) continue;
        // found is a std::map, so the files come back sorted by file name.
        OwnSoundFile& file = found[fileName];
        file.fileName = fileName;
        const Naming naming = namingOf(fileName);
        std::error_code kindError;
        // A directory or other entry that is not a regular file counts as not a sound file even
        // with a sound ending, and so does one whose kind cannot be told.
        if (!it->is_regular_file(kindError) || !naming.soundEnding) {
            file.why = kNotASoundFile;
        } else if (naming.capitals) {
            file.why = "not a sound file: its ending must be in small letters";
        } else if (!isRecording(naming.name)) {
            file.why = "unknown name";
        } else {
            // Only names that passed every check are tried below; several files of one name, such
            // as coin.wav and coin.brindle, share one entry.
            recordings[naming.name] = true;
        }
    }
    // Candidates are tried in the order findOwnRecordingFiles gives. The first one readRecording
    // accepts is used, each later one is marked with its file name, and an earlier one that failed
    // keeps the reason readRecording wrote.
    for (const auto& [name, _] : recordings) {
        std::string used;
        for (const plat::RecordingFile& candidate : plat::findOwnRecordingFiles(folder, name)) {
            auto at = found.find(candidate.fileName);
            // A candidate absent from found, such as a hidden file, is neither tried nor reported.
            if (at == found.end()) continue;
            OwnSoundFile& file = at->second;
            if (!used.empty()) {
                file.why = used + " is used in its place";
                continue;
            }
            plat::WaveData wave;
            // On failure readRecording writes its reason into file.why directly; on success the
            // reason is cleared.
            if (readRecording(candidate, SoundChannels::MonoOrStereo, wave, &file.why)) {
                file.used = true;
                file.why.clear();
                used = candidate.fileName;
            }
        }
    }
    std::vector<OwnSoundFile> files;
    for (auto& [_, file] : found) files.push_back(std::move(file));
    return files;
}

std::vector<std::string> ownSoundsReport(const std::vector<OwnSoundFile>& files) {
    std::vector<std::string> lines;
    for (const OwnSoundFile& file : files) {
        const size_t dot = file.fileName.rfind('.');
        // Used files always passed namingOf with a sound ending, so dot is found here; for a
        // passed-over file without a dot, dot is npos and is not used.
        if (file.used)
            lines.push_back(file.fileName + ": used in place of the shipped \"" + file.fileName.substr(0, dot) + "\"");
        else
            lines.push_back(file.fileName + ": passed over: " + file.why);
    }
    return lines;
}

bool anyPassedOver(const std::vector<OwnSoundFile>& files) {
    // True when any listed file, refused for its kind, its name or its decoding, ended up not
    // used.
    return std::ranges::any_of(files, [](const OwnSoundFile& file) { return !file.used; });
}
