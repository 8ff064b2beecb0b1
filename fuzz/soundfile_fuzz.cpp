// A player's own sound files as the game loads them, in any format: the first byte picks
// the file's ending and whether the sound is positioned, the rest is the file.
#include "audio/soundfile.h"
#include "fuzz/fuzz_support.h"

#include <array>
#include <cstdio>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    constexpr std::array<const char*, 5> kEndings = {".ogg", ".flac", ".opus", ".wav", ".aiff"};
    const char* ending = kEndings[(data[0] >> 1) % kEndings.size()];
    const bool positioned = (data[0] & 1) != 0;
    const std::span<const uint8_t> file(data + 1, size - 1);

    // The decoder on its own: what it gives is what the sound layer plays, within bounds.
    plat::WaveData wave;
    std::string why;
    const SoundChannels channels = positioned ? SoundChannels::Mono : SoundChannels::MonoOrStereo;
    const bool decoded = decodeSoundBytes(file, channels, wave, &why);
    fuzz::check(decoded == why.empty(), "the result and the reason disagree");
    if (decoded) {
        fuzz::check(playsAsStored(wave.format) && wave.format.bitsPerSample == 16, "decoded to a format not played");
        fuzz::check(!positioned || wave.format.channels == 1, "a positioned sound of more than one channel");
        fuzz::check(wave.length > 0 && wave.length == wave.bytes.size() && wave.length % wave.format.blockAlign == 0,
                    "samples and length disagree");
        fuzz::check(wave.length / 2 <= kMostRecordingSamples, "more samples than a recording may hold");
    }

    // The game's loading of the player's file: the decoded file plays; a file that cannot
    // be used leaves the game without a recording of that name, which ends it.
    const std::string sounds = plat::joinPath(fuzz::scratchFolder(), "sounds");
    std::filesystem::create_directories(sounds);
    for (const char* old : kEndings) std::remove(plat::joinPath(sounds, std::string("fuzzsound") + old).c_str());
    fuzz::writeInput(std::string("sounds/fuzzsound") + ending, data + 1, size - 1);
    auto run = fuzz::newGame();
    plat::SoundRef slot;
    try {
        run->game.loadSound("fuzzsound", slot, positioned);
        fuzz::check(slot != nullptr, "loaded without a buffer");
    } catch (const ProgramExit&) {
        fuzz::check(!decoded || std::string_view(ending) == ".wav", "a file that decodes was not played");
    }
    return 0;
}
