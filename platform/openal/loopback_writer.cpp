// The WAV file a machine without a sound device hears into: the loopback device's mix,
// rendered at the pace of the clock and written as 16-bit stereo, the latest part only.
#include "platform/openal/loopback_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace plat {
namespace {

constexpr size_t kPeriodFrames = 441;          // 10 ms at 44100 Hz
constexpr uint64_t kFrameBytes = 4;            // 16-bit stereo
constexpr uint64_t kHeaderBytes = 44;
// The RIFF size (36 + the data) must fit in 32 bits.
constexpr uint64_t kLargestData = (0xFFFFFFFFull - 36) / kFrameBytes * kFrameBytes;

void put16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void put32(uint8_t* at, uint32_t v) {
    put16(at, uint16_t(v));
    put16(at + 2, uint16_t(v >> 16));
}

// The header of a 16-bit stereo PCM file holding `dataBytes` of sound, written in one
// call, so that a reader never finds one size changed and the other not.
bool writeHeader(int fd, int rate, uint64_t dataBytes) {
    std::array<uint8_t, kHeaderBytes> header{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put32(&header[4], uint32_t(36 + dataBytes));
    put32(&header[16], 16);
    put16(&header[20], 1);
    put16(&header[22], 2);
    put32(&header[24], uint32_t(rate));
    put32(&header[28], uint32_t(rate) * kFrameBytes);
    put16(&header[32], kFrameBytes);
    put16(&header[34], 16);
    header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
    put32(&header[40], uint32_t(dataBytes));
    return ::pwrite(fd, header.data(), header.size(), 0) == ssize_t(header.size());
}

bool writeAll(int fd, const void* data, size_t bytes, uint64_t at) {
    const auto* from = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        const ssize_t n = ::pwrite(fd, from, bytes, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        from += n;
        at += uint64_t(n);
        bytes -= size_t(n);
    }
    return true;
}

}  // namespace

uint64_t LoopbackWriter::dataLimit(int rate, uint32_t maxSeconds) {
    const uint64_t asked = uint64_t(std::max(maxSeconds, 1u)) * uint64_t(std::max(rate, 1)) * kFrameBytes;
    return std::min(asked, kLargestData);
}

std::unique_ptr<LoopbackWriter> LoopbackWriter::start(const std::string& path, int rate, uint32_t maxSeconds,
                                                      Render render) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    if (!writeHeader(fd, rate, 0)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<LoopbackWriter>(new LoopbackWriter(fd, path, rate, maxSeconds, std::move(render)));
}

LoopbackWriter::LoopbackWriter(int fd, std::string path, int rate, uint32_t maxSeconds, Render render)
    : m_fd(fd), m_path(std::move(path)), m_rate(rate), m_limit(dataLimit(rate, maxSeconds)),
      m_render(std::move(render)) {
    m_thread = std::thread([this] { run(); });
}

LoopbackWriter::~LoopbackWriter() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    ::close(m_fd);
}

// Renders every period that is due by the clock, then sleeps a little; a late thread
// catches up, so the file keeps the timing of the game. The mix goes on even when the
// file cannot take it: sounds must end in time whether or not they are kept.
void LoopbackWriter::run() {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    std::vector<float> mix(kPeriodFrames * 2);
    std::vector<int16_t> pcm(kPeriodFrames * 2);
    uint64_t frames = 0;
    while (!m_stop) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        const auto due = uint64_t(elapsed * m_rate);
        const uint64_t before = m_written;
        while (frames + kPeriodFrames <= due && !m_stop) {
            {
                std::lock_guard<std::mutex> hold(m_renderLock);
                m_render(mix.data(), kPeriodFrames);
            }
            frames += kPeriodFrames;
            for (size_t i = 0; i < mix.size(); ++i)
                pcm[i] = int16_t(std::lround(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f));
            append(pcm.data(), pcm.size() * sizeof(int16_t));
        }
        // The header follows the sound at once, so the file plays whenever it is read.
        if (m_written != before && !m_failed && !writeHeader(m_fd, m_rate, m_written)) m_failed = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

void LoopbackWriter::append(const int16_t* pcm, size_t bytes) {
    if (m_failed) return;
    if (m_written + bytes > m_limit && !keepLatestHalf()) {
        m_failed = true;
        return;
    }
    if (!writeAll(m_fd, pcm, bytes, kHeaderBytes + m_written)) {
        // A full disk: the file keeps the sound it had, and its header says so.
        [[maybe_unused]] const int cut = ::ftruncate(m_fd, off_t(kHeaderBytes + m_written));
        std::fprintf(stderr, "%s: the sound file %s is full; it keeps the sound written so far\n",
                     program_invocation_short_name, m_path.c_str());
        m_failed = true;
        return;
    }
    m_written += bytes;
}

// The latest half of the sound goes into a new file, which then takes the old one's
// place in one step: a reader finds the old file or the new one, each whole.
bool LoopbackWriter::keepLatestHalf() {
    const uint64_t keep = std::min(m_written, m_limit / 2 / kFrameBytes * kFrameBytes);
    const std::string part = m_path + ".part";
    const int fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool copied = writeHeader(fd, m_rate, keep);
    std::vector<uint8_t> chunk(1 << 16);
    for (uint64_t done = 0; copied && done < keep;) {
        const size_t want = size_t(std::min<uint64_t>(chunk.size(), keep - done));
        const ssize_t n = ::pread(m_fd, chunk.data(), want, off_t(kHeaderBytes + m_written - keep + done));
        copied = n > 0 && writeAll(fd, chunk.data(), size_t(n), kHeaderBytes + done);
        done += n > 0 ? uint64_t(n) : 0;
    }
    if (!copied || std::rename(part.c_str(), m_path.c_str()) != 0) {
        ::close(fd);
        ::unlink(part.c_str());
        return false;
    }
    ::close(m_fd);
    m_fd = fd;
    m_written = keep;
    return true;
}

}  // namespace plat
