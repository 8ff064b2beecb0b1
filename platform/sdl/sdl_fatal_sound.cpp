// The fatal sound: a wave file played through SDL's audio output, synchronously, for
// when the sound device itself cannot start.
#include "platform/real.h"

#include <SDL.h>

namespace plat {

void playWaveFileSync(const std::string& path) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec spec{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(path.c_str(), &spec, &samples, &length)) {
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
        if (device != 0) {
            SDL_QueueAudio(device, samples, length);
            SDL_PauseAudioDevice(device, 0);
            const Uint32 frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
            const Uint64 durationMs = frameBytes && spec.freq ? Uint64(length) / frameBytes * 1000 / spec.freq : 0;
            // Bounded, so that an output that stops consuming never holds the program.
            const Uint64 deadline = SDL_GetTicks64() + durationMs + 2000;
            while (SDL_GetQueuedAudioSize(device) > 0 && SDL_GetTicks64() < deadline) SDL_Delay(10);
            SDL_Delay(100);   // the last period still in the output
            SDL_CloseAudioDevice(device);
        }
        SDL_FreeWAV(samples);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace plat
