// The scoreboard on the web: the best scores of each difficulty, page by page, one
// player's scores and one score with its statistics report, as HTML made for screen
// readers and as JSON at the same paths with ".json". Every answer that reads the database
// is kept for a few seconds, so a crowd on one page costs the database one query each time
// the page is made again.
//
//   /                         the best ten of Easy, Normal and Crazy   (/scores.json)
//   /scores/normal?page=2     Normal's places 26 to 50                 (/scores/normal.json?page=2)
//   /player?name=Ann          Ann's scores                             (/player.json?name=Ann)
//   /scores/normal/81234567   one score and its report                 (/scores/normal/81234567.json)
//   /style.css                the pages' one stylesheet
#pragma once

#include "server/scoreservice.h"
#include "server/scorestore.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

// What a path and query ask of the pages, checked before the database is asked anything.
struct PageRequest {
    enum class Kind { Front, Difficulty, Player, Score, Style, NotFound, BadRequest } kind = Kind::NotFound;
    bool json = false;
    int difficultyCode = 0;
    int page = 1;
    std::string name;       // Player: the name asked for
    std::string transID;    // Score
    std::string why;        // BadRequest: what was wrong

    // The same for every request that gets the same answer.
    std::string cacheKey() const;
};

// `path` is percent-decoded; the query as the front decoded it.
PageRequest parsePageRequest(const std::string& path, const QueryParams& query);

// The answer to a request: a page (or its JSON) made from the store, the stylesheet, or an
// error page. `cacheSeconds` is what the answer tells browsers and proxies they may keep it.
ServiceReply renderPage(const PageRequest& request, ScoreStore& store, const std::string& gameID, int cacheSeconds);

// Answers kept for a while, each made once however many ask for it at the same time: while
// one caller makes a new answer, the others get the one before it or, when there is none yet,
// wait for it.
class PageCache {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `life` 0 keeps nothing; `now` tells the time (the steady clock's, but in tests).
    PageCache(std::chrono::milliseconds life, size_t maxEntries, Now now = Clock::now)
        : m_life(life), m_maxEntries(maxEntries), m_now(std::move(now)) {}

    // The kept answer when it is still fresh.
    std::optional<ServiceReply> fresh(const std::string& key);
    // The kept answer while it is fresh, else the one `make` makes (once for all who ask at
    // once). Past maxEntries answers, the expired ones are forgotten; while none has expired,
    // a new key's answer is made for its caller alone and not kept.
    ServiceReply get(const std::string& key, const std::function<ServiceReply()>& make);

private:
    struct Entry {
        std::optional<ServiceReply> reply;
        Clock::time_point madeAt;
        bool making = false;
    };
    bool isFresh(const Entry& entry, Clock::time_point now) const {
        return entry.reply && now - entry.madeAt < m_life;
    }
    bool roomFor(Clock::time_point now);

    const Clock::duration m_life;
    const size_t m_maxEntries;
    const Now m_now;
    std::mutex m_mutex;
    std::condition_variable m_made;
    std::unordered_map<std::string, Entry> m_entries;
};

// The pages of one store, with their cache: what the HTTP front asks.
class WebPages {
public:
    WebPages(ScoreStore& store, std::string gameID, int cacheSeconds)
        : m_store(store), m_gameID(std::move(gameID)), m_cacheSeconds(cacheSeconds),
          m_cache(std::chrono::seconds(cacheSeconds), kMaxCachedPages) {}

    // Cheap enough for a network thread: the answer when it needs no work.
    std::optional<ServiceReply> ready(const PageRequest& request);
    // Makes the answer, from the cache when it can; may wait for the database.
    ServiceReply serve(const PageRequest& request);

    // Different answers kept at once.
    static constexpr size_t kMaxCachedPages = 256;

private:
    ScoreStore& m_store;
    const std::string m_gameID;
    const int m_cacheSeconds;
    PageCache m_cache;
};
