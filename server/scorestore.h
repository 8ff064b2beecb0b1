// The score server's database: posted scores with their statistics, behind one interface
// with two stores, an embedded SQLite file and a PostgreSQL database that several servers
// can share.
#pragma once

#include "scoreboard/scorecodec.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct PostedScore {
    std::string gameID;
    int difficultyCode = 0;
    int32_t score = 0;
    int32_t level = 0;
    std::string name, email, country;
    std::string transID;
};

enum class AppendResult { Stored, NoSuchScore, Full };

class ScoreStore {
public:
    virtual ~ScoreStore() = default;
    ScoreStore() = default;
    ScoreStore(const ScoreStore&) = delete;
    ScoreStore& operator=(const ScoreStore&) = delete;

    // Returns once the score is committed.
    virtual void addScore(const PostedScore& posted) = 0;
    // Appends one statistics piece to the newest score posted with these values, unless
    // it already holds maxPieces pieces.
    virtual AppendResult appendStats(const std::string& gameID, const std::string& transID, int32_t score,
                                     int difficultyCode, const std::string& piece, int maxPieces) = 0;
    // The best `count` scores of a difficulty, best first; equal scores in posting order.
    virtual std::vector<score::RemoteEntry> topList(const std::string& gameID, int difficultyCode, int count) = 0;
    // The statistics stored for the newest score of a transaction, if any.
    virtual std::optional<std::string> statsFor(const std::string& gameID, const std::string& transID) = 0;
    // True when the database answers a trivial query.
    virtual bool healthy() = 0;

    // Pages SQLite's write-ahead log may hold before it is started again.
    static constexpr int kDefaultLogLimit = 8192;
};

// The store a --db value names: "postgresql://..." (or "postgres://...") a PostgreSQL
// database, anything else the path of an SQLite file. Throws std::runtime_error when it
// cannot be opened.
std::unique_ptr<ScoreStore> openScoreStore(const std::string& database, int logLimit = ScoreStore::kDefaultLogLimit);
