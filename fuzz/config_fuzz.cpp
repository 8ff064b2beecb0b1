// "config.dat", the player profile, as the game parses it, and the name, e-mail and
// country it gives travelling in the query of a posted score.
#include "fuzz/fuzz_support.h"
#include "game/files.h"
#include "scoreboard/brindleScore.h"
#include "scoreboard/scorecodec.h"
#include "support/url_query.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const gamefiles::Profile profile =
        gamefiles::parseProfileText(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::check(profile.name.size() + profile.email.size() + profile.country.size() <= size,
                "the profile holds more than the file");

    auto fake = fuzz::newFake();
    brindleScore score(*fake);
    score.init();
    score.userName(profile.name);
    score.useremail(profile.email);
    score.usercountry(profile.country);

    std::string posted;
    fake->setHttpHandler([&posted](const std::string& url) {
        posted = url;
        return fuzz::okReply("OK");
    });
    score.storeScore("", 12345, 2, 7, "", false);
    fuzz::check(score.sendScore(0) == brindleScore::kDone, "the score was not sent");

    // Whatever the profile holds, the query carries exactly the post's keys, each once: a
    // value left unencoded would split into keys of its own or hide one.
    const scoretest::ParsedUrl post = scoretest::parseUrl(posted);
    fuzz::check(post.path == "update_blah.php", "the score went to another page");
    for (const char* key : {"GameName", "UserName", "UserEmail", "UserCountry", "GameID", "TransID", "UserScore",
                            "UserNameVerify", "GameDifficulty", "GameLevel"})
        fuzz::check(post.query.count(key) == 1, std::string("the query does not hold ") + key + " once");
    fuzz::check(post.query.size() == 10, "the query holds a key of the profile's making");
    // The country travels as the profile gives it (only the name and e-mail are filtered),
    // cut to what the server keeps, never inside a character.
    fuzz::check(post.get("UserCountry") == score::cutAtCharacter(score.usercountry(), score::kMaxCountryBytes),
                "the country changed on its way");
    fuzz::check(post.get("UserName").size() <= score::kMaxNameBytes &&
                    post.get("UserEmail").size() <= score::kMaxEmailBytes,
                "a value longer than the server keeps was sent");
    return 0;
}
