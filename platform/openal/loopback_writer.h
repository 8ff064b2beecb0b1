// Plays OpenAL Soft's mix into a WAV file in real time, for a machine without a sound
// device: a thread of its own renders the loopback device period by period.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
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

    // Starts writing 16-bit stereo at `rate` to `path`; null when the file cannot be made.
    static std::unique_ptr<LoopbackWriter> start(const std::string& path, int rate, Render render);
    ~LoopbackWriter();   // stops, and leaves a finished file
    LoopbackWriter(const LoopbackWriter&) = delete;
    LoopbackWriter& operator=(const LoopbackWriter&) = delete;

    const std::string& path() const { return m_path; }
    // Held while a period is mixed; whoever changes the device holds it meanwhile.
    std::mutex& renderLock() { return m_renderLock; }

private:
    LoopbackWriter(std::FILE* file, std::string path, int rate, Render render);
    void run();
    void writeSizes();   // the header's sizes, so that the file plays even if the program is killed

    std::FILE* m_file;
    std::string m_path;
    int m_rate;
    Render m_render;
    uint64_t m_frames = 0;
    std::mutex m_renderLock;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace plat
