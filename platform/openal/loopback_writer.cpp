// The WAV file a machine without a sound device hears into: the loopback device's mix,
// rendered at the pace of the clock and written as 16-bit stereo.
#include "platform/openal/loopback_writer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace plat {
namespace {

constexpr size_t kPeriodFrames = 441;          // 10 ms at 44100 Hz
constexpr uint64_t kSizesEveryFrames = 44100;  // the header follows the file once a second

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

}  // namespace

std::unique_ptr<LoopbackWriter> LoopbackWriter::start(const std::string& path, int rate, Render render) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return nullptr;
    // The header of a 16-bit stereo PCM file; its sizes are filled in as the file grows.
    std::vector<uint8_t> header;
    for (char c : std::string("RIFF")) header.push_back(uint8_t(c));
    put32(header, 36);
    for (char c : std::string("WAVEfmt ")) header.push_back(uint8_t(c));
    put32(header, 16);
    put16(header, 1);
    put16(header, 2);
    put32(header, uint32_t(rate));
    put32(header, uint32_t(rate) * 4);
    put16(header, 4);
    put16(header, 16);
    for (char c : std::string("data")) header.push_back(uint8_t(c));
    put32(header, 0);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<LoopbackWriter>(new LoopbackWriter(file, path, rate, std::move(render)));
}

LoopbackWriter::LoopbackWriter(std::FILE* file, std::string path, int rate, Render render)
    : m_file(file), m_path(std::move(path)), m_rate(rate), m_render(std::move(render)) {
    m_thread = std::thread([this] { run(); });
}

LoopbackWriter::~LoopbackWriter() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    writeSizes();
    std::fclose(m_file);
}

// Renders every period that is due by the clock, then sleeps a little; a late thread
// catches up, so the file keeps the timing of the game.
void LoopbackWriter::run() {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    std::vector<float> mix(kPeriodFrames * 2);
    std::vector<int16_t> pcm(kPeriodFrames * 2);
    uint64_t sinceSizes = 0;
    while (!m_stop) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        const auto due = uint64_t(elapsed * m_rate);
        while (m_frames + kPeriodFrames <= due && !m_stop) {
            {
                std::lock_guard<std::mutex> hold(m_renderLock);
                m_render(mix.data(), kPeriodFrames);
            }
            for (size_t i = 0; i < mix.size(); ++i)
                pcm[i] = int16_t(std::lround(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f));
            std::fwrite(pcm.data(), sizeof(int16_t), pcm.size(), m_file);
            m_frames += kPeriodFrames;
            sinceSizes += kPeriodFrames;
        }
        if (sinceSizes >= kSizesEveryFrames) {
            writeSizes();
            sinceSizes = 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

void LoopbackWriter::writeSizes() {
    const uint64_t data = std::min<uint64_t>(m_frames * 4, 0xFFFFFFFFull - 36);
    std::vector<uint8_t> riff, dataSize;
    put32(riff, uint32_t(data + 36));
    put32(dataSize, uint32_t(data));
    std::fflush(m_file);
    const long end = std::ftell(m_file);
    std::fseek(m_file, 4, SEEK_SET);
    std::fwrite(riff.data(), 1, 4, m_file);
    std::fseek(m_file, 40, SEEK_SET);
    std::fwrite(dataSize.data(), 1, 4, m_file);
    std::fseek(m_file, end, SEEK_SET);
    std::fflush(m_file);
}

}  // namespace plat
