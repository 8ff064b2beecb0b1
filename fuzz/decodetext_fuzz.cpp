// The keyed number encoding of scores, as the client reads its pending score back from the
// settings store and the server reads a posted score: decoding any text, and encoding then
// decoding any text. The input gives the addend, repeat counts, a piece of the key, a
// piece of text and the text's tail; the key is its piece repeated and the text the
// piece repeated, then the tail, so that very long keys and texts are cheap to reach.
#include "fuzz/fuzz_support.h"
#include "scoreboard/scorecodec.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

std::string repeated(const std::string& piece, size_t times, size_t limit) {
    std::string text;
    for (size_t i = 0; i < times && text.size() + piece.size() <= limit; ++i) text += piece;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int64_t addend = input.ConsumeIntegralInRange<int64_t>(0, 999999999);
    const size_t keyRepeat = input.ConsumeIntegralInRange<size_t>(1, 1'000'000);
    const size_t textRepeat = input.ConsumeIntegralInRange<size_t>(1, 20000);
    const std::string key = repeated(input.ConsumeRandomLengthString(32), keyRepeat, 1'000'000);
    const std::string body = repeated(input.ConsumeRandomLengthString(64), textRepeat, 512 * 1024);
    const std::string tail = input.ConsumeRemainingBytesAsString();
    const std::string text = body + tail;

    size_t scans = 0;
    const std::string decoded = score::decodeText(text, key, addend, [&scans] { ++scans; });
    fuzz::check(decoded.size() <= text.size() / 2, "more characters than the text can encode");
    fuzz::check(scans <= 2 * text.size() + 2, "the decoder scanned past the text");
    score::readTotal(text);

    // Any text without a zero byte comes back from its encoding, while the key keeps its
    // numbers to the 15 digits a decoder reads.
    const bool shortNumbers = key.size() * (255 + static_cast<uint64_t>(addend)) < 100'000'000'000'000;
    if (shortNumbers && tail.size() <= 4096 && tail.find('\0') == std::string::npos)
        fuzz::check(score::decodeText(score::encodeText(tail, key, addend), key, addend) == tail,
                    "a text changed on its way through the encoding");
    return 0;
}
