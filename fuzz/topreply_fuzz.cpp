// The score server's top-list reply as the client reads it: the list and the position of
// a transaction in it, and the game's client asking for a top list and a position. The
// last bytes of the input give the list length asked for, the difficulty and a
// transaction number; the rest is the reply.
#include "fuzz/fuzz_support.h"
#include "scoreboard/brindleScore.h"
#include "scoreboard/scorecodec.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int16_t inTop = input.ConsumeIntegral<int16_t>();
    const int16_t difficulty = input.ConsumeIntegralInRange<int16_t>(1, 3);
    const std::string transID = std::to_string(input.ConsumeIntegral<uint32_t>());
    const std::string reply = input.ConsumeRemainingBytesAsString();

    const size_t wanted = inTop < 1 ? 0 : static_cast<size_t>(inTop);
    const std::vector<score::RemoteEntry> entries = score::parseTopList(reply, wanted);
    fuzz::check(entries.size() <= wanted, "more entries than asked for");
    score::findPosition(reply, transID);
    // A list the server would send of what was read reads back the same.
    const std::vector<score::RemoteEntry> again = score::parseTopList(score::formatTopList(entries), wanted);
    fuzz::check(again.size() == entries.size(), "the list changed length on its way back");
    for (size_t i = 0; i < entries.size(); ++i)
        fuzz::check(again[i].score == entries[i].score && again[i].level == entries[i].level,
                    "an entry changed on its way back");

    auto fake = fuzz::newFake();
    fake->setHttpHandler([&reply](const std::string&) { return fuzz::okReply(reply); });
    brindleScore client(*fake);
    client.init();
    fuzz::check(client.obtainRemoteData(inTop, difficulty) == (reply.empty() ? -1 : 0), "wrong result code");
    const int32_t returned = client.numReturned();
    fuzz::check(returned >= 0 && static_cast<size_t>(returned) <= std::min(wanted, brindleScore::kMaxEntries),
                "more entries than the client holds");
    for (int32_t which = -1; which <= returned + 1; ++which) {
        const int32_t score = client.obtainScore(which);
        const std::string name = client.obtainName(which);
        const int32_t level = client.obtainLevel(which);
        if (which < 1 || which > returned)
            fuzz::check(score == 0 && name.empty() && level == 0, "a value past the entries");
        else
            fuzz::check(score == entries[which - 1].score && name == entries[which - 1].name &&
                            level == entries[which - 1].level,
                        "the client read another list");
    }
    client.checkScore(inTop);
    return 0;
}
