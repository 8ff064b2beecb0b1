// What the score server answers: posted scores and statistics pieces are checked against
// the game's shared values before anything is stored; top lists are read back.
#pragma once

#include "scoreboard/scorecodec.h"
#include "server/scorestore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// The query of a request as the HTTP layer decoded it; a key may repeat.
using QueryParams = std::multimap<std::string, std::string>;

struct ServiceReply {
    ServiceReply() = default;
    ServiceReply(int status, std::string body) : status(status), body(std::move(body)) {}

    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    std::string cacheControl;  // empty: no Cache-Control header
    std::string etag;          // empty: no ETag header
};

class ScoreService {
public:
    // Seconds since the epoch.
    using Clock = std::function<int64_t()>;
    static int64_t systemClock();

    ScoreService(ScoreStore& store, score::ScoreConfig config, Clock clock = systemClock)
        : m_store(store), m_config(std::move(config)), m_clock(std::move(clock)) {}

    // Each request names the address of the client that sent it (`peer`, as the HTTP
    // layer saw it).
    // "update_blah.php": a score, or with stats=y one piece of its statistics.
    ServiceReply update(const QueryParams& query, const std::string& peer);
    // "view_positional.php": the best InTop scores of a difficulty.
    ServiceReply view(const QueryParams& query, const std::string& peer);
    // "view_stats.php": the statistics stored with a transaction's score.
    ServiceReply stats(const QueryParams& query, const std::string& peer);

    // True only when the database answers a trivial query.
    bool healthy();

    // Longest values accepted, in bytes.
    static constexpr size_t kMaxName = score::kMaxNameBytes;
    static constexpr size_t kMaxEmail = score::kMaxEmailBytes;
    static constexpr size_t kMaxCountry = score::kMaxCountryBytes;
    static constexpr size_t kMaxEncoded = 256;
    static constexpr size_t kMaxStatsPiece = 1000;
    static constexpr int kMaxStatsPieces = 50;
    static constexpr int kMaxInTop = 500;       // entries a client's top list can hold
    static constexpr int kLowestLevel = 1;
    static constexpr int kHighestLevel = 200;
    // A score takes statistics for this long after it was posted: the game sends them
    // a few seconds after its score.
    static constexpr int64_t kStatsWindowSeconds = 300;

private:
    struct Claim {
        int32_t score = 0;
        int difficultyCode = 0;
        std::string transID;
    };
    // Checks the game, transaction, difficulty, encoded score and verification; on
    // success fills the claim, else the refusal.
    bool checkClaim(const QueryParams& query, Claim& claim, ServiceReply& refusal) const;
    bool checkGame(const QueryParams& query, ServiceReply& refusal) const;
    ServiceReply postScore(const QueryParams& query, const Claim& claim, const std::string& peer);
    ServiceReply postStats(const QueryParams& query, const Claim& claim, const std::string& peer);

    ScoreStore& m_store;
    score::ScoreConfig m_config;
    Clock m_clock;
};
