// File helpers every system shares: paths and the files that hold a recording.
#include "platform/platform.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace plat {

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
    path += name;
    return path;
}

namespace {

// Adds folder/<name><ending> when it is a normal file; true when it was.
bool addIfThere(std::vector<RecordingFile>& files, const std::string& folder, std::string_view name,
                std::string_view ending, RecordingForm form, bool own) {
    const std::string fileName = std::string(name).append(ending);
    if (!isNormalFile(joinPath(folder, fileName))) return false;
    files.push_back({folder, fileName, form, own});
    return true;
}

}  // namespace

std::vector<RecordingFile> findOwnRecordingFiles(const std::string& folder, std::string_view name) {
    std::vector<RecordingFile> files;
    addIfThere(files, folder, name, ".wav", RecordingForm::Wave, true);
    addIfThere(files, folder, name, ".brindle", RecordingForm::Scrambled, true);
    for (std::string_view ending : kOtherSoundEndings) addIfThere(files, folder, name, ending, RecordingForm::Other, true);
    return files;
}

// A player's files are each tried in turn, so that one that cannot be played gives way to
// the next; in the shipped folder the plain file wins outright.
std::vector<RecordingFile> findRecordingFiles(const std::vector<std::string>& folders, std::string_view name) {
    std::vector<RecordingFile> files;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (i + 1 < folders.size()) {
            std::ranges::move(findOwnRecordingFiles(folders[i], name), std::back_inserter(files));
        } else if (!addIfThere(files, folders[i], name, ".wav", RecordingForm::Wave, false)) {
            addIfThere(files, folders[i], name, ".brindle", RecordingForm::Scrambled, false);
        }
    }
    return files;
}

}  // namespace plat
