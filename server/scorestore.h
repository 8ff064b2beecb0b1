// The score server's database: one SQLite file of posted scores with their statistics.
#pragma once

#include "scoreboard/scorecodec.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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
    // Opens (creating when needed) the database file; throws std::runtime_error on failure.
    explicit ScoreStore(const std::string& path);
    ~ScoreStore();
    ScoreStore(const ScoreStore&) = delete;
    ScoreStore& operator=(const ScoreStore&) = delete;

    void addScore(const PostedScore& posted);
    // Appends one statistics piece to the newest score posted with these values, unless
    // it already holds maxPieces pieces.
    AppendResult appendStats(const std::string& gameID, const std::string& transID, int32_t score,
                             int difficultyCode, const std::string& piece, int maxPieces);
    // The best `count` scores of a difficulty, best first; equal scores in posting order.
    std::vector<score::RemoteEntry> topList(const std::string& gameID, int difficultyCode, int count);
    // The statistics stored for the newest score of a transaction, if any.
    std::optional<std::string> statsFor(const std::string& gameID, const std::string& transID);

private:
    void exec(const char* sql);
    static sqlite3_stmt* prepare(sqlite3* db, const char* sql);

    // Two connections, each shared by the worker threads under its own lock: writes wait
    // for each other (and for the log being moved into the file now and then), while
    // reads go on beside them.
    std::mutex m_writeMutex;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_findForStats = nullptr;
    sqlite3_stmt* m_append = nullptr;
    std::mutex m_readMutex;
    sqlite3* m_readDb = nullptr;
    sqlite3_stmt* m_top = nullptr;
    sqlite3_stmt* m_stats = nullptr;
};
