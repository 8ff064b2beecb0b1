// What every system's own voice shares: the texts the game played, handed one at a time to
// the synthesizer by a thread of the voice's own, so the game never waits on it. The system's
// part is that thread (serve), which takes the next text, says it, and tells its end.
#pragma once

#include "platform/platform.h"
#include "platform/spoken_buffer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace plat {

struct VoiceQueue : TextSpeaker {
    using Clock = std::chrono::steady_clock;

    // A text handed to the synthesizer that it did not take within this belongs to one that
    // stopped answering: the voice is given up rather than left to hold a prompt for ever.
    static constexpr auto kTakeLimit = std::chrono::milliseconds(2000);

    struct Utterance {
        uint64_t ticket = 0;
        std::string text;
    };

    std::mutex mutex;
    std::condition_variable changed;   // anything below changed; both sides wait on it
    std::deque<Utterance> waiting;     // played, not yet handed to the synthesizer
    uint64_t speaking = 0;             // the ticket the synthesizer holds, 0 for none
    int64_t speakingId = -1;           // the synthesizer's number for it; -1 until it took it
    Clock::time_point handedAt;        // when it was handed over
    bool cutSpeaking = false;          // stop() asked to cut it off
    bool connected = false;
    bool lost = false;
    bool quit = false;
    bool threadDone = false;
    uint64_t nextTicket = 1;
    std::function<void()> textEnded;   // set before the thread starts; called on its thread

    // Under the lock: wakes the voice's thread (and whoever waits on `changed`).
    virtual void wakeLocked() { changed.notify_all(); }

    // Under the lock: the voice is of no more use; whatever it was saying has ended.
    void loseLocked();
    // Under the lock: the text being said ended by itself (told) or was cut off (not told).
    void endSpeakingLocked();
    // Under the lock: the next text to hand over, now the one being said; none when none waits.
    std::optional<Utterance> takeNextLocked();

    uint64_t say(const std::string& text, const std::string& name) override;
    void cut(uint64_t ticket) override;
    bool isSaying(uint64_t ticket) override;
};

// Starts serve on a thread of its own, which sets the queue's `connected` (or loses the
// voice) once it knows, and returns when the voice is lost or told to quit. The voice when
// it connected within waitMs, else null (the thread is told to quit and ends by itself).
std::unique_ptr<Voice> startVoice(std::shared_ptr<VoiceQueue> queue, int waitMs, std::function<void()> serve);

}  // namespace plat
