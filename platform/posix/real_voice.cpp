// The player's own voice: texts said through speech-dispatcher in the voice, rate and
// language the player set for it. One connection, owned by a thread of its own, so the
// game never waits on the daemon: a daemon that stops answering holds back nothing but
// that thread. Texts go to the daemon one at a time; the next leaves when the daemon
// reports the last one said or cut off (its end and cancel events). Each text's end is
// also told to whoever waits for it (the waiting yield), as a recording's end is.
#include "platform/real.h"
#include "platform/spoken_buffer.h"

#include <libspeechd.h>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// A text the daemon was handed but did not take within this is a daemon that stopped
// answering: the voice is given up rather than left to hold a prompt for ever.
constexpr auto kTakeLimit = std::chrono::milliseconds(2000);
// While a text is spoken the connection is looked at this often, so that a daemon that
// went away ends the text instead of leaving it "playing".
constexpr auto kAliveCheck = std::chrono::milliseconds(500);

// What the game thread and the connection's thread share.
struct VoiceState final : TextSpeaker {
    std::mutex mutex;
    std::condition_variable wake;
    struct Utterance {
        uint64_t ticket = 0;
        std::string text;
    };
    std::deque<Utterance> waiting;   // played, not yet handed to the daemon
    uint64_t speaking = 0;           // the ticket the daemon holds, 0 for none
    int speakingId = -1;             // its message id; -1 while the daemon has not taken it
    Clock::time_point handedAt;      // when it was handed over
    bool cutSpeaking = false;        // stop() asked to cut it off
    std::set<int> finishedIds;       // end or cancel reported, not yet matched
    bool connected = false;
    bool lost = false;
    bool quit = false;
    bool threadDone = false;
    uint64_t nextTicket = 1;
    std::function<void()> textEnded;   // set before the thread starts; called on its thread

    // Under the lock: the voice is of no more use; whatever it was saying has ended.
    void loseLocked() {
        const bool ended = speaking != 0 || !waiting.empty();
        lost = true;
        waiting.clear();
        speaking = 0;
        wake.notify_all();
        if (ended && textEnded) textEnded();
    }

    uint64_t say(const std::string& text, const std::string&) override {
        std::lock_guard lock(mutex);
        if (lost) return 0;
        const uint64_t ticket = nextTicket++;
        waiting.push_back({ticket, text});
        wake.notify_all();
        return ticket;
    }

    void cut(uint64_t ticket) override {
        std::lock_guard lock(mutex);
        std::erase_if(waiting, [ticket](const Utterance& u) { return u.ticket == ticket; });
        if (speaking == ticket) {
            cutSpeaking = true;
            wake.notify_all();
        }
    }

    bool isSaying(uint64_t ticket) override {
        std::lock_guard lock(mutex);
        if (lost) return false;
        if (speaking == ticket && speakingId < 0 && Clock::now() - handedAt > kTakeLimit) {
            loseLocked();
            return false;
        }
        if (speaking == ticket) return !cutSpeaking;
        for (const Utterance& u : waiting)
            if (u.ticket == ticket) return true;
        return false;
    }
};

// libspeechd's callbacks carry no context: each connection's state is found by its client id.
std::mutex g_registryMutex;
std::map<size_t, std::weak_ptr<VoiceState>> g_registry;

void onFinished(size_t messageId, size_t clientId, SPDNotificationType) {
    std::shared_ptr<VoiceState> state;
    {
        std::lock_guard lock(g_registryMutex);
        const auto found = g_registry.find(clientId);
        if (found != g_registry.end()) state = found->second.lock();
    }
    if (!state) return;
    std::lock_guard lock(state->mutex);
    state->finishedIds.insert(static_cast<int>(messageId));
    state->wake.notify_all();
}

SPDConnection* openConnection() {
    char* error = nullptr;
    SPDConnectionAddress* address = spd_get_default_address(&error);
    std::free(error);
    if (!address) return nullptr;
    error = nullptr;
    SPDConnection* connection =
        spd_open2("clatterbox", "voice", nullptr, SPD_MODE_THREADED, address, 0 /* no autospawn */, &error);
    SPDConnectionAddress__free(address);
    std::free(error);
    if (!connection) return nullptr;
    connection->callback_end = onFinished;
    connection->callback_cancel = onFinished;
    if (spd_set_notification_on(connection, SPD_END) != 0 || spd_set_notification_on(connection, SPD_CANCEL) != 0) {
        spd_close(connection);
        return nullptr;
    }
    return connection;
}

// The connection's thread: hands the texts over one at a time and cuts them when asked.
void serve(const std::shared_ptr<VoiceState>& state) {
    // A daemon that goes away mid-write must not end the program with SIGPIPE.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    SPDConnection* connection = openConnection();
    const int clientId = connection ? spd_get_client_id(connection) : -1;
    if (connection && clientId >= 0) {
        std::lock_guard lock(g_registryMutex);
        g_registry[static_cast<size_t>(clientId)] = state;
    }
    std::unique_lock lock(state->mutex);
    if (!connection || clientId < 0) {
        state->loseLocked();
    } else {
        state->connected = true;
        state->wake.notify_all();
    }
    while (connection && !state->quit && !state->lost) {
        const bool woken = state->wake.wait_for(lock, kAliveCheck, [&] {
            return state->quit || state->cutSpeaking || (state->speaking == 0 && !state->waiting.empty()) ||
                   (state->speaking != 0 && state->finishedIds.count(state->speakingId) != 0);
        });
        if (state->quit) break;
        if (state->speaking != 0 && state->finishedIds.erase(state->speakingId) != 0) {
            const bool cut = state->cutSpeaking;
            state->speaking = 0;
            state->cutSpeaking = false;
            // Told after the text reads as over: whoever wakes for it finds it ended.
            if (!cut && state->textEnded) state->textEnded();
        }
        bool alive = true;
        if (state->speaking != 0 && state->cutSpeaking) {
            lock.unlock();
            alive = spd_cancel(connection) == 0;
            lock.lock();
            state->speaking = 0;
            state->cutSpeaking = false;
        } else if (state->speaking == 0 && !state->waiting.empty()) {
            VoiceState::Utterance next = std::move(state->waiting.front());
            state->waiting.pop_front();
            state->speaking = next.ticket;
            state->speakingId = -1;
            state->handedAt = Clock::now();
            lock.unlock();
            const int messageId = spd_say(connection, SPD_MESSAGE, next.text.c_str());
            lock.lock();
            alive = messageId >= 0;
            if (state->speaking == next.ticket) state->speakingId = messageId;
            // Reports of earlier texts can no longer match anything.
            std::erase_if(state->finishedIds, [messageId](int id) { return id < messageId; });
        } else if (!woken && state->speaking != 0) {
            lock.unlock();
            char* module = spd_get_output_module(connection);
            alive = module != nullptr;
            std::free(module);
            lock.lock();
        }
        if (!alive) state->loseLocked();
    }
    lock.unlock();
    if (connection) {
        {
            std::lock_guard registryLock(g_registryMutex);
            g_registry.erase(static_cast<size_t>(clientId));
        }
        // What the game said stops with the game.
        spd_cancel(connection);
        spd_close(connection);
    }
    lock.lock();
    state->threadDone = true;
    state->wake.notify_all();
}

class SpeechDispatcherVoice final : public Voice {
public:
    explicit SpeechDispatcherVoice(std::shared_ptr<VoiceState> state) : m_state(std::move(state)) {}

    // The thread is waited for a little; one stuck in a daemon that stopped answering is
    // left behind, holding only the shared state.
    ~SpeechDispatcherVoice() override {
        std::unique_lock lock(m_state->mutex);
        m_state->quit = true;
        m_state->wake.notify_all();
        m_state->wake.wait_for(lock, std::chrono::milliseconds(500), [&] { return m_state->threadDone; });
    }

    SoundRef createSpokenBuffer(std::string_view text, std::string_view name) override {
        return std::make_shared<SpokenBuffer>(m_state, text, name);
    }

    bool isConnected() override {
        std::lock_guard lock(m_state->mutex);
        return m_state->connected && !m_state->lost;
    }

private:
    std::shared_ptr<VoiceState> m_state;
};

}  // namespace

std::unique_ptr<Voice> openSystemVoice(int waitMs, std::function<void()> textEnded) {
    auto state = std::make_shared<VoiceState>();
    state->textEnded = std::move(textEnded);
    std::thread([state] { serve(state); }).detach();
    std::unique_lock lock(state->mutex);
    state->wake.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return state->connected || state->lost; });
    if (!state->connected || state->lost) {
        state->quit = true;
        state->wake.notify_all();
        return nullptr;
    }
    return std::make_unique<SpeechDispatcherVoice>(std::move(state));
}

}  // namespace plat
