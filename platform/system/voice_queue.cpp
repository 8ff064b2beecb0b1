// The own voice's queue of texts, and the voice the game holds, on every system.
#include "platform/system/voice_queue.h"

#include <thread>

namespace plat {

void VoiceQueue::loseLocked() {
    // Read before the queue is emptied, so textEnded is called only when a text was waiting or
    // being said.
    const bool ended = speaking != 0 || !waiting.empty();
    lost = true;
    waiting.clear();
    speaking = 0;
    wakeLocked();
    if (ended && textEnded) textEnded();
}

void VoiceQueue::endSpeakingLocked() {
    // Read before it is reset: a text that was cut off is not reported as ended, and the next text
    // starts uncut.
    const bool cut = cutSpeaking;
    speaking = 0;
    cutSpeaking = false;
    // Told after the text reads as over: whoever wakes for it finds it ended.
    if (!cut && textEnded) textEnded();
}

std::optional<VoiceQueue::Utterance> VoiceQueue::takeNextLocked() {
    if (speaking != 0 || waiting.empty()) return std::nullopt;
    Utterance next = std::move(waiting.front());
    waiting.pop_front();
    // A -1 id with a fresh handedAt starts the kTakeLimit clock that isSaying checks.
    speaking = next.ticket;
    speakingId = -1;
    handedAt = Clock::now();
    return next;
}

uint64_t VoiceQueue::say(const std::string& text, const std::string&) {
    std::lock_guard lock(mutex);
    // Ticket 0 is returned when lost; handed-out tickets start at 1, so 0 never names a queued
    // text.
    if (lost) return 0;
    const uint64_t ticket = nextTicket++;
    waiting.push_back({ticket, text});
    wakeLocked();
    return ticket;
}

void VoiceQueue::cut(uint64_t ticket) {
    std::lock_guard lock(mutex);
    // A waiting text just leaves the queue; the one being said is only flagged, and the voice's
    // thread, woken, ends it. An unknown ticket changes nothing.
    std::erase_if(waiting, [ticket](const Utterance& u) { return u.ticket == ticket; });
    if (speaking == ticket) {
        cutSpeaking = true;
        wakeLocked();
    }
}

bool VoiceQueue::isSaying(uint64_t ticket) {
    std::lock_guard lock(mutex);
    if (lost) return false;
    // The synthesizer has not taken the text within kTakeLimit (2000 ms), so the voice is given up
    // and the caller sees the text as over.
    if (speaking == ticket && speakingId < 0 && Clock::now() - handedAt > kTakeLimit) {
        loseLocked();
        return false;
    }
    // A cut text reads as over at once, before the synthesizer stops.
    if (speaking == ticket) return !cutSpeaking;
    for (const Utterance& u : waiting)
        if (u.ticket == ticket) return true;
    return false;
}

namespace {

class QueuedVoice final : public Voice {
public:
    explicit QueuedVoice(std::shared_ptr<VoiceQueue> queue) : m_queue(std::move(queue)) {}

    // The thread is waited for a little; one stuck in a synthesizer that stopped answering
    // is left behind, holding only the shared queue.
    ~QueuedVoice() override {
        std::unique_lock lock(m_queue->mutex);
        m_queue->quit = true;
        m_queue->wakeLocked();
        // Waits up to 500 ms for serve to return.
        m_queue->changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return m_queue->threadDone; });
    }

    SoundRef createSpokenBuffer(std::string_view text, std::string_view name) override {
        return std::make_shared<SpokenBuffer>(m_queue, text, name);
    }

    bool isConnected() override {
        std::lock_guard lock(m_queue->mutex);
        return m_queue->connected && !m_queue->lost;
    }

private:
    std::shared_ptr<VoiceQueue> m_queue;
};

}  // namespace

std::unique_ptr<Voice> startVoice(std::shared_ptr<VoiceQueue> queue, int waitMs, std::function<void()> serve) {
    // The thread holds its own copy of the shared queue, so the queue outlives this function and
    // the voice.
    std::thread([queue, serve = std::move(serve)] {
        serve();
        std::lock_guard lock(queue->mutex);
        queue->threadDone = true;
        queue->changed.notify_all();
    }).detach();
    std::unique_lock lock(queue->mutex);
    // Returns early once the thread reports connected or lost; otherwise after waitMs.
    queue->changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return queue->connected || queue->lost; });
    if (!queue->connected || queue->lost) {
        queue->quit = true;
        queue->wakeLocked();
        return nullptr;
    }
    return std::make_unique<QueuedVoice>(std::move(queue));
}

}  // namespace plat
