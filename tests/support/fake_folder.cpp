// Temporary program folders filled with generated recordings, for tests.
#include "support/fake_folder.h"

#include "audio/wavefile.h"
#include "platform/platform.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace fs = std::filesystem;

namespace plat::fake {
namespace {

// Every temporary folder of this process, removed at exit.
class TempFolders {
public:
    // The only instance is the function-local static in tempFolders, so this runs at process exit.
    // Setting CLATTERBOX_KEEP_TEMP to any value, even an empty one, keeps every folder. Removal
    // errors go into an ignored code so the destructor never throws.
    ~TempFolders() {
        if (std::getenv("CLATTERBOX_KEEP_TEMP")) return;
        std::error_code ignored;
        for (const std::string& folder : m_folders) fs::remove_all(folder, ignored);
    }
    // The folder is created outside the lock. Only the shared list is guarded, so several threads
    // may create folders at the same time.
    std::string make() {
        std::string folder = makeTemporaryFolder("cbfake-program-");
        std::lock_guard lock(m_mutex);
        m_folders.push_back(folder);
        return folder;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_folders;
};

TempFolders& tempFolders() {
    static TempFolders folders;
    return folders;
}

// An empty CLATTERBOX_SOURCE counts as unset. Without it and without CLATTERBOX_SOURCE_DIR, the
// table is looked up relative to the working directory.
std::string sourceTree() {
    if (const char* env = std::getenv("CLATTERBOX_SOURCE"); env && *env) return env;
#ifdef CLATTERBOX_SOURCE_DIR
    return CLATTERBOX_SOURCE_DIR;
#else
    return ".";
#endif
}

// FNV-1a: a stable number per sound name, so every name has its own pitch.
uint32_t nameHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

// Any other kind, including speech, an empty kind or an unknown one, gets 300 ms.
int64_t lengthFor(const std::string& kind) {
    if (kind == "music") return 2000;
    if (kind == "effect") return 150;
    return 300;
}

// The folder of generated recordings, made once per process; each test gets links to it.
const std::string& cachedRecordings() {
    // This lambda runs on the first call. If a write fails it throws, the static stays
    // uninitialised, and the next call tries again with a fresh temporary folder.
    static const std::string folder = [] {
        std::string made = tempFolders().make();
        for (const RecordingRow& row : readRecordingsTable())
            if (!writeFakeRecording(made, row.name, lengthFor(row.kind)))
                throw std::runtime_error("cannot write a recording into " + made);
        return made;
    }();
    return folder;
}

}  // namespace

std::vector<RecordingRow> readRecordingsTable() {
    std::vector<RecordingRow> rows;
    // A missing or unreadable table makes the first getline fail, so the result is empty.
    std::ifstream in(sourceTree() + "/recordings/recordings.tsv");
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        // Dropping a trailing carriage return lets a table saved with CRLF line ends parse the
        // same way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The first line is always skipped as the header, even when it is blank or starts with
        // '#'.
        if (header) {
            header = false;
            continue;
        }
        if (line.empty() || line.front() == '#') continue;
        RecordingRow row;
        // Worked example: for "coin\teffect\t2d", tab1 is 4, tab2 is 11 and tab3 is npos. kind is
        // substr(5, 6), which gives "effect", and space runs from 12 to the end, giving "2d". A
        // missing tab leaves the later fields empty.
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        const size_t tab3 = tab2 == std::string::npos ? tab2 : line.find('\t', tab2 + 1);
        row.name = line.substr(0, tab1);
        if (tab1 != std::string::npos) row.kind = line.substr(tab1 + 1, tab2 - tab1 - 1);
        if (tab2 != std::string::npos) row.space = line.substr(tab2 + 1, tab3 - tab2 - 1);
        // A line that starts with a tab has an empty name and is dropped.
        if (!row.name.empty()) rows.push_back(std::move(row));
    }
    return rows;
}

std::string makeFakeTempFolder() { return tempFolders().make(); }

std::string makeFakeProgramFolder() {
    const std::string& cache = cachedRecordings();
    const std::string folder = tempFolders().make();
    // Hard links avoid copying each recording for every test. Where linking fails, the file is
    // copied, and copy_file throws on failure because no error code is passed.
    for (const auto& entry : fs::directory_iterator(cache)) {
        const fs::path target = fs::path(folder) / entry.path().filename();
        std::error_code error;
        fs::create_hard_link(entry.path(), target, error);
        if (error) fs::copy_file(entry.path(), target);
    }
    return folder;
}

bool writeFakeRecording(const std::string& folder, std::string_view name, int64_t ms,
                        uint32_t rate) {
    WaveFormat format;
    format.channels = 1;
    format.samplesPerSec = rate;
    format.bitsPerSample = 16;
    format.blockAlign = 2;
    format.avgBytesPerSec = rate * 2;

    // Worked example: 150 ms at 22050 Hz gives 3307 frames, because 3307.5 is truncated. The pitch
    // lies between 220 and 879 Hz.
    const uint32_t frames = static_cast<uint32_t>(ms * rate / 1000);
    const double pitch = 220.0 + nameHash(name) % 660;
    std::vector<uint8_t> samples;
    samples.reserve(frames * 2u);
    for (uint32_t i = 0; i < frames; ++i) {
        // An amplitude of 8000 stays inside the int16 range. Each sample is stored low byte first.
        const double value = 8000.0 * std::sin(2 * M_PI * pitch * i / rate);
        const auto sample = static_cast<int16_t>(std::lround(value));
        samples.push_back(static_cast<uint8_t>(sample & 0xFF));
        samples.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
    }
    const std::vector<uint8_t> file = buildWaveFile(format, samples);
    // A new file under the name, so that a link shared with the cached folder keeps
    // its own contents.
    const std::string path = joinPath(folder, std::string(name) + ".wav");
    std::error_code ignored;
    fs::remove(path, ignored);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Returns false if the file could not be opened or written, because the stream's failure state
    // carries through to flush.
    return static_cast<bool>(out.flush());
}

}  // namespace plat::fake
