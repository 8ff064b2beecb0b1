// The score server's database: posted scores with their statistics, behind one interface
// with two stores, an embedded SQLite file and a PostgreSQL database that several servers
// can share. Every rule a store keeps (one row per transaction, the statistics' limits)
// holds for all servers writing to it.
#pragma once

#include "scoreboard/scorecodec.h"

#include <array>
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
    std::string peer;         // the address that posted it
    int64_t postedAt = 0;     // seconds since the epoch
};

// A score is stored once per game, difficulty and transaction number: the same post again
// is a replay, another score under those three a transaction already taken.
enum class PostResult { Stored, Replayed, TransactionTaken };

struct StatsPiece {
    std::string gameID, transID;
    int32_t score = 0;
    int difficultyCode = 0;
    std::string text;
    std::string peer;          // the address it came from
    int64_t postedSince = 0;   // its score must have been posted at this time or later
    int maxPieces = 0;         // pieces a score may hold
};

enum class AppendResult { Stored, NoSuchScore, Full, NotThePoster, TooLate };

// A score as the web pages show it: never its e-mail address or the address it came from.
struct ScoreRow {
    int difficultyCode = 0;
    int32_t score = 0;
    int32_t level = 0;
    std::string name, country, transID;
    int64_t postedAt = 0;     // seconds since the epoch
    int64_t place = 0;        // 1 for the best score of its difficulty; equal scores in posting order
    bool hasReport = false;   // statistics were stored with it
};

// One score with the statistics report stored with it ("" when none was).
struct ScoreWithReport {
    ScoreRow row;
    std::string report;
};

// Whether a score stored with `pieces` pieces, posted from `poster` at `postedAt`, takes
// the piece: Stored when it does, else why not.
AppendResult statsAllowed(const StatsPiece& piece, int pieces, const std::string& poster, int64_t postedAt);

class ScoreStore {
public:
    virtual ~ScoreStore() = default;
    ScoreStore() = default;
    ScoreStore(const ScoreStore&) = delete;
    ScoreStore& operator=(const ScoreStore&) = delete;

    // Returns once the score is committed and flushed to the disk.
    virtual PostResult addScore(const PostedScore& posted) = 0;
    // Appends one statistics piece to the score posted with these values, when it came
    // from the address that posted the score, in time, and the score has room for it.
    virtual AppendResult appendStats(const StatsPiece& piece) = 0;
    // The best `count` scores of a difficulty, best first; equal scores in posting order.
    virtual std::vector<score::RemoteEntry> topList(const std::string& gameID, int difficultyCode, int count) = 0;
    // The statistics stored for the newest score of a transaction, if any.
    virtual std::optional<std::string> statsFor(const std::string& gameID, const std::string& transID) = 0;
    // True when the database answers a trivial query.
    virtual bool healthy() = 0;

    // The web pages' reads. The best `count` scores of each of the three difficulty codes
    // given, in one query: every score of the first code, best first, then the second's...
    virtual std::vector<ScoreRow> leaders(const std::string& gameID, const std::array<int, 3>& difficultyCodes,
                                          int count) = 0;
    // `count` scores of a difficulty from place `offset` + 1 on, best first.
    virtual std::vector<ScoreRow> scorePage(const std::string& gameID, int difficultyCode, int offset, int count) = 0;
    // The best `count` scores posted under exactly this name, on every difficulty, best first.
    virtual std::vector<ScoreRow> playerScores(const std::string& gameID, const std::string& name, int count) = 0;
    // The score of a difficulty and transaction, if any, with its report.
    virtual std::optional<ScoreWithReport> scoreReport(const std::string& gameID, int difficultyCode,
                                                       const std::string& transID) = 0;

    // Operator commands: the number of scores removed.
    virtual int removeTransaction(const std::string& gameID, const std::string& transID) = 0;
    virtual int removeEmail(const std::string& email) = 0;
    // Writes a consistent copy of the whole database to `destination` (a new file) while
    // the store goes on serving; throws std::runtime_error on failure.
    virtual void backup(const std::string& destination) = 0;

    // Pages SQLite's write-ahead log may hold before it is started again.
    static constexpr int kDefaultLogLimit = 8192;
};

// What the stores' SQL shares: the columns a ScoreRow is read from (difficulty, score,
// level, name, country, trans_id, posted_at and whether it has statistics), and the place
// of the score in the row named `row` of table scores.
extern const char* const kScoreRowColumns;
std::string scorePlaceSql(const std::string& row);

// Flushes a backup written under the temporary name `partial` to the disk, gives it its
// own name and flushes the folder that holds it: a backup cut short never looks whole.
bool publishBackup(const std::string& partial, const std::string& destination);

// True when a --db value names a PostgreSQL database ("postgresql://..." or "postgres://...").
bool isPostgresUrl(const std::string& database);

// The store a --db value names: a PostgreSQL database, else the path of an SQLite file.
// Throws std::runtime_error when it cannot be opened.
std::unique_ptr<ScoreStore> openScoreStore(const std::string& database, int logLimit = ScoreStore::kDefaultLogLimit);
