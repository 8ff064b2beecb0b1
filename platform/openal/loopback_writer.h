// Plays OpenAL Soft's mix into a WAV file in real time, for a machine without a sound
// device: a thread of its own renders the loopback device period by period. The file
// keeps only the latest part of the mix, up to a set length, and is a whole WAV file
// whenever it is read.
#pragma once

#include "platform/openal/placed_file.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace plat {

class LoopbackWriter {
public:
    // Fills `frames` interleaved stereo float frames with the next part of the mix.
    using Render = std::function<void(float* stereo, size_t frames)>;

    // Starts writing 16-bit stereo at `rate` to `path`, keeping at most the latest
    // `maxSeconds` of the mix (and never more than a WAV file's sizes can count); null
    // when the file cannot be made.
    static std::unique_ptr<LoopbackWriter> start(const std::string& path, int rate, uint32_t maxSeconds,
                                                 Render render);
    ~LoopbackWriter();   // stops, and leaves a finished file
    LoopbackWriter(const LoopbackWriter&) = delete;
    LoopbackWriter& operator=(const LoopbackWriter&) = delete;

    const std::string& path() const { return m_path; }
    // Held while a period is mixed; whoever changes the device holds it meanwhile.
    std::mutex& renderLock() { return m_renderLock; }

    // The most data the file holds, in bytes, for a rate and length asked for.
    static uint64_t dataLimit(int rate, uint32_t maxSeconds);

private:
    LoopbackWriter(std::unique_ptr<PlacedFile> file, std::string path, int rate, uint32_t maxSeconds, Render render);
    void run();
    void append(const int16_t* pcm, size_t bytes);
    bool keepLatestHalf();   // the file starts again with the latest half of its sound

    std::unique_ptr<PlacedFile> m_file;   // null once it was lost in a failed swap
    std::string m_path;
    int m_rate;
    uint64_t m_limit;           // bytes of sound the file may hold
    uint64_t m_written = 0;     // bytes of sound in the file now
    bool m_failed = false;      // a write failed (a full disk): the mix goes on unwritten
    Render m_render;
    std::mutex m_renderLock;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace plat
