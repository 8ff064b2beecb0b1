// "config.dat", the player profile, as the game reads it, and the name, e-mail and
// country it gives travelling in the query of a posted score.
#include "fuzz/fuzz_support.h"
#include "scoreboard/brindleScore.h"

#include <string_view>

namespace {

// A query as it leaves the client: every value percent-encoded, so nothing but the
// unreserved characters, "%", and the separators of the address and the query.
bool isEncodedUrl(std::string_view url) {
    for (const char c : url) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           std::string_view("-._~%/:?&=").find(c) != std::string_view::npos;
        if (!plain) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeInput("config.dat", data, size);
    auto run = fuzz::newGame();
    frmMain& game = run->game;
    game.checkProfile();
    game.readProfile();
    fuzz::check(game.objScore != nullptr, "no scoreboard client after the profile check");

    std::string posted;
    run->fake.setHttpHandler([&posted](const std::string& url) {
        posted = url;
        return fuzz::okReply("OK");
    });
    game.objScore->storeScore("", 12345, 2, 7, "", false);
    fuzz::check(game.objScore->sendScore(0) == brindleScore::kDone, "the score was not sent");
    fuzz::check(isEncodedUrl(posted), "a profile value left the client unencoded");
    return 0;
}
