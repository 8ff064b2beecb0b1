// Sound files as the game loads them: the first byte picks the plain ".wav" form or the
// scrambled ".brindle" form, the rest is the file.
#include "audio/wavefile.h"
#include "fuzz/fuzz_support.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool plain = (data[0] & 1) == 0;
    const std::string name = "fuzzsound";
    const std::string fileName = name + (plain ? ".wav" : ".brindle");
    std::remove(plat::joinPath(fuzz::scratchFolder(), name + ".wav").c_str());
    std::remove(plat::joinPath(fuzz::scratchFolder(), name + ".brindle").c_str());
    fuzz::writeInput(fileName, data + 1, size - 1);

    // The reader on its own: what it accepts must agree with the header it found.
    plat::WaveData wave;
    WaveError why = WaveError::None;
    const bool read = readWaveFile(fuzz::scratchFolder(), fileName, plain, wave, &why);
    WaveHeader header;
    const WaveError parsed = parseWaveHeader({data + 1, size - 1}, header);
    fuzz::check(read == (why == WaveError::None), "the result and the reason disagree");
    fuzz::check(why == parsed, "the file and the bytes in memory read differently");
    if (read) {
        fuzz::check(wave.length > 0 && wave.bytes.size() == wave.length, "samples and length disagree");
        fuzz::check(header.dataOffset + header.dataLength <= size - 1, "samples past the end of the file");
        // The samples are the file's data chunk; scrambling undoes itself, so scrambling
        // the samples of a ".brindle" file again gives back the bytes it holds.
        std::vector<uint8_t> samples = wave.bytes;
        if (!plain) scrambleBytes(samples);
        const uint8_t* const chunk = data + 1 + header.dataOffset;
        fuzz::check(samples == std::vector<uint8_t>(chunk, chunk + header.dataLength),
                    "the samples are not the file's data chunk");
    }

    // The game's loading of a recording: a file it cannot use ends the program.
    auto run = fuzz::newGame();
    plat::SoundRef slot;
    try {
        run->game.loadSound(name, slot, (data[0] & 2) != 0);
        fuzz::check(read && slot != nullptr, "a recording loaded from a file the reader refused");
    } catch (const ProgramExit&) {
        fuzz::check(run->fake.messages().size() == 1, "ended without one message");
    }
    return 0;
}
