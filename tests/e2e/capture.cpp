// Reading a WAV stream while it is written: a growing file or a named pipe, with the
// headers a resetting writer puts in the middle.
#include "e2e/capture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace e2e {
namespace {

// WAV stores its integers little-endian, least significant byte first.
uint32_t read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
// The value comes back as 0 to 65535, so tags such as 0xFFFE compare as they are written.
int read16(const uint8_t* p) { return int(p[0] | p[1] << 8); }

// Callers check that twelve bytes are present from at before calling.
bool headerAt(const std::vector<uint8_t>& bytes, size_t at) {
    return std::memcmp(&bytes[at], "RIFF", 4) == 0 && std::memcmp(&bytes[at + 8], "WAVE", 4) == 0;
}

}  // namespace

// The whole file is read before the size bound is checked; the remaining checks expect the
// canonical 44-byte layout, with fmt at offset 12 and the data chunk's header at 36.
std::string waveFileProblem(const std::string& path, uint64_t largestFile) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "the file cannot be opened";
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > largestFile)
        return std::to_string(bytes.size()) + " bytes, more than the bound of " + std::to_string(largestFile);
    if (bytes.size() < 44) return "a header cut short";
    if (std::memcmp(&bytes[0], "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVEfmt ", 8) != 0 ||
        std::memcmp(&bytes[36], "data", 4) != 0)
        return "no RIFF, WAVE, fmt or data chunk where they belong";
    // The fmt size must be 16, the tag 1 (PCM), 2 channels, 16 bits, a block align of 4 and a byte
    // rate of rate times 4; for example, 44100 Hz needs 176400.
    if (read32(&bytes[16]) != 16 || read16(&bytes[20]) != 1 || read16(&bytes[22]) != 2 || read16(&bytes[34]) != 16 ||
        read16(&bytes[32]) != 4 || read32(&bytes[28]) != read32(&bytes[24]) * 4)
        return "not 16-bit stereo PCM";
    const uint32_t data = read32(&bytes[40]);
    // The RIFF size counts everything after its own eight bytes: the 36 header bytes that follow
    // plus the data.
    if (read32(&bytes[4]) != 36 + data) return "the RIFF size does not count the data";
    // More bytes than the data size declares are allowed, but fewer are not; the uint64_t sum
    // cannot overflow.
    if (data % 4 != 0 || 44 + uint64_t(data) > bytes.size()) return "the data size is not whole frames of the file";
    return "";
}

// mkfifo fails if the path already exists.
bool CaptureFile::makePipe(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

CaptureFile::CaptureFile(std::string path) : m_path(std::move(path)) {
    struct stat info {};
    // A regular file, or one that cannot be stat'ed, keeps m_pipe false and gets no thread;
    // takeNewBytes then reads it from m_fileOffset.
    if (::stat(m_path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) return;
    m_pipe = true;
    // The reader's own writing end keeps the pipe open between two writers (a device
    // closed and opened again), so a read never meets its end.
    m_readFd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The read end is opened first: under POSIX, a non-blocking open for writing fails unless a
    // reader already holds the pipe.
    m_holdFd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // The thread starts only after both descriptors are set, since readPipe uses m_readFd.
    if (m_readFd >= 0) m_reader = std::thread([this] { readPipe(); });
}

CaptureFile::~CaptureFile() {
    // The reader sees m_stop within one 100 ms poll, so join returns quickly; the descriptors are
    // closed only after join, so the thread never reads a closed descriptor.
    m_stop = true;
    if (m_reader.joinable()) m_reader.join();
    if (m_readFd >= 0) ::close(m_readFd);
    if (m_holdFd >= 0) ::close(m_holdFd);
}

void CaptureFile::readPipe() {
    std::vector<uint8_t> chunk(1 << 16);
    while (!m_stop) {
        pollfd p{m_readFd, POLLIN, 0};
        // The timeout makes the loop check m_stop at least ten times a second even while no writer
        // is present.
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::read(m_readFd, chunk.data(), chunk.size());
        // A non-blocking read may fail (for example with EAGAIN), and that case is simply polled
        // again.
        if (n <= 0) continue;
        std::lock_guard<std::mutex> hold(m_lock);
        m_pending.insert(m_pending.end(), chunk.begin(), chunk.begin() + n);
        // Each entry holds the running byte total: reads of 4096 and then 8192 bytes store 4096
        // and 12288, each stamped with the time of its read.
        m_arrivals.emplace_back(Clock::now(), (m_arrivals.empty() ? 0 : m_arrivals.back().second) + size_t(n));
    }
}

std::vector<uint8_t> CaptureFile::takeNewBytes() {
    std::vector<uint8_t> bytes;
    if (m_pipe) {
        std::lock_guard<std::mutex> hold(m_lock);
        // The swap hands over every pending byte and leaves m_pending empty under the lock, so no
        // byte is taken twice.
        bytes.swap(m_pending);
        return bytes;
    }
    // A regular file is opened again on each call and read from m_fileOffset to its current end.
    std::ifstream in(m_path, std::ios::binary);
    if (!in) return bytes;
    in.seekg(0, std::ios::end);
    const auto size = size_t(in.tellg());
    // A file that did not grow, or shrank, yields nothing, and the offset is not moved back.
    if (size <= m_fileOffset) return bytes;
    bytes.resize(size - m_fileOffset);
    in.seekg(std::streamoff(m_fileOffset));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // gcount trims the result to what was actually read, should the file change between tellg and
    // read.
    bytes.resize(size_t(in.gcount()));
    m_fileOffset += bytes.size();
    return bytes;
}

// A whole header in m_header: "RIFF", "WAVE", the chunks up to "data"'s own eight bytes.
bool CaptureFile::parseHeader() {
    // This succeeds only when m_header ends exactly after the data chunk's eight-byte header;
    // along the way it sets the format fields from any fmt chunk it passes.
    const std::vector<uint8_t>& h = m_header;
    if (h.size() < 12) return false;
    size_t at = 12;
    while (at + 8 <= h.size()) {
        const uint32_t size = read32(&h[at + 4]);
        // The data chunk's size is never checked, because a writer that is still running leaves it
        // unfilled.
        if (std::memcmp(&h[at], "data", 4) == 0) return at + 8 == h.size();
        // A chunk that is not yet whole waits for more bytes.
        if (at + 8 + size > h.size()) return false;
        if (std::memcmp(&h[at], "fmt ", 4) == 0 && size >= 16) {
            m_formatTag = read16(&h[at + 8]);
            m_channels = read16(&h[at + 10]);
            m_rate = int(read32(&h[at + 12]));
            // Inside fmt's body the tag is at 0, channels at 2, rate at 4 and bits at 14; 8 + 14
            // gives the 22 used here.
            m_bits = read16(&h[at + 22]);
            // The extensible format names the true format in its sub-format's first two bytes.
            if (m_formatTag == 0xFFFE && size >= 26) m_formatTag = read16(&h[at + 32]);
        }
        // Chunks are padded to an even length: a 17-byte chunk moves the position by 8 + 17 + 1 =
        // 26.
        at += 8 + size + (size & 1);
    }
    return false;
}

void CaptureFile::feed(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t>& buffer = m_partial;
    // The stream offset of buffer[0].
    const size_t base = m_bytesFed - buffer.size();
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    m_bytesFed += bytes.size();
    size_t at = 0;
    for (;;) {
        if (m_inHeader) {
            // Headers are short: byte by byte until the "data" chunk's header is whole.
            while (at < buffer.size() && !parseHeader()) m_header.push_back(buffer[at++]);
            // The first twelve bytes must read RIFF and WAVE; otherwise the whole buffer is
            // dropped, and since m_inHeader stays true, later bytes start a new header.
            if (m_header.size() >= 12 && !headerAt(m_header, 0)) {
                m_header.clear();   // not a WAV stream
                at = buffer.size();
                break;
            }
            // The header is still incomplete: its bytes wait in m_header, and at has reached the
            // end, so the buffer is emptied.
            if (!parseHeader()) break;
            // base + at is the stream offset of the first audio byte; zero can mean unset because
            // any header is at least twenty bytes long.
            if (m_firstHeaderBytes == 0) m_firstHeaderBytes = base + at;
            m_header.clear();
            m_inHeader = false;
            // The rate must be a whole multiple of kListenRate so that update can reduce it by an
            // integer factor.
            if (m_channels < 1 || m_bits < 8 || m_rate % kListenRate != 0) {
                at = buffer.size();   // nothing this program can listen to
                break;
            }
            continue;
        }
        // Example: 16-bit stereo gives 4 bytes a frame.
        const size_t frameBytes = size_t(m_channels) * m_bits / 8;
        // Whole frames up to the next header, keeping back a tail that may begin one.
        size_t end = at;
        while (end + 12 <= buffer.size() && !headerAt(buffer, end)) end += frameBytes;
        if (end > at) {
            // end can step past the buffer, so it is clamped before whole frames are counted.
            const size_t whole = std::min(end, buffer.size()) - at;
            const size_t usable = whole / frameBytes * frameBytes;
            const std::vector<float> samples = decodeSamples(&buffer[at], usable, m_formatTag, m_bits);
            m_raw.insert(m_raw.end(), samples.begin(), samples.end());
            m_frames += usable / frameBytes;
            at += usable;
        }
        // A header here begins a new part; m_firstPartEnd keeps only the first such offset, which
        // streamStart uses as its upper bound.
        if (at + 12 <= buffer.size() && headerAt(buffer, at)) {
            if (m_firstPartEnd == SIZE_MAX) m_firstPartEnd = base + at;
            m_inHeader = true;
            continue;
        }
        break;
    }
    // What remains, such as a partial frame or a tail that may start a header, is kept for the
    // next feed.
    buffer.erase(buffer.begin(), buffer.begin() + std::min(at, buffer.size()));
}

std::optional<Clock::time_point> CaptureFile::streamStart() const {
    // Only a pipe records arrival times, and nothing can be bounded before the first header and
    // its rate are known.
    if (!m_pipe || m_firstHeaderBytes == 0 || m_rate <= 0) return std::nullopt;
    const double bytesPerSecond = double(m_rate) * m_channels * m_bits / 8;
    std::optional<Clock::time_point> start;
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& [when, bytes] : m_arrivals) {
        // Only arrivals that fall inside the first part's audio count, because bytes after the
        // second header belong to a new part whose timing starts over.
        if (bytes <= m_firstHeaderBytes || bytes > m_firstPartEnd) continue;
        const auto audio = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>((bytes - m_firstHeaderBytes) / bytesPerSecond));
        if (!start || when - audio < *start) start = when - audio;
    }
    return start;
}

bool CaptureFile::save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    // Each stored sample is written as two bytes, so this is the data size.
    const uint32_t data = uint32_t(m_raw.size() * 2);
    const auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(char(v >> (8 * i)));
    };
    out.write("RIFF", 4);
    put(36 + data, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);
    put(uint32_t(m_channels), 2);
    put(uint32_t(m_rate), 4);
    // These are the byte rate and block align for 16-bit samples, followed by the bits field.
    put(uint32_t(m_rate * m_channels * 2), 4);
    put(uint32_t(m_channels * 2), 2);
    put(16, 2);
    out.write("data", 4);
    put(data, 4);
    // Samples are clamped to [-1, 1] and scaled to int16, then passed through uint16_t so put
    // writes the two's complement bytes low byte first.
    for (float v : m_raw) put(uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))), 2);
    return bool(out);
}

bool CaptureFile::update() {
    const std::vector<uint8_t> bytes = takeNewBytes();
    if (!bytes.empty()) feed(bytes);
    if (m_rate <= 0 || m_channels < 1) return false;
    // A listening sample is final once the filter has every input it needs.
    const int factor = m_rate / kListenRate;
    const size_t reach = size_t(16 * factor);
    const size_t ready = m_frames > reach ? (m_frames - reach) / factor : 0;
    const size_t done = m_stereo.mix.size();
    if (ready <= done) return false;
    // Only the range from done to ready is computed, so earlier samples are never redone; a mono
    // stream uses channel 0 for both sides.
    filterInto(m_raw.data(), m_frames, m_channels, 0, m_rate, done, ready, m_stereo.left);
    filterInto(m_raw.data(), m_frames, m_channels, m_channels > 1 ? 1 : 0, m_rate, done, ready, m_stereo.right);
    // The mix is the mean of the two sides for each new sample.
    for (size_t m = done; m < ready; ++m) m_stereo.mix.push_back(0.5f * (m_stereo.left[m] + m_stereo.right[m]));
    return true;
}

}  // namespace e2e
