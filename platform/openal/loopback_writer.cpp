// The WAV file a machine without a sound device hears into: the loopback device's mix,
// rendered at the pace of the clock and written as 16-bit stereo, the latest part only.
#include "platform/openal/loopback_writer.h"
#include "platform/real.h"

#include <algorithm>
#include <array>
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
bool writeHeader(PlacedFile& file, int rate, uint64_t dataBytes) {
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
    return file.writeAt(0, header.data(), header.size());
}

}  // namespace

uint64_t LoopbackWriter::dataLimit(int rate, uint32_t maxSeconds) {
    const uint64_t asked = uint64_t(std::max(maxSeconds, 1u)) * uint64_t(std::max(rate, 1)) * kFrameBytes;
    return std::min(asked, kLargestData);
}

std::unique_ptr<LoopbackWriter> LoopbackWriter::start(const std::string& path, int rate, uint32_t maxSeconds,
                                                      Render render) {
    std::unique_ptr<PlacedFile> file = PlacedFile::open(path, true);
    if (!file || !writeHeader(*file, rate, 0)) return nullptr;
    return std::unique_ptr<LoopbackWriter>(
        new LoopbackWriter(std::move(file), path, rate, maxSeconds, std::move(render)));
}

LoopbackWriter::LoopbackWriter(std::unique_ptr<PlacedFile> file, std::string path, int rate, uint32_t maxSeconds,
                               Render render)
    : m_file(std::move(file)), m_path(std::move(path)), m_rate(rate), m_limit(dataLimit(rate, maxSeconds)),
      m_render(std::move(render)) {
    m_thread = std::thread([this] { run(); });
}

LoopbackWriter::~LoopbackWriter() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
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
        if (m_written != before && !m_failed && !writeHeader(*m_file, m_rate, m_written)) m_failed = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

void LoopbackWriter::append(const int16_t* pcm, size_t bytes) {
    if (m_failed) return;
    if (m_written + bytes > m_limit && !keepLatestHalf()) {
        m_failed = true;
        return;
    }
    if (!m_file->writeAt(kHeaderBytes + m_written, pcm, bytes)) {
        // A full disk: the file keeps the sound it had, and its header says so.
        m_file->cut(kHeaderBytes + m_written);
        std::fprintf(stderr, "%s: the sound file %s is full; it keeps the sound written so far\n", programName(),
                     m_path.c_str());
        m_failed = true;
        return;
    }
    m_written += bytes;
}

// The latest half of the sound goes into a new file, which then takes the old one's
// place in one step: a reader finds the old file or the new one, each whole. Both are
// closed for the swap, as Windows will not put a file in the place of an open one.
bool LoopbackWriter::keepLatestHalf() {
    const uint64_t keep = std::min(m_written, m_limit / 2 / kFrameBytes * kFrameBytes);
    const std::string part = m_path + ".part";
    std::unique_ptr<PlacedFile> file = PlacedFile::open(part, true);
    if (!file) return false;
    bool copied = writeHeader(*file, m_rate, keep);
    std::vector<uint8_t> chunk(1 << 16);
    for (uint64_t done = 0; copied && done < keep;) {
        const size_t want = size_t(std::min<uint64_t>(chunk.size(), keep - done));
        const int64_t n = m_file->readAt(kHeaderBytes + m_written - keep + done, chunk.data(), want);
        copied = n > 0 && file->writeAt(kHeaderBytes + done, chunk.data(), size_t(n));
        done += n > 0 ? uint64_t(n) : 0;
    }
    file.reset();
    if (!copied) {
        PlacedFile::remove(part);
        return false;
    }
    m_file.reset();
    const bool swapped = PlacedFile::replace(part, m_path);
    if (!swapped) PlacedFile::remove(part);
    // On with the new file, or the old one as it was; when neither opens the sound goes unwritten.
    m_file = PlacedFile::open(m_path, false);
    if (!m_file) return false;
    if (swapped) m_written = keep;
    return swapped;
}

}  // namespace plat
