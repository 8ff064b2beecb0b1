// File helpers every system shares: paths and the files that hold a recording.
#include "platform/platform.h"

#include <string>
#include <utility>

namespace plat {

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
    path += name;
    return path;
}

std::vector<RecordingFile> findRecordingFiles(const std::vector<std::string>& folders, std::string_view name) {
    std::vector<RecordingFile> files;
    for (const std::string& folder : folders) {
        for (const auto& [extension, plain] : {std::pair{".wav", true}, std::pair{".brindle", false}}) {
            const std::string fileName = std::string(name) + extension;
            if (!isNormalFile(joinPath(folder, fileName))) continue;
            files.push_back({folder, fileName, plain});
            break;
        }
    }
    return files;
}

}  // namespace plat
