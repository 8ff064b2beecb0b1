// Every request the score server answers, through its service and its web pages on a fresh
// database for each input. The input is a text of requests separated by blank lines: the
// first line of a request names it ("update", "view", "stats", or "page" and a path, e.g.
// "page /player"), every other line is a query key and value, "key=value", with %XX for any
// byte. Two lines help the fuzzer past the checks:
// "+game" adds the game's name and identifier, "+score=N" the encoded score N and its
// verification under the request's transaction number and difficulty.
#include "fuzz/fuzz_support.h"
#include "scoreboard/scorecodec.h"
#include "server/scoreservice.h"
#include "server/sqlitestore.h"
#include "server/web_pages.h"
#include "support/post_builder.h"
#include "support/url_query.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

std::string valueOf(const QueryParams& query, const std::string& key) {
    const auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
}

// Every request comes from one client address.
const std::string kPeer = "192.0.2.7";

struct Request {
    std::string kind;
    QueryParams query;
};

Request readRequest(std::string_view block, const score::ScoreConfig& config) {
    Request request;
    bool addGame = false;
    std::optional<std::string> score;
    size_t at = 0;
    bool first = true;
    while (at <= block.size()) {
        size_t end = block.find('\n', at);
        if (end == std::string_view::npos) end = block.size();
        const std::string_view line = block.substr(at, end - at);
        at = end + 1;
        if (first) {
            request.kind = std::string(line);
            first = false;
        } else if (line == "+game") {
            addGame = true;
        } else if (line.starts_with("+score=")) {
            score = std::string(line.substr(7));
        } else {
            const size_t equals = line.find('=');
            if (equals == std::string_view::npos) continue;
            request.query.emplace(scoretest::percentDecode(line.substr(0, equals)),
                                  scoretest::percentDecode(line.substr(equals + 1)));
        }
    }
    if (addGame) {
        request.query.emplace("GameName", std::string(score::kGameName));
        request.query.emplace("GameID", config.gameID);
    }
    if (score) {
        const scoretest::EncodedScore encoded =
            scoretest::encodeScore(*score + valueOf(request.query, "GameDifficulty"), score::leadingNumber(*score),
                                   valueOf(request.query, "TransID"), config);
        request.query.emplace("UserScore", encoded.userScore);
        request.query.emplace("UserNameVerify", encoded.userNameVerify);
    }
    return request;
}

// The tags the pages are made of: a player's text that made a tag of its own is found here.
bool onlyOwnTags(std::string_view html) {
    static const std::vector<std::string_view> kTags = {
        "!DOCTYPE", "html", "head", "meta", "title", "link", "body", "a", "header", "nav", "ul", "li", "form",
        "label", "input", "button", "main", "h1", "h2", "p", "section", "table", "caption", "thead", "tbody",
        "tr", "th", "td", "time", "span", "bdi", "dl", "dt", "dd", "pre", "footer"};
    for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        std::string_view tag = html.substr(at + 1);
        if (tag.starts_with('/')) tag.remove_prefix(1);
        tag = tag.substr(0, tag.find_first_of(" >"));
        if (std::find(kTags.begin(), kTags.end(), tag) == kTags.end()) return false;
    }
    return true;
}

void removeDatabase(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string path = plat::joinPath(fuzz::scratchFolder(), "scores.db");
    removeDatabase(path);
    const score::ScoreConfig config;
    {
        SqliteScoreStore store(path);
        ScoreService service(store, config);
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find("\n\n", at);
            if (end == std::string_view::npos) end = text.size();
            const Request request = readRequest(text.substr(at, end - at), config);
            at = end + 2;

            ServiceReply reply;
            if (request.kind == "update") {
                reply = service.update(request.query, kPeer);
            } else if (request.kind == "view") {
                reply = service.view(request.query, kPeer);
                if (reply.status == 200) {
                    // The list says how many entries it holds, and the client finds them all.
                    fuzz::check(reply.body.starts_with("count="), "a list without its count");
                    const int32_t count = score::leadingNumber(std::string_view(reply.body).substr(6));
                    fuzz::check(score::parseTopList(reply.body, ScoreService::kMaxInTop).size() ==
                                    static_cast<size_t>(count),
                                "the client reads another number of entries");
                }
            } else if (request.kind == "stats") {
                reply = service.stats(request.query, kPeer);
            } else if (request.kind.starts_with("page ")) {
                reply = renderPage(parsePageRequest(request.kind.substr(5), request.query), store, config.gameID, 5);
                if (reply.contentType.starts_with("text/html")) {
                    fuzz::check(onlyOwnTags(reply.body), "a tag that is not the page's own");
                    fuzz::check(reply.body.find("<h1>") == reply.body.rfind("<h1>"), "more than one h1");
                } else if (reply.contentType.starts_with("application/json")) {
                    fuzz::check(reply.body.find_first_of("<>") == std::string::npos, "markup in JSON");
                }
            } else {
                continue;
            }
            fuzz::check(reply.status == 200 || reply.status == 400 || reply.status == 404, "unexpected status");
        }
    }
    removeDatabase(path);
    return 0;
}
