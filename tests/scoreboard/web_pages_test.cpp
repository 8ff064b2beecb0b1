// The web pages' parts that need no server: what players sent written as HTML and JSON text,
// numbers and days as people read them, what a path asks for, and the cache that makes each
// page once for a crowd.
#include "server/web_pages.h"
#include "server/web_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct TextCase {
    std::string bytes, html, json;
};

TEST(WebText, PlayersTextBecomesHtmlAndJsonThatCannotBreakOut) {
    const std::vector<TextCase> cases = {
        {"Ann", "Ann", "\"Ann\""},
        {"<script>x</script>", "&lt;script&gt;x&lt;/script&gt;", "\"\\u003cscript\\u003ex\\u003c/script\\u003e\""},
        {"a\"b'c&d", "a&quot;b&#39;c&amp;d", "\"a\\\"b'c\\u0026d\""},
        {"back\\slash", "back\\slash", "\"back\\\\slash\""},
        // A right-to-left override stays: the pages isolate each name.
        {"\u202Eevil", "\u202Eevil", "\"\u202Eevil\""},
        {"line\u2028sep", "line\u2028sep", "\"line\\u2028sep\""},
        {"Åse Ødegård", "Åse Ødegård", "\"Åse Ødegård\""},
        // Controls, bytes of no UTF-8 character, overlong forms and surrogates become U+FFFD.
        {std::string("a\0b", 3), "a\uFFFDb", "\"a\uFFFDb\""},
        {"tab\tnew\nline", "tab\uFFFDnew\uFFFDline", "\"tab\uFFFDnew\uFFFDline\""},
        {"\xE9t\xE9", "\uFFFDt\uFFFD", "\"\uFFFDt\uFFFD\""},
        {"\xC0\xBC", "\uFFFD\uFFFD", "\"\uFFFD\uFFFD\""},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", "\"\uFFFD\uFFFD\uFFFD\""},
        {"cut\xE2\x80", "cut\uFFFD\uFFFD", "\"cut\uFFFD\uFFFD\""},
        {"\xC2\x85", "\uFFFD", "\"\uFFFD\""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(web::htmlText(c.bytes), c.html);
        EXPECT_EQ(web::jsonString(c.bytes), c.json);
    }
    // A report keeps its line ends and tabs.
    EXPECT_EQ(web::htmlText("a\tb\n<c>", "\n\t"), "a\tb\n&lt;c&gt;");
    EXPECT_EQ(web::jsonString("a\tb\n", "\n\t"), "\"a\\tb\\n\"");
}

TEST(WebText, NumbersDaysAndReportsAsPeopleReadThem) {
    const std::vector<std::pair<int64_t, std::string>> points = {
        {0, "0 points"}, {1, "1 point"}, {999, "999 points"}, {1000, "1,000 points"},
        {1234567, "1,234,567 points"}, {2147483647, "2,147,483,647 points"}, {-1500, "-1,500 points"}};
    for (const auto& [number, text] : points) EXPECT_EQ(web::pointsText(number), text);

    EXPECT_EQ(web::dayText(1797119999), "12 December 2026");  // its last second, in UTC
    EXPECT_EQ(web::isoDay(1797119999), "2026-12-12");
    EXPECT_EQ(web::dayText(1709164800), "29 February 2024");
    EXPECT_EQ(web::isoDay(915148800), "1999-01-01");

    EXPECT_EQ(web::reportLines("Level 1<br>Level 2<br>"), "Level 1\nLevel 2\n");
    EXPECT_EQ(web::reportLines("one line"), "one line\n");
    EXPECT_EQ(web::reportLines(""), "");
}

struct PathCase {
    std::string path;
    QueryParams query;
    PageRequest::Kind kind;
    bool json = false;
    int difficultyCode = 0;
    int page = 1;
};

TEST(WebPages, APathAndQueryAreCheckedBeforeTheDatabaseIsAsked) {
    using Kind = PageRequest::Kind;
    const std::vector<PathCase> cases = {
        {"/", {}, Kind::Front},
        {"/scores.json", {}, Kind::Front, true},
        {"/style.css", {}, Kind::Style},
        {"/scores/easy", {}, Kind::Difficulty, false, 9},
        {"/scores/crazy.json", {{"page", "3"}}, Kind::Difficulty, true, 7, 3},
        {"/scores/normal", {{"page", "400"}, {"utm", "x"}}, Kind::Difficulty, false, 8, 400},
        {"/scores/normal", {{"page", "401"}}, Kind::NotFound},
        {"/scores/normal", {{"page", "0"}}, Kind::NotFound},
        {"/scores/normal", {{"page", "-1"}}, Kind::BadRequest},
        {"/scores/normal", {{"page", "1"}, {"page", "2"}}, Kind::BadRequest},
        {"/scores/hard", {}, Kind::NotFound},
        {"/scores/easy/81234567", {}, Kind::Score, false, 9},
        {"/scores/easy/81234567.json", {}, Kind::Score, true, 9},
        {"/scores/easy/12a", {}, Kind::NotFound},
        {"/scores/easy/1234567890123456", {}, Kind::NotFound},
        {"/player", {{"name", "Ann"}}, Kind::Player},
        {"/player", {{"name", std::string(64, 'a')}}, Kind::Player},
        {"/player", {{"name", std::string(65, 'a')}}, Kind::BadRequest},
        {"/update_blah", {}, Kind::NotFound},
        {"/scores/", {}, Kind::NotFound},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        const PageRequest request = parsePageRequest(c.path, c.query);
        EXPECT_EQ(request.kind, c.kind);
        if (c.kind == Kind::NotFound || c.kind == Kind::BadRequest) continue;
        EXPECT_EQ(request.json, c.json);
        EXPECT_EQ(request.difficultyCode, c.difficultyCode);
        EXPECT_EQ(request.page, c.page);
    }
    // Requests that get different answers are kept apart.
    EXPECT_NE(parsePageRequest("/player", {{"name", "a/1"}}).cacheKey(),
              parsePageRequest("/player", {{"name", "a/2"}}).cacheKey());
    EXPECT_NE(parsePageRequest("/", {}).cacheKey(), parsePageRequest("/scores.json", {}).cacheKey());
}

// A clock that moves only when told to.
struct FakeTime {
    std::atomic<int64_t> ms{0};
    PageCache::Now now() {
        return [this] { return PageCache::Clock::time_point(std::chrono::milliseconds(ms.load())); };
    }
};

TEST(PageCache, ACrowdAskingAtOnceMakesThePageOnceAndNobodyWaitsForItsRemaking) {
    FakeTime time;
    PageCache cache(5s, 10, time.now());
    std::atomic<int> made{0}, answered{0};
    const size_t kCrowd = 16;
    // The page takes long to make, and once it has expired its maker finishes only after
    // everybody else has had an answer.
    const auto slowPage = [&] {
        if (made == 0) std::this_thread::sleep_for(50ms);
        for (int i = 0; made > 0 && answered < static_cast<int>(kCrowd) - 1 && i < 1000; ++i)
            std::this_thread::sleep_for(10ms);
        return ServiceReply{200, "page " + std::to_string(++made)};
    };
    const auto crowd = [&] {
        answered = 0;
        std::vector<std::thread> readers;
        std::vector<std::string> bodies(kCrowd);
        for (size_t i = 0; i < kCrowd; ++i)
            readers.emplace_back([&, i] {
                bodies[i] = cache.get("/", slowPage).body;
                ++answered;
            });
        for (std::thread& reader : readers) reader.join();
        return bodies;
    };
    EXPECT_EQ(crowd(), std::vector<std::string>(kCrowd, "page 1"));
    EXPECT_EQ(made, 1);
    time.ms = 4999;
    EXPECT_EQ(cache.fresh("/")->body, "page 1");

    // Expired: one caller makes it again while the others take the one before.
    time.ms = 5000;
    EXPECT_FALSE(cache.fresh("/"));
    const std::vector<std::string> bodies = crowd();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "page 1"), static_cast<long>(kCrowd) - 1);
    EXPECT_EQ(cache.get("/", slowPage).body, "page 2");
}

TEST(PageCache, KeepsAtMostItsEntriesAndNothingWithoutALife) {
    FakeTime time;
    PageCache cache(10s, 2, time.now());
    int made = 0;
    const auto page = [&] { return ServiceReply{200, std::to_string(++made)}; };
    cache.get("a", page);
    cache.get("b", page);
    EXPECT_EQ(cache.get("c", page).body, "3");
    EXPECT_FALSE(cache.fresh("c")) << "no room while a and b are fresh";
    EXPECT_EQ(cache.get("a", page).body, "1");
    time.ms = 10000;
    EXPECT_EQ(cache.get("c", page).body, "4");
    EXPECT_EQ(cache.fresh("c")->body, "4") << "kept once the others expired";

    PageCache none(0s, 2);
    none.get("a", page);
    EXPECT_EQ(none.get("a", page).body, "6");

    // A page that fails is not kept, and the next caller tries again.
    PageCache failing(10s, 2);
    EXPECT_THROW(failing.get("a", []() -> ServiceReply { throw std::runtime_error("database"); }), std::runtime_error);
    EXPECT_EQ(failing.get("a", page).body, "7");
}

}  // namespace
