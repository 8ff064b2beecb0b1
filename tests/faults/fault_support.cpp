// Small real file systems for the fault tests, and file helpers.
#include "fault_support.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

namespace faulttest {
namespace {

namespace fs = std::filesystem;

// The file that takes a full disk's last bytes; it is no file of the program.
constexpr const char* kFillerName = "filler.bin";

// Moves this process into a mount namespace of its own, once, with nothing shared back
// to the machine's: mounts made here are seen by no one else and end with the process.
const std::string& privateMountsError() {
    static const std::string error = [] () -> std::string {
        if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mounts cannot be made private: ") + std::strerror(errno);
        return {};
    }();
    return error;
}

}  // namespace

std::unique_ptr<SmallDisk> SmallDisk::over(const std::string& folder, size_t bytes, std::string& why) {
    why = privateMountsError();
    if (!why.empty()) return nullptr;
    const std::map<std::string, std::string> files = folderFiles(folder);
    std::unique_ptr<SmallDisk> disk(new SmallDisk(folder));
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why = std::string("tmpfs cannot be mounted: ") + std::strerror(errno);
        return nullptr;
    }
    disk->m_mounted = true;
    for (const auto& [name, contents] : files) {
        if (!writeFile(fs::path(folder) / name, contents)) {
            why = "the folder's files do not fit on a disk of " + std::to_string(bytes) + " bytes";
            return nullptr;
        }
    }
    return disk;
}

SmallDisk::~SmallDisk() {
    if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
}

bool SmallDisk::fill() {
    const std::string path = fs::path(m_folder) / kFillerName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Large pieces first, then single bytes, until not one more byte fits.
    std::vector<char> block(64 * 1024, 'x');
    for (size_t size = block.size(); size >= 1; size /= 2) {
        while (::write(fd, block.data(), size) > 0) {
        }
        if (errno != ENOSPC) break;
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

bool SmallDisk::makeReadOnly() {
    return ::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

FileSizeLimit::FileSizeLimit(size_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

const char* refusalName(Refusal refusal) {
    return refusal == Refusal::FullDisk ? "full disk" : "read-only folder";
}

std::shared_ptr<void> refuseWrites(const std::string& folder, Refusal refusal, std::string& skip) {
    // Room for the folder's files and a little more; the filler takes the rest.
    size_t bytes = 1 << 20;
    for (const auto& [name, contents] : folderFiles(folder)) bytes += contents.size() + 4096;
    std::string why;
    std::shared_ptr<SmallDisk> disk = SmallDisk::over(folder, bytes, why);
    if (!disk) {
        if (refusal == Refusal::ReadOnly) {
            skip = "a read-only folder needs a mount of its own, and " + why;
            return nullptr;
        }
        // No room for one more byte in any file this process writes.
        return std::make_shared<FileSizeLimit>(0);
    }
    const bool refusing = refusal == Refusal::FullDisk ? disk->fill() : disk->makeReadOnly();
    if (!refusing) {
        skip = std::string("the small disk could not be made a ") + refusalName(refusal);
        return nullptr;
    }
    return disk;
}

std::map<std::string, std::string> folderFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().filename() != kFillerName)
            files[entry.path().filename().string()] = readFile(entry.path().string());
    }
    return files;
}

std::vector<std::string> strayNames(const std::string& folder, const std::map<std::string, std::string>& known) {
    std::vector<std::string> stray;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name != kFillerName && !known.contains(name)) stray.push_back(name);
    }
    return stray;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace faulttest
