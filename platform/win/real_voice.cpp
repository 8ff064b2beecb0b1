// The player's own voice on Windows: texts said through SAPI 5 in the voice and at the
// rate the player chose in the system's speech settings. The voice belongs to a thread of
// its own, so the game never waits on the synthesizer: texts go to it one at a time, the
// next when SAPI reports the last one's stream ended; each end is also told to whoever
// waits for it (the waiting yield), as a recording's end is.
#include "platform/real.h"
#include "platform/system/voice_queue.h"
#include "platform/win/wide.h"

#include <windows.h>
#include <initguid.h>
#include <sapi.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace plat {
namespace {

// The queue, and the event that wakes the voice's thread beside SAPI's own.
struct VoiceState final : VoiceQueue {
    HANDLE wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ~VoiceState() override {
        if (wake) ::CloseHandle(wake);
    }
    void wakeLocked() override {
        VoiceQueue::wakeLocked();
        if (wake) ::SetEvent(wake);
    }
};

// Frees what an event may carry, as SAPI's own helper does.
void clearEvent(SPEVENT& event) {
    switch (event.elParamType) {
    case SPET_LPARAM_IS_POINTER:
    case SPET_LPARAM_IS_STRING: ::CoTaskMemFree(reinterpret_cast<void*>(event.lParam)); break;
    case SPET_LPARAM_IS_TOKEN:
    case SPET_LPARAM_IS_OBJECT: reinterpret_cast<IUnknown*>(event.lParam)->Release(); break;
    default: break;
    }
    event.lParam = 0;
}

// The streams SAPI reports ended since the last look.
std::vector<ULONG> endedStreams(ISpVoice* voice) {
    std::vector<ULONG> ended;
    SPEVENT event{};
    ULONG fetched = 0;
    while (voice->GetEvents(1, &event, &fetched) == S_OK && fetched == 1) {
        if (event.eEventId == SPEI_END_INPUT_STREAM) ended.push_back(event.ulStreamNum);
        clearEvent(event);
    }
    return ended;
}

// A SAPI voice that can speak: one exists, takes a purge (which Wine's stand-in refuses),
// and reports the end of each text through an event the thread can wait on. Null otherwise.
ISpVoice* openSapiVoice(HANDLE& ended) {
    ISpVoice* voice = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice, reinterpret_cast<void**>(&voice))))
        return nullptr;
    ISpObjectToken* token = nullptr;
    const ULONGLONG interest = SPFEI(SPEI_END_INPUT_STREAM);
    const bool speaks = SUCCEEDED(voice->GetVoice(&token)) && token &&
                        SUCCEEDED(voice->Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr)) &&
                        SUCCEEDED(voice->SetInterest(interest, interest)) &&
                        SUCCEEDED(voice->SetNotifyWin32Event());
    if (token) token->Release();
    ended = speaks ? voice->GetNotifyEventHandle() : nullptr;
    if (!speaks || !ended) {
        voice->Release();
        return nullptr;
    }
    return voice;
}

// The voice's thread: hands the texts over one at a time and cuts them when asked.
void serve(const std::shared_ptr<VoiceState>& state) {
    const bool com = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    HANDLE streamEnded = nullptr;
    ISpVoice* voice = com && state->wake ? openSapiVoice(streamEnded) : nullptr;
    std::unique_lock lock(state->mutex);
    if (!voice) {
        state->loseLocked();
    } else {
        state->connected = true;
        state->changed.notify_all();
    }
    while (voice && !state->quit && !state->lost) {
        lock.unlock();
        const HANDLE handles[] = {state->wake, streamEnded};
        ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        const std::vector<ULONG> ended = endedStreams(voice);
        lock.lock();
        if (state->quit) break;
        if (state->speaking != 0 && state->speakingId > 0 &&
            std::find(ended.begin(), ended.end(), static_cast<ULONG>(state->speakingId)) != ended.end())
            state->endSpeakingLocked();
        bool alive = true;
        if (state->speaking != 0 && state->cutSpeaking) {
            lock.unlock();
            alive = SUCCEEDED(voice->Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr));
            lock.lock();
            state->speaking = 0;
            state->cutSpeaking = false;
        }
        if (!alive) {
            state->loseLocked();
        } else if (std::optional<VoiceQueue::Utterance> next = state->takeNextLocked()) {
            lock.unlock();
            ULONG stream = 0;
            alive = SUCCEEDED(voice->Speak(win::toWide(next->text).c_str(), SPF_ASYNC | SPF_IS_NOT_XML, &stream)) &&
                    stream != 0;
            lock.lock();
            if (state->speaking == next->ticket) state->speakingId = stream;
            if (!alive) state->loseLocked();
            // Another text waits: come round again without waiting.
            else if (!state->waiting.empty()) state->wakeLocked();
        }
    }
    lock.unlock();
    if (voice) {
        // What the game said stops with the game.
        voice->Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr);
        voice->Release();
    }
    if (com) ::CoUninitialize();
}

}  // namespace

std::unique_ptr<Voice> openSystemVoice(int waitMs, std::function<void()> textEnded) {
    auto state = std::make_shared<VoiceState>();
    state->textEnded = std::move(textEnded);
    return startVoice(state, waitMs, [state] { serve(state); });
}

}  // namespace plat
