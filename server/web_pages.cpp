// The scoreboard's web pages: what a path asks for, the HTML and JSON made from the store,
// the stylesheet, and the cache in front of them.
#include "server/web_pages.h"

#include "server/web_text.h"

#include <array>
#include <cstdio>

namespace {

using web::htmlText;
using web::jsonString;

// One row of the difficulty table: `code` is the number a stored score carries in
// `row.difficultyCode` and what `request.difficultyCode` holds. The slug and title are what pages
// and JSON show for that code.
struct Difficulty {
    int code;
    const char* slug;   // in paths and JSON
    const char* title;  // as the game says it
};
// The order here sets the order of the front page's sections, its JSON keys and the navigation
// links. `frontPage` names the three entries by index, so the count of entries matters there.
constexpr std::array<Difficulty, 3> kDifficulties = {{{9, "easy", "Easy"}, {8, "normal", "Normal"}, {7, "crazy", "Crazy"}}};

// Compares exactly, capitals included: "/scores/Easy" finds nothing. The pointer is into a
// constant table, so it stays valid for the whole run. Nullptr means the path names no difficulty,
// which `parsePageRequest` turns into NotFound.
const Difficulty* difficultyBySlug(std::string_view slug) {
    for (const Difficulty& difficulty : kDifficulties)
        if (slug == difficulty.slug) return &difficulty;
    return nullptr;
}

// Returns nullptr for a code outside the table. Some callers dereference the result and others
// fall back to an empty slug or title.
const Difficulty* difficultyByCode(int code) {
    for (const Difficulty& difficulty : kDifficulties)
        if (code == difficulty.code) return &difficulty;
    return nullptr;
}

constexpr int kLeaders = 10;        // scores of each difficulty on the front page
constexpr int kPerPage = 25;        // scores on each page of a difficulty
// With `kPerPage` at 25 this allows places 1 to 10,000. A higher page is answered as NotFound, and
// `difficultyPage` offers no next link from the last page.
constexpr int kMaxPage = 400;       // pages of a difficulty that can be asked for (10,000 places)
constexpr int kPlayerScores = 100;  // scores on a player's page

// The stylesheet: sizes in rem and em, so the reader's own font size decides; colours with a
// contrast of at least 7:1, light or dark as the reader's system prefers, plainer still when
// more contrast is asked for; nothing moves when less motion is asked for.
constexpr const char* kStylesheet = R"(:root { color-scheme: light dark; }
html { font-size: 100%; }
body { font-family: system-ui, sans-serif; line-height: 1.5; margin: 0 auto; max-width: 62rem;
  padding: 0 1rem 2rem; color: #161616; background: #ffffff; }
a { color: #0b4fa6; text-underline-offset: 0.15em; }
a:visited { color: #5b2a86; }
:focus-visible { outline: 0.2rem solid #8a3b00; outline-offset: 0.15rem; }
.skip { position: absolute; left: -100rem; }
.skip:focus { position: static; display: inline-block; margin: 0.5rem 0; }
header ul, nav ul { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 0.25rem 1.25rem; }
form { margin: 0.75rem 0; }
input, button { font: inherit; padding: 0.2rem 0.4rem; }
input { border: 0.1rem solid #595959; }
table { border-collapse: collapse; width: 100%; margin: 0.5rem 0 1rem; }
caption { text-align: left; font-weight: bold; padding: 0.25rem 0; }
th, td { text-align: left; padding: 0.3rem 0.6rem 0.3rem 0; border-bottom: 0.0625rem solid #595959; vertical-align: top; }
.number { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td time { white-space: nowrap; }
dt { font-weight: bold; }
dd { margin: 0 0 0.5rem 1.5rem; }
pre.report { white-space: pre-wrap; overflow-wrap: anywhere; font-size: 1rem; border: 0.0625rem solid #595959;
  padding: 0.75rem; }
.vh { position: absolute; width: 1px; height: 1px; margin: -1px; padding: 0; overflow: hidden;
  clip: rect(0 0 0 0); clip-path: inset(50%); white-space: nowrap; border: 0; }
@media (prefers-color-scheme: dark) {
  body { color: #ececec; background: #121212; }
  a { color: #9cc3ff; }
  a:visited { color: #d7b3ff; }
  :focus-visible { outline-color: #ffb86b; }
  input { border-color: #a0a0a0; }
  th, td, pre.report { border-color: #a0a0a0; }
}
@media (prefers-contrast: more) {
  body { color: #000000; background: #ffffff; }
  a, a:visited { color: #00008a; text-decoration-thickness: 0.15em; }
  th, td, input, pre.report { border-color: #000000; }
}
@media (prefers-contrast: more) and (prefers-color-scheme: dark) {
  body { color: #ffffff; background: #000000; }
  a, a:visited { color: #ffff70; }
  th, td, input, pre.report { border-color: #ffffff; }
}
@media (prefers-reduced-motion: no-preference) { html { scroll-behavior: smooth; } }
@media (prefers-reduced-motion: reduce) { * { animation: none !important; transition: none !important; } }
)";

// --- what a request asks ---

bool hasRepeatedKey(const QueryParams& query) {
    // Walks the distinct keys only: `upper_bound` jumps past every entry with the current key, so
    // each key's count is taken once. For "?page=1&page=2" the first key counts 2 and the answer
    // is true.
    for (auto it = query.begin(); it != query.end(); it = query.upper_bound(it->first))
        if (query.count(it->first) > 1) return true;
    return false;
}

// Keeps the `.json` flag so that the error is answered in the format the path asked for.
PageRequest badRequest(bool json, std::string why) {
    PageRequest request;
    request.kind = PageRequest::Kind::BadRequest;
    request.json = json;
    request.why = std::move(why);
    return request;
}

}  // namespace

// Every field is written, including those the kind does not use. Those fields keep their defaults,
// so two requests for the same answer give the same key. The name comes last, so its text cannot
// run into another field. Example: Normal's second HTML page is kind 1, code 8 and page 2, giving
// "1h8/2//".
std::string PageRequest::cacheKey() const {
    return std::to_string(static_cast<int>(kind)) + (json ? "j" : "h") + std::to_string(difficultyCode) + "/" +
           std::to_string(page) + "/" + transID + "/" + name;
}

// Non-matching paths fall out with the default kind NotFound. Malformed query values give
// BadRequest, but a page number out of range gives NotFound.
PageRequest parsePageRequest(const std::string& path, const QueryParams& query) {
    PageRequest request;
    std::string_view rest = path;
    // `rest` loses the ".json" suffix while `path` keeps it. So "/style.css" is matched on the
    // full path, and "/style.css.json" becomes NotFound.
    request.json = rest.ends_with(".json");
    if (request.json) rest.remove_suffix(5);
    // The comma expression sets the kind and then returns the request. The stylesheet is checked
    // before the query, so a query on it is ignored.
    if (path == "/style.css") return request.kind = PageRequest::Kind::Style, request;
    // A repeated key is refused rather than one of its values being picked. For example,
    // "?name=a&name=b" gets 400.
    if (hasRepeatedKey(query)) return badRequest(request.json, "A key is repeated");

    // Besides "/", the front page's JSON answers at both "/scores.json" and "/.json". Plain
    // "/scores" is NotFound.
    if (rest == "/" || (request.json && rest == "/scores")) return request.kind = PageRequest::Kind::Front, request;
    if (rest == "/player") {
        const auto name = query.find("name");
        // A missing name leaves it empty, which `playerPage` answers with the "Find a player" page
        // without asking the store.
        if (name != query.end()) request.name = name->second;
        // The length is counted in bytes of the decoded name.
        if (request.name.size() > ScoreService::kMaxName) return badRequest(request.json, "The name is too long");
        return request.kind = PageRequest::Kind::Player, request;
    }
    if (!rest.starts_with("/scores/")) return request;
    // Drops the eight characters of "/scores/", leaving e.g. "normal/81234567" or "normal".
    rest.remove_prefix(8);
    const size_t slash = rest.find('/');
    // With no slash, `substr(0, npos)` takes the whole rest as the slug.
    const Difficulty* difficulty = difficultyBySlug(rest.substr(0, slash));
    if (!difficulty) return request;
    request.difficultyCode = difficulty->code;
    if (slash != std::string_view::npos) {
        // Everything after the first slash is the transaction ID, so "/scores/normal/1/2" gives
        // "1/2", which `isDigits` then judges.
        request.transID = std::string(rest.substr(slash + 1));
        if (!score::isDigits(request.transID, 15)) return request;
        return request.kind = PageRequest::Kind::Score, request;
    }
    // Only the list of a difficulty reads `page`. Without it the page stays 1.
    if (const auto page = query.find("page"); page != query.end()) {
        // For example, "page=abc" is a bad request (400).
        if (!score::isDigits(page->second, 4)) return badRequest(request.json, "The page is not a number");
        request.page = std::stoi(page->second);
        // "page=0" or "page=401" passed the digit check but is out of range, so the request stays
        // NotFound (404).
        if (request.page < 1 || request.page > kMaxPage) return request;
    }
    return request.kind = PageRequest::Kind::Difficulty, request;
}

namespace {

// --- pieces of HTML ---

std::string nameText(const std::string& name) {
    // Cleans the name first, then treats an empty or all-space result as no name.
    // `find_first_not_of` gives npos for both.
    const std::string clean = web::cleanText(name);
    return clean.find_first_not_of(' ') == std::string::npos ? "(no name)" : clean;
}

// A player's name as HTML: isolated, so that a name written right to left, or one holding a
// direction mark, cannot turn the text around it.
std::string nameHtml(const std::string& name) {
    // Cleaning comes before escaping, so the escaped text is exactly what is shown.
    return "<bdi>" + htmlText(nameText(name)) + "</bdi>";
}

std::string playerPath(const std::string& name) {
    // Encodes the stored name, not the cleaned one, so the link finds the player's scores under
    // the name as it was stored.
    return "/player?name=" + score::urlEncode(name);
}

std::string scorePath(const ScoreRow& row) {
    const Difficulty* difficulty = difficultyByCode(row.difficultyCode);
    // A code outside the table leaves the slug empty, giving "/scores//" followed by the ID,
    // rather than failing.
    return std::string("/scores/") + (difficulty ? difficulty->slug : "") + "/" + row.transID;
}

std::string dayHtml(int64_t postedAt) {
    // The `datetime` attribute carries the ISO day for machines, and the element's text carries
    // the day as readers see it.
    return "<time datetime=\"" + web::isoDay(postedAt) + "\">" + web::dayText(postedAt) + "</time>";
}

std::string placesText(int first, int last) {
    return "places " + web::groupedNumber(first) + " to " + web::groupedNumber(last);
}

// The link to a score's report, whose text says whose game it was.
std::string reportCell(const ScoreRow& row, bool withName) {
    // Scores without a report get a plain cell, so no link leads to a page with an empty report.
    if (!row.hasReport) return "<td>None</td>";
    const Difficulty* difficulty = difficultyByCode(row.difficultyCode);
    // The visually hidden span gives the link a name that tells rows apart. On a difficulty table
    // it reads "Report on the game of Ann, …" followed by the points. On a player's page it gives
    // the points and " on Normal", since every row has the same player.
    return "<td><a href=\"" + scorePath(row) + "\">Report<span class=\"vh\"> on the game of " +
           (withName ? nameHtml(row.name) + ", " : std::string()) + web::pointsText(row.score) +
           (withName || !difficulty ? "" : std::string(" on ") + difficulty->title) + "</span></a></td>";
}

// A table of scores: each row headed by the player (or, on a player's own page, where every
// row is the same player's, by the score).
std::string scoreTable(const std::string& caption, const std::vector<ScoreRow>& rows, bool playersPage) {
    // The caption goes in unescaped, so callers must pass HTML. `playerPage` passes a caption
    // built with `nameHtml`.
    std::string html = "<table>\n<caption>" + caption + "</caption>\n<thead><tr>";
    // The player's page puts Difficulty first and drops the Player column. Each row is then headed
    // by its score instead of a name.
    if (playersPage) html += "<th scope=\"col\">Difficulty</th>";
    html += "<th scope=\"col\" class=\"number\">Place</th>";
    if (!playersPage) html += "<th scope=\"col\">Player</th>";
    html += "<th scope=\"col\" class=\"number\">Score</th><th scope=\"col\" class=\"number\">Level</th>"
            "<th scope=\"col\">Country</th><th scope=\"col\">Date</th><th scope=\"col\">Report</th></tr></thead>\n<tbody>\n";
    for (const ScoreRow& row : rows) {
        const Difficulty* difficulty = difficultyByCode(row.difficultyCode);
        html += "<tr>";
        // A code outside the table shows as an empty cell.
        if (playersPage) html += std::string("<td>") + (difficulty ? difficulty->title : "") + "</td>";
        html += "<td class=\"number\">" + web::groupedNumber(row.place) + "</td>";
        if (playersPage) {
            html += "<th scope=\"row\" class=\"number\">" + web::pointsText(row.score) + "</th>";
        } else {
            html += "<th scope=\"row\"><a href=\"" + playerPath(row.name) + "\">" + nameHtml(row.name) + "</a></th>";
            html += "<td class=\"number\">" + web::pointsText(row.score) + "</td>";
        }
        // Country is stored text, so it is escaped like names.
        html += "<td class=\"number\">" + web::groupedNumber(row.level) + "</td><td>" + htmlText(row.country) +
                "</td><td>" + dayHtml(row.postedAt) + "</td>" + reportCell(row, !playersPage) + "</tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

// An empty string in any field means the page lacks that part: `layout` leaves out the JSON links
// or the current-page mark.
struct Page {
    std::string title;    // of the window; the page's own heading is in `main`
    std::string here;     // the path of the navigation's link to this page, if it has one
    std::string main;     // what the main landmark holds, from its h1 on
    std::string json;     // the path of the same data as JSON, if any
    std::string search;   // the name in the search field
};

// `title` and `main` are inserted as given, so callers escape any stored text before. `playerPage`
// and `scorePage` do this with `htmlText(nameText(...))`.
std::string layout(const Page& page) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                       page.title + "</title>\n<link rel=\"stylesheet\" href=\"/style.css\">\n";
    // Offers the JSON form to clients that read alternate links, only when the page has one.
    if (!page.json.empty())
        html += "<link rel=\"alternate\" type=\"application/json\" href=\"" + page.json + "\">\n";
    html += "</head>\n<body>\n<a class=\"skip\" href=\"#scores\">Skip to the scores</a>\n<header>\n"
            "<nav aria-label=\"Scoreboard\">\n<ul>\n";
    // Marks the link whose path equals `page.here`. Pages after the first of a difficulty leave
    // `here` empty, so no link is marked there.
    const auto link = [&](const std::string& path, const std::string& text) {
        html += "<li><a href=\"" + path + "\"" + (path == page.here ? " aria-current=\"page\"" : "") + ">" + text +
                "</a></li>\n";
    };
    link("/", "Top scores");
    for (const Difficulty& difficulty : kDifficulties)
        link(std::string("/scores/") + difficulty.slug, std::string("All ") + difficulty.title + " scores");
    // The search field's value is escaped, since it echoes the name from the query. The `main`
    // element is the skip link's target, and its `tabindex` of -1 lets it take focus.
    html += "</ul>\n</nav>\n<form role=\"search\" action=\"/player\" method=\"get\">\n"
            "<label for=\"player-name\">Player's name</label>\n"
            "<input id=\"player-name\" name=\"name\" type=\"search\" maxlength=\"64\" required value=\"" +
            htmlText(page.search) +
            "\">\n<button type=\"submit\">Show their scores</button>\n</form>\n</header>\n"
            "<main id=\"scores\" tabindex=\"-1\">\n" + page.main + "</main>\n<footer>\n<p>";
    if (!page.json.empty()) html += "<a href=\"" + page.json + "\">These scores as JSON</a>. ";
    // Ends with the cache note, whichever page it is.
    return html + "Dates are in UTC. The scores shown are at most a few seconds old.</p>\n</footer>\n</body>\n</html>\n";
}

// --- JSON ---

std::string jsonRow(const ScoreRow& row, bool withDifficulty) {
    // A code outside the table writes an empty slug. `url` is always the score's JSON path, even
    // when `hasReport` is false. The date appears both as an ISO day and as the raw `postedAt`
    // number.
    const Difficulty* difficulty = difficultyByCode(row.difficultyCode);
    std::string json = "{";
    if (withDifficulty) json += "\"difficulty\":" + jsonString(difficulty ? difficulty->slug : "") + ",";
    json += "\"place\":" + std::to_string(row.place) + ",\"name\":" + jsonString(row.name) +
            ",\"score\":" + std::to_string(row.score) + ",\"level\":" + std::to_string(row.level) +
            ",\"country\":" + jsonString(row.country) + ",\"date\":\"" + web::isoDay(row.postedAt) +
            "\",\"postedAt\":" + std::to_string(row.postedAt) + ",\"transaction\":" + jsonString(row.transID) +
            ",\"url\":" + jsonString(scorePath(row) + ".json") + ",\"hasReport\":" + (row.hasReport ? "true" : "false");
    return json + "}";
}

std::string jsonRows(const std::vector<ScoreRow>& rows, bool withDifficulty) {
    std::string json = "[";
    // `json.size() > 1` is true once anything follows the "[", so a comma goes before every row
    // but the first.
    for (const ScoreRow& row : rows) json += (json.size() > 1 ? "," : "") + jsonRow(row, withDifficulty);
    return json + "]";
}

// --- the answers ---

std::string etagOf(const std::string& body) {
    // The hash is written as at least 16 hex digits between quotes. 24 bytes hold the 18
    // characters of a 64-bit `size_t` plus the terminator. An equal body gives an equal tag within
    // one run.
    std::array<char, 24> tag{};
    std::snprintf(tag.data(), tag.size(), "\"%016zx\"", std::hash<std::string>{}(body));
    return tag.data();
}

// A `cacheSeconds` of 0 or less tells clients to revalidate ("no-cache"). The ETag is taken from
// the final body.
ServiceReply reply(int status, const PageRequest& request, std::string body, int cacheSeconds) {
    ServiceReply answer;
    answer.status = status;
    answer.contentType = request.json ? "application/json" : "text/html; charset=utf-8";
    answer.body = std::move(body);
    answer.cacheControl = cacheSeconds > 0 ? "public, max-age=" + std::to_string(cacheSeconds) : "no-cache";
    answer.etag = etagOf(answer.body);
    return answer;
}

// Errors are sent with "no-store", overriding what `reply` set, so no client keeps an error page.
// The JSON form is just {"error": text}. `title` goes into the HTML unescaped, so it must be fixed
// text.
ServiceReply errorPage(int status, const PageRequest& request, const std::string& title, const std::string& text) {
    if (request.json) {
        ServiceReply answer = reply(status, request, "{\"error\":" + jsonString(text) + "}\n", 0);
        answer.cacheControl = "no-store";
        return answer;
    }
    Page page;
    page.title = title + " – Clatterbox online scores";
    page.main = "<h1>" + title + "</h1>\n<p>" + htmlText(text) + " <a href=\"/\">Go to the top scores</a>.</p>\n";
    ServiceReply answer = reply(status, request, layout(page), 0);
    answer.cacheControl = "no-store";
    return answer;
}

// One store query covers all three difficulties. Its rows are then sorted into `of` by code, and
// rows with any other code are dropped.
ServiceReply frontPage(const PageRequest& request, ScoreStore& store, const std::string& gameID, int cacheSeconds) {
    const auto rows = store.leaders(gameID, {kDifficulties[0].code, kDifficulties[1].code, kDifficulties[2].code},
                                    kLeaders);
    std::array<std::vector<ScoreRow>, 3> of;
    for (const ScoreRow& row : rows)
        for (size_t i = 0; i < kDifficulties.size(); ++i)
            if (row.difficultyCode == kDifficulties[i].code) of[i].push_back(row);
    if (request.json) {
        std::string json = "{";
        for (size_t i = 0; i < kDifficulties.size(); ++i)
            json += (i ? ",\"" : "\"") + std::string(kDifficulties[i].slug) + "\":" + jsonRows(of[i], false);
        return reply(200, request, json + "}\n", cacheSeconds);
    }
    Page page;
    page.title = "Clatterbox online scores";
    page.here = "/";
    page.json = "/scores.json";
    page.main = "<h1>Clatterbox online scores</h1>\n<p>The best scores posted from the game on each difficulty. "
                "Choose a player's name to see all their scores.</p>\n";
    for (size_t i = 0; i < kDifficulties.size(); ++i) {
        const Difficulty& difficulty = kDifficulties[i];
        const std::string id = std::string(difficulty.slug) + "-heading";
        page.main += "<section aria-labelledby=\"" + id + "\">\n<h2 id=\"" + id + "\">" + difficulty.title + "</h2>\n";
        if (of[i].empty()) {
            page.main += std::string("<p>No score has been posted on ") + difficulty.title + " yet.</p>\n";
        } else {
            // The caption counts what came back, e.g. 3 rows give "The 3 best scores on Normal"
            // and 1 row gives "The best score on Normal".
            const std::string caption = of[i].size() == 1 ? std::string("The best score on ") + difficulty.title
                                                          : "The " + std::to_string(of[i].size()) +
                                                                " best scores on " + difficulty.title;
            page.main += scoreTable(caption, of[i], false);
            page.main += std::string("<p><a href=\"/scores/") + difficulty.slug + "\">All " + difficulty.title +
                         " scores</a></p>\n";
        }
        page.main += "</section>\n";
    }
    return reply(200, request, layout(page), cacheSeconds);
}

ServiceReply difficultyPage(const PageRequest& request, ScoreStore& store, const std::string& gameID,
                            int cacheSeconds) {
    // Relies on the code being in the table, which `parsePageRequest` ensures before it sets kind
    // Difficulty.
    const Difficulty& difficulty = *difficultyByCode(request.difficultyCode);
    // For example, page 2 starts at offset 25, which is place 26.
    const int offset = (request.page - 1) * kPerPage;
    // One more than a page tells whether there is a next one.
    std::vector<ScoreRow> rows = store.scorePage(gameID, difficulty.code, offset, kPerPage + 1);
    // On page 400 an extra row is ignored, since page 401 would be NotFound.
    const bool more = static_cast<int>(rows.size()) > kPerPage && request.page < kMaxPage;
    // The extra row only told whether there is more, so it is not shown.
    if (static_cast<int>(rows.size()) > kPerPage) rows.pop_back();
    // Only a later page without scores is an error. An empty page 1 is shown with a "no score"
    // message.
    if (rows.empty() && request.page > 1) return errorPage(404, request, "Page not found", "There are no scores on this page.");
    const std::string path = std::string("/scores/") + difficulty.slug;
    // Page 1 has no query, so its links match the navigation's. For example, `pagePath(3, true)`
    // gives "/scores/normal.json?page=3".
    const auto pagePath = [&](int page, bool json) {
        return path + (json ? ".json" : "") + (page > 1 ? "?page=" + std::to_string(page) : "");
    };
    if (request.json) {
        // `previous` and `next` are null where the HTML page shows no such link.
        std::string json = "{\"difficulty\":\"" + std::string(difficulty.slug) + "\",\"page\":" +
                           std::to_string(request.page) + ",\"perPage\":" + std::to_string(kPerPage) +
                           ",\"scores\":" + jsonRows(rows, false) + ",\"previous\":" +
                           (request.page > 1 ? jsonString(pagePath(request.page - 1, true)) : "null") +
                           ",\"next\":" + (more ? jsonString(pagePath(request.page + 1, true)) : "null");
        return reply(200, request, json + "}\n", cacheSeconds);
    }
    Page page;
    const std::string heading =
        std::string(difficulty.title) + " scores" + (request.page > 1 ? ", page " + std::to_string(request.page) : "");
    page.title = heading + " – Clatterbox online scores";
    // Only page 1 matches a navigation link.
    page.here = request.page == 1 ? path : "";
    page.json = pagePath(request.page, true);
    page.main = "<h1>" + heading + "</h1>\n";
    if (rows.empty()) {
        page.main += std::string("<p>No score has been posted on ") + difficulty.title + " yet.</p>\n";
    } else {
        // For example, page 2 with 25 rows gets the caption "Normal, places 26 to 50".
        page.main += scoreTable(std::string(difficulty.title) + ", " +
                                    placesText(offset + 1, offset + static_cast<int>(rows.size())),
                                rows, false);
    }
    if (request.page > 1 || more) {
        page.main += std::string("<nav aria-label=\"Pages of ") + difficulty.title + " scores\">\n<ul>\n";
        // For example, page 2's previous link reads places 1 to 25.
        if (request.page > 1)
            page.main += "<li><a href=\"" + pagePath(request.page - 1, false) + "\">Previous page: " +
                         placesText(offset - kPerPage + 1, offset) + "</a></li>\n";
        // The label counts a full next page, e.g. 51 to 75 from page 2, even when fewer rows are
        // there.
        if (more)
            page.main += "<li><a href=\"" + pagePath(request.page + 1, false) + "\">Next page: " +
                         placesText(offset + kPerPage + 1, offset + 2 * kPerPage) + "</a></li>\n";
        page.main += "</ul>\n</nav>\n";
    }
    return reply(200, request, layout(page), cacheSeconds);
}

ServiceReply playerPage(const PageRequest& request, ScoreStore& store, const std::string& gameID, int cacheSeconds) {
    std::vector<ScoreRow> rows;
    // An empty name never reaches the store. Scores under codes outside the table are dropped, so
    // the page and its JSON match.
    if (!request.name.empty())
        for (ScoreRow& row : store.playerScores(gameID, request.name, kPlayerScores))
            if (difficultyByCode(row.difficultyCode)) rows.push_back(std::move(row));
    // The JSON answers even an empty name, as {"name":"","scores":[]}.
    if (request.json)
        return reply(200, request, "{\"name\":" + jsonString(request.name) + ",\"scores\":" + jsonRows(rows, true) + "}\n",
                     cacheSeconds);
    Page page;
    page.search = request.name;
    if (request.name.empty()) {
        page.title = "Find a player – Clatterbox online scores";
        page.main = "<h1>Find a player</h1>\n<p>Give a player's name in the search form at the top of the page.</p>\n";
        return reply(200, request, layout(page), cacheSeconds);
    }
    // The window title cannot hold markup, so the name is escaped without `bdi`.
    page.title = "Scores of " + htmlText(nameText(request.name)) + " – Clatterbox online scores";
    page.json = "/player.json?name=" + score::urlEncode(request.name);
    page.main = "<h1>Scores of " + nameHtml(request.name) + "</h1>\n";
    if (rows.empty())
        page.main += "<p>No score has been posted under the name " + nameHtml(request.name) +
                     ". Names are matched exactly, capitals included.</p>\n";
    else
        page.main += scoreTable("Every score of " + nameHtml(request.name) + ", best first", rows, true);
    return reply(200, request, layout(page), cacheSeconds);
}

// A score is found by its difficulty and transaction ID together. The same ID under another
// difficulty's path is not found.
ServiceReply scorePage(const PageRequest& request, ScoreStore& store, const std::string& gameID, int cacheSeconds) {
    const auto found = store.scoreReport(gameID, request.difficultyCode, request.transID);
    if (!found) return errorPage(404, request, "Score not found", "There is no score at this address.");
    const ScoreRow& row = found->row;
    const std::string report = web::reportLines(found->report);
    if (request.json) {
        std::string json = jsonRow(row, true);
        // Removes `jsonRow`'s closing brace so that the report can be added inside the same
        // object.
        json.pop_back();
        // A score sent without a report gives "report": null rather than an empty string.
        json += ",\"report\":" + (found->report.empty() ? std::string("null") : jsonString(report, "\n\t")) + "}\n";
        return reply(200, request, json, cacheSeconds);
    }
    // Takes the row's code, which the store answered for `request.difficultyCode`.
    const Difficulty& difficulty = *difficultyByCode(row.difficultyCode);
    Page page;
    page.title = htmlText(nameText(row.name)) + "'s game, " + web::pointsText(row.score) + " on " + difficulty.title +
                 " – Clatterbox online scores";
    page.json = scorePath(row) + ".json";
    page.main = "<h1>" + nameHtml(row.name) + "'s game: " + web::pointsText(row.score) + " on " + difficulty.title +
                "</h1>\n<dl>\n<dt>Player</dt><dd><a href=\"" + playerPath(row.name) + "\">Every score of " +
                nameHtml(row.name) + "</a></dd>\n<dt>Difficulty</dt><dd>" + difficulty.title +
                "</dd>\n<dt>Place</dt><dd>" + web::groupedNumber(row.place) + "</dd>\n<dt>Score</dt><dd>" +
                web::pointsText(row.score) + "</dd>\n<dt>Level reached</dt><dd>" + web::groupedNumber(row.level) +
                "</dd>\n<dt>Country</dt><dd>" + htmlText(row.country) + "</dd>\n<dt>Posted</dt><dd>" +
                dayHtml(row.postedAt) + "</dd>\n</dl>\n<h2>Statistics report</h2>\n";
    if (found->report.empty())
        page.main += "<p>No statistics report was sent with this score.</p>\n";
    else
        page.main += "<pre class=\"report\">" + htmlText(report, "\n\t") + "</pre>\n";
    return reply(200, request, layout(page), cacheSeconds);
}

}  // namespace

// Store errors are not caught here. They reach the caller, or `PageCache::get`, which cleans up
// and rethrows.
ServiceReply renderPage(const PageRequest& request, ScoreStore& store, const std::string& gameID, int cacheSeconds) {
    switch (request.kind) {
        case PageRequest::Kind::Front: return frontPage(request, store, gameID, cacheSeconds);
        case PageRequest::Kind::Difficulty: return difficultyPage(request, store, gameID, cacheSeconds);
        case PageRequest::Kind::Player: return playerPage(request, store, gameID, cacheSeconds);
        case PageRequest::Kind::Score: return scorePage(request, store, gameID, cacheSeconds);
        case PageRequest::Kind::Style: {
            // The stylesheet is kept for a day whatever `cacheSeconds` is, since it is fixed in
            // the program. Its ETag is the same in every answer.
            ServiceReply style(200, kStylesheet);
            style.contentType = "text/css; charset=utf-8";
            style.cacheControl = "public, max-age=86400";
            style.etag = etagOf(style.body);
            return style;
        }
        // Adds the full stop, so the `why` texts are written without one.
        case PageRequest::Kind::BadRequest: return errorPage(400, request, "Bad request", request.why + ".");
        // Falls through to the 404 after the switch, which also answers any kind not listed.
        case PageRequest::Kind::NotFound: break;
    }
    return errorPage(404, request, "Page not found", "There is no page at this address.");
}

// --- the cache ---

std::optional<ServiceReply> PageCache::fresh(const std::string& key) {
    // A life of zero keeps nothing, so the lock is not even taken. This looks up only: it never
    // adds an entry or starts making one, and an entry still being made counts as absent.
    if (m_life <= Clock::duration::zero()) return std::nullopt;
    const Clock::time_point now = m_now();
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || !isFresh(it->second, now)) return std::nullopt;
    return it->second.reply;
}

// Expects the mutex held. Entries being made are spared even when they hold nothing, because their
// maker returns to `m_entries.at(key)`. For example, with 256 entries all fresh, nothing is
// forgotten and the answer is false.
bool PageCache::roomFor(Clock::time_point now) {
    if (m_entries.size() < m_maxEntries) return true;
    std::erase_if(m_entries, [&](const auto& entry) { return !entry.second.making && !isFresh(entry.second, now); });
    return m_entries.size() < m_maxEntries;
}

ServiceReply PageCache::get(const std::string& key, const std::function<ServiceReply()>& make) {
    // With nothing kept, every caller makes its own answer.
    if (m_life <= Clock::duration::zero()) return make();
    std::unique_lock lock(m_mutex);
    for (;;) {
        const Clock::time_point now = m_now();
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            // With no room, this caller's answer is made without the lock and not kept.
            if (!roomFor(now)) {
                lock.unlock();
                return make();
            }
            // An empty entry marked as being made tells later callers for this key to wait rather
            // than make it again.
            it = m_entries.emplace(key, Entry{}).first;
        }
        Entry& entry = it->second;
        // Returns a copy, so the caller holds nothing of the entry after the lock is released.
        if (isFresh(entry, now)) return *entry.reply;
        if (!entry.making) {
            entry.making = true;
            break;
        }
        // Someone is making the new answer: the one before it meanwhile, or wait for it.
        if (entry.reply) return *entry.reply;
        // Waking is checked again from the top: the entry may since have been filled in, or erased
        // after a failed make.
        m_made.wait(lock);
    }
    // An entry being made is never forgotten, so it is still there to be filled in.
    const Clock::time_point started = m_now();
    // The lock is released while making, so other keys, and callers taking the older answer, are
    // not held up by the store.
    lock.unlock();
    ServiceReply made;
    try {
        made = make();
    } catch (...) {
        lock.lock();
        Entry& entry = m_entries.at(key);
        entry.making = false;
        // Without an older answer the empty entry is removed, so a waiter finds no entry and makes
        // the answer itself. An older answer is kept and served until the next call remakes it.
        if (!entry.reply) m_entries.erase(key);
        m_made.notify_all();
        throw;
    }
    lock.lock();
    Entry& entry = m_entries.at(key);
    entry.reply = made;
    entry.madeAt = started;
    entry.making = false;
    // Wakes every waiter, those of other keys too. Each checks its own entry again.
    m_made.notify_all();
    return made;
}

// --- the pages and their cache ---

namespace {

// The stylesheet and the errors found in the request itself are made without the store.
bool readsStore(const PageRequest& request) {
    switch (request.kind) {
        case PageRequest::Kind::Style:
        case PageRequest::Kind::NotFound:
        case PageRequest::Kind::BadRequest: return false;
        default: return true;
    }
}

}  // namespace

// For a kind that reads the store this returns only a fresh cached answer. Nullopt means the
// caller must go on to `serve`. The other kinds are rendered here directly.
std::optional<ServiceReply> WebPages::ready(const PageRequest& request) {
    if (!readsStore(request)) return renderPage(request, m_store, m_gameID, m_cacheSeconds);
    return m_cache.fresh(request.cacheKey());
}

ServiceReply WebPages::serve(const PageRequest& request) {
    if (!readsStore(request)) return renderPage(request, m_store, m_gameID, m_cacheSeconds);
    // The cache key covers everything the rendering reads from `request`, so one answer can be
    // shared by every request that gives that key.
    return m_cache.get(request.cacheKey(), [&] { return renderPage(request, m_store, m_gameID, m_cacheSeconds); });
}
