// Helpers of the fault tests: small real file systems that fill up or turn read-only, a
// process-wide limit on file sizes where mounting is not allowed, and whole-folder reads.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace faulttest {

// A tmpfs mounted over an existing folder, with the folder's files copied onto it, in a
// mount namespace of this process's own: the mount vanishes with the process even when it
// dies, and the destructor unmounts it, uncovering the folder as it was.
class SmallDisk {
public:
    // Null, with the reason in `why`, when this process may not mount file systems.
    static std::unique_ptr<SmallDisk> over(const std::string& folder, size_t bytes, std::string& why);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Takes every free byte with a filler file; false when the disk did not fill.
    bool fill();
    // Remounts the disk read-only; false when it cannot.
    bool makeReadOnly();

private:
    explicit SmallDisk(std::string folder) : m_folder(std::move(folder)) {}
    std::string m_folder;
    bool m_mounted = false;
};

// While alive, no file of this process can grow past `bytes`: a write beyond it fails
// with EFBIG instead of raising SIGXFSZ. The stand-in for a full disk without mounting.
class FileSizeLimit {
public:
    explicit FileSizeLimit(size_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// The two ways a folder refuses writes.
enum class Refusal { FullDisk, ReadOnly };
const char* refusalName(Refusal refusal);
inline void PrintTo(Refusal refusal, std::ostream* out) { *out << refusalName(refusal); }

// Makes `folder` refuse writes that way, for as long as the returned guard lives. Null,
// with the reason in `skip`, when this machine cannot (no mounting: read-only cannot be
// made; a full disk falls back to the file-size limit).
std::shared_ptr<void> refuseWrites(const std::string& folder, Refusal refusal, std::string& skip);

// Every regular file of a folder, by name, with its bytes.
std::map<std::string, std::string> folderFiles(const std::string& folder);
// The names in a folder that are none of `known`: what a write left beside the files.
std::vector<std::string> strayNames(const std::string& folder, const std::map<std::string, std::string>& known);

std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& contents);

}  // namespace faulttest
