// Messages said through speech-dispatcher, in the voice and at the rate the player set for
// their screen reader. Used only when the daemon already runs: it is never started from
// here, and a daemon that does not answer is given up after a short wait.
#include "platform/real.h"

#include <libspeechd.h>

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

namespace plat {
namespace {

// Connects, queues the text and disconnects; the daemon goes on speaking it after we left.
bool sayThroughDaemon(const std::string& text) {
    // A daemon that goes away mid-write must not end the program with SIGPIPE.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    char* error = nullptr;
    SPDConnectionAddress* address = spd_get_default_address(&error);
    std::free(error);
    if (!address) return false;
    error = nullptr;
    SPDConnection* connection =
        spd_open2("clatterbox", "message", nullptr, SPD_MODE_SINGLE, address, 0 /* no autospawn */, &error);
    SPDConnectionAddress__free(address);
    std::free(error);
    if (!connection) return false;
    const bool queued = spd_say(connection, SPD_MESSAGE, text.c_str()) >= 0;
    spd_close(connection);
    return queued;
}

}  // namespace

bool speakMessage(std::string_view text, int waitMs) {
    // The talk runs on a thread of its own, so that a daemon that accepts the connection
    // but never answers holds back nothing but that thread.
    auto task = std::make_shared<std::packaged_task<bool()>>(
        [words = std::string(text)] { return sayThroughDaemon(words); });
    std::future<bool> queued = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (queued.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready) return false;
    return queued.get();
}

}  // namespace plat
