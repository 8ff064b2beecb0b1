// The player's own voice: texts said through speech-dispatcher in the voice, rate and
// language the player set for it. One connection, owned by a thread of its own, so the
// game never waits on the daemon: a daemon that stops answering holds back nothing but
// that thread. Texts go to the daemon one at a time; the next leaves when the daemon
// reports the last one said or cut off (its end and cancel events). Each text's end is
// also told to whoever waits for it (the waiting yield), as a recording's end is.
#include "platform/real.h"
#include "platform/system/voice_queue.h"

#include <libspeechd.h>

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace plat {
namespace {

// While a text is spoken the connection is looked at this often, so that a daemon that
// went away ends the text instead of leaving it "playing".
constexpr auto kAliveCheck = std::chrono::milliseconds(500);

// The queue, and the ends and cancels the daemon reported that no text matched yet.
struct VoiceState final : VoiceQueue {
    std::set<int> finishedIds;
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
    state->changed.notify_all();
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
        state->changed.notify_all();
    }
    while (connection && !state->quit && !state->lost) {
        const bool woken = state->changed.wait_for(lock, kAliveCheck, [&] {
            return state->quit || state->cutSpeaking || (state->speaking == 0 && !state->waiting.empty()) ||
                   (state->speaking != 0 && state->finishedIds.count(static_cast<int>(state->speakingId)) != 0);
        });
        if (state->quit) break;
        if (state->speaking != 0 && state->finishedIds.erase(static_cast<int>(state->speakingId)) != 0)
            state->endSpeakingLocked();
        bool alive = true;
        if (state->speaking != 0 && state->cutSpeaking) {
            lock.unlock();
            alive = spd_cancel(connection) == 0;
            lock.lock();
            state->speaking = 0;
            state->cutSpeaking = false;
        } else if (std::optional<VoiceQueue::Utterance> next = state->takeNextLocked()) {
            lock.unlock();
            const int messageId = spd_say(connection, SPD_MESSAGE, next->text.c_str());
            lock.lock();
            alive = messageId >= 0;
            if (state->speaking == next->ticket) state->speakingId = messageId;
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
}

}  // namespace

std::unique_ptr<Voice> openSystemVoice(int waitMs, std::function<void()> textEnded) {
    auto state = std::make_shared<VoiceState>();
    state->textEnded = std::move(textEnded);
    return startVoice(state, waitMs, [state] { serve(state); });
}

}  // namespace plat
