// The keyed number encoding of scores, as the client reads its pending score back from the
// settings store and the server reads a posted score: decoding any text, and encoding then
// decoding any text. The input gives the addend, the key, a repeat count and the text;
// the repeat count makes long texts cheap to reach.
#include "fuzz/fuzz_support.h"
#include "scoreboard/scorecodec.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int64_t addend = input.ConsumeIntegralInRange<int64_t>(0, 999999999);
    const size_t repeat = input.ConsumeIntegralInRange<size_t>(1, 20000);
    const std::string key = input.ConsumeRandomLengthString(32);
    const std::string body = input.ConsumeRemainingBytesAsString();
    std::string text;
    for (size_t i = 0; i < repeat && text.size() + body.size() <= 256 * 1024; ++i) text += body;

    size_t scans = 0;
    const std::string decoded = score::decodeText(text, key, addend, [&scans] { ++scans; });
    fuzz::check(decoded.size() <= text.size() / 2, "more characters than the text can encode");
    fuzz::check(scans <= 2 * text.size() + 2, "the decoder scanned past the text");
    score::readTotal(text);

    // Any text without a zero byte comes back from its encoding.
    if (body.size() <= 4096 && body.find('\0') == std::string::npos)
        fuzz::check(score::decodeText(score::encodeText(body, key, addend), key, addend) == body,
                    "a text changed on its way through the encoding");
    return 0;
}
