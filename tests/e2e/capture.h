// The sound a program played, as OpenAL Soft's wave writer (or the program's own
// fallback writer) writes it, read while it is being written.
#pragma once

#include "e2e/listen.h"
#include "e2e/process.h"

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

// Reads a WAV stream as it grows: a regular file, or a named pipe the writer writes
// into. Sizes in headers are ignored (a running writer has not filled them in); every
// whole frame after a "data" chunk's header counts. A header met in the middle of the
// stream (OpenAL Soft's writer writes one again whenever the device is reset, which
// in a file would go back to its start) begins a new part, appended to the audio.
class CaptureFile {
public:
    explicit CaptureFile(std::string path);
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // Makes `path` a named pipe and starts reading it, before any writer opens it.
    static bool makePipe(const std::string& path);

    bool update();                             // true when new audio arrived
    const Stereo& audio() const { return m_stereo; }
    // A pipe's stream: when (on the steady clock) its audio began, from when its bytes
    // arrived: a frame never arrives before it was mixed, so the earliest arrival less
    // the audio before it bounds the start. Nothing before enough has arrived.
    std::optional<Clock::time_point> streamStart() const;

    // Writes everything read so far as a plain 16-bit WAV file.
    bool save(const std::string& path) const;

private:
    std::vector<uint8_t> takeNewBytes();
    void feed(const std::vector<uint8_t>& bytes);
    bool parseHeader();                        // the header is whole in m_header
    void readPipe();

    std::string m_path;
    bool m_pipe = false;
    size_t m_fileOffset = 0;                   // how much of a regular file was read

    std::thread m_reader;                      // a pipe's reader, so the writer never waits
    mutable std::mutex m_lock;
    std::vector<uint8_t> m_pending;            // bytes the reader took, not yet fed
    std::vector<std::pair<Clock::time_point, size_t>> m_arrivals;   // when, and bytes in all by then
    std::atomic<bool> m_stop{false};
    int m_readFd = -1, m_holdFd = -1;

    size_t m_bytesFed = 0;                     // bytes of the stream fed so far
    size_t m_firstHeaderBytes = 0;             // the stream's first header
    size_t m_firstPartEnd = SIZE_MAX;          // where a second header began
    bool m_inHeader = true;
    std::vector<uint8_t> m_header;             // a header being gathered
    std::vector<uint8_t> m_partial;            // a frame begun, not yet whole
    int m_formatTag = 0, m_channels = 0, m_rate = 0, m_bits = 0;
    std::vector<float> m_raw;                  // every frame so far, interleaved
    size_t m_frames = 0;
    Stereo m_stereo;
};

// Why the file at `path` is not a whole 16-bit stereo PCM WAVE file of at most
// `largestFile` bytes, whose header counts exactly the sound it holds so far; empty when it is.
std::string waveFileProblem(const std::string& path, uint64_t largestFile);

}  // namespace e2e
