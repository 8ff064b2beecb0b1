// Base64 as the client reads the statistics upload file before sending it in pieces:
// decoding any text, the round trip of any bytes, and the upload of a file holding the
// input.
#include "fuzz/fuzz_support.h"
#include "scoreboard/base64.h"
#include "scoreboard/brindleScore.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<uint8_t> decoded = decode64(text);
    fuzz::check(decoded.size() <= size / 4 * 3, "more bytes than the text holds");
    fuzz::check(decode64(encode64({data, size})) == std::vector<uint8_t>(data, data + size),
                "bytes changed on their way through Base64");

    auto fake = fuzz::newFake();
    size_t pieces = 0;
    fake->setHttpHandler([&pieces](const std::string&) {
        ++pieces;
        return fuzz::okReply("OK");
    });
    brindleScore client(*fake);
    client.init();
    client.storeScore("", 12345, 2, 7, "", false);
    fuzz::writeInput("brindleclatterboxstats", text);
    const int32_t result = client.sendStats(plat::joinPath(fuzz::scratchFolder(), "brindleclatterboxstats"));
    fuzz::check(result == brindleScore::kDone || result == brindleScore::kSendError, "unexpected result");
    // Every piece is acknowledged, so a refusal (a report too long to send) comes before
    // the first piece leaves, and a sent report goes in one piece at least.
    fuzz::check(result == brindleScore::kDone ? pieces >= 1 && pieces <= brindleScore::kMaxStatsPieces : pieces == 0,
                "the pieces sent do not match the result");
    return 0;
}
