// brindle: turns a recording into its scrambled ".brindle" form and back. Only the
// bytes of the data chunk change; the same run undoes itself.
#include "audio/wavefile.h"
#include "platform/command_line.h"
#include "platform/platform.h"

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

// main reads argv[1] and argv[2] as soon as readCommandLine returns without endWith, so the
// argument count here has to stay in step with those two reads.
constexpr plat::ProgramHelp kHelp{
    .buildName = "brindle",
    .usage = "<in> <out>",
    .about = "Scrambles the samples of a WAVE file into the .brindle form of Clatterbox's recordings,\n"
             "or a .brindle file back into a WAVE file: the same run undoes itself. Only the bytes of\n"
             "the data chunk change.\n",
    .details = "Examples:\n"
               "  {program} coin.wav coin.brindle\n"
               "  {program} coin.brindle coin.wav\n",
    .arguments = 2,
};

}  // namespace

int main(int argc, char** argv) {
    // When readCommandLine sets endWith, the program stops at once with that value as its exit
    // status.
    if (const plat::CommandLine line = plat::readCommandLine(argc, argv, kHelp); line.endWith) return *line.endWith;
    const std::string in = argv[1];
    const std::string out = argv[2];

    std::optional<std::string> contents = plat::readWholeFile(in);
    if (!contents) {
        std::fprintf(stderr, "brindle: %s: cannot be read\n", in.c_str());
        return 1;
    }
    // The span views the string's own storage, so scrambling through it changes *contents in
    // place, and *contents is what gets written.
    const std::span file(reinterpret_cast<uint8_t*>(contents->data()), contents->size());
    WaveHeader header;
    if (const WaveError error = parseWaveHeader(file, header); error != WaveError::None) {
        std::fprintf(stderr, "brindle: %s: %s\n", in.c_str(), waveErrorText(error));
        return 1;
    }
    // Only the range the header names is changed; every other byte of the input, header and other
    // chunks included, reaches out unchanged.
    scrambleBytes(file.subspan(header.dataOffset, header.dataLength));
    // Each failure prints one line naming the file on stderr and returns 1; the program returns 0
    // only after the write succeeds.
    if (!plat::writeFileAtomic(out, *contents)) {
        std::fprintf(stderr, "brindle: %s: cannot be written\n", out.c_str());
        return 1;
    }
    return 0;
}
