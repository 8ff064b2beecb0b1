// The score server's SQLite store; every statement is prepared once and bound per call.
#include "server/scorestore.h"

#include <sqlite3.h>

#include <stdexcept>

namespace {

// Resets a prepared statement however the call that used it ends.
struct Reset {
    sqlite3_stmt* statement;
    ~Reset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

}  // namespace

namespace {

sqlite3* openDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db, 2000);
    return db;
}

}  // namespace

ScoreStore::ScoreStore(const std::string& path) {
    m_db = openDatabase(path);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("CREATE TABLE IF NOT EXISTS scores ("
         " id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " game_id TEXT NOT NULL,"
         " difficulty INTEGER NOT NULL,"
         " score INTEGER NOT NULL,"
         " level INTEGER NOT NULL,"
         " name TEXT NOT NULL,"
         " email TEXT NOT NULL,"
         " country TEXT NOT NULL,"
         " trans_id TEXT NOT NULL,"
         " posted_at INTEGER NOT NULL DEFAULT (strftime('%s','now')),"
         " stats TEXT NOT NULL DEFAULT '',"
         " stat_pieces INTEGER NOT NULL DEFAULT 0)");
    exec("CREATE INDEX IF NOT EXISTS scores_rank ON scores (game_id, difficulty, score DESC, id)");
    exec("CREATE INDEX IF NOT EXISTS scores_trans ON scores (game_id, trans_id)");

    m_insert = prepare(m_db,
        "INSERT INTO scores (game_id, difficulty, score, level, name, email, country, trans_id)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    m_findForStats = prepare(m_db,
        "SELECT id, stat_pieces FROM scores"
        " WHERE game_id = ?1 AND trans_id = ?2 AND score = ?3 AND difficulty = ?4"
        " ORDER BY id DESC LIMIT 1");
    m_append = prepare(m_db, "UPDATE scores SET stats = stats || ?1, stat_pieces = stat_pieces + 1 WHERE id = ?2");

    m_readDb = openDatabase(path);
    m_top = prepare(m_readDb,
        "SELECT score, name, level, trans_id FROM scores"
        " WHERE game_id = ?1 AND difficulty = ?2 ORDER BY score DESC, id ASC LIMIT ?3");
    m_stats = prepare(m_readDb,
        "SELECT stats FROM scores WHERE game_id = ?1 AND trans_id = ?2 ORDER BY id DESC LIMIT 1");
}

ScoreStore::~ScoreStore() {
    for (sqlite3_stmt* statement : {m_insert, m_findForStats, m_append, m_top, m_stats})
        sqlite3_finalize(statement);
    sqlite3_close(m_readDb);
    sqlite3_close(m_db);
}

void ScoreStore::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(std::string("database: ") + why);
    }
}

sqlite3_stmt* ScoreStore::prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
    return statement;
}

void ScoreStore::addScore(const PostedScore& posted) {
    std::lock_guard lock(m_writeMutex);
    Reset reset{m_insert};
    bindText(m_insert, 1, posted.gameID);
    sqlite3_bind_int(m_insert, 2, posted.difficultyCode);
    sqlite3_bind_int(m_insert, 3, posted.score);
    sqlite3_bind_int(m_insert, 4, posted.level);
    bindText(m_insert, 5, posted.name);
    bindText(m_insert, 6, posted.email);
    bindText(m_insert, 7, posted.country);
    bindText(m_insert, 8, posted.transID);
    if (sqlite3_step(m_insert) != SQLITE_DONE)
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(m_db));
}

AppendResult ScoreStore::appendStats(const std::string& gameID, const std::string& transID, int32_t score,
                                     int difficultyCode, const std::string& piece, int maxPieces) {
    std::lock_guard lock(m_writeMutex);
    sqlite3_int64 id = 0;
    {
        Reset reset{m_findForStats};
        bindText(m_findForStats, 1, gameID);
        bindText(m_findForStats, 2, transID);
        sqlite3_bind_int(m_findForStats, 3, score);
        sqlite3_bind_int(m_findForStats, 4, difficultyCode);
        if (sqlite3_step(m_findForStats) != SQLITE_ROW) return AppendResult::NoSuchScore;
        id = sqlite3_column_int64(m_findForStats, 0);
        if (sqlite3_column_int(m_findForStats, 1) >= maxPieces) return AppendResult::Full;
    }
    Reset reset{m_append};
    bindText(m_append, 1, piece);
    sqlite3_bind_int64(m_append, 2, id);
    if (sqlite3_step(m_append) != SQLITE_DONE)
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(m_db));
    return AppendResult::Stored;
}

std::vector<score::RemoteEntry> ScoreStore::topList(const std::string& gameID, int difficultyCode, int count) {
    std::lock_guard lock(m_readMutex);
    Reset reset{m_top};
    bindText(m_top, 1, gameID);
    sqlite3_bind_int(m_top, 2, difficultyCode);
    sqlite3_bind_int(m_top, 3, count);
    std::vector<score::RemoteEntry> entries;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(m_top)) == SQLITE_ROW) {
        score::RemoteEntry entry;
        entry.score = sqlite3_column_int(m_top, 0);
        entry.name = columnText(m_top, 1);
        entry.level = sqlite3_column_int(m_top, 2);
        entry.transID = columnText(m_top, 3);
        entries.push_back(std::move(entry));
    }
    if (step != SQLITE_DONE) throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(m_readDb));
    return entries;
}

std::optional<std::string> ScoreStore::statsFor(const std::string& gameID, const std::string& transID) {
    std::lock_guard lock(m_readMutex);
    Reset reset{m_stats};
    bindText(m_stats, 1, gameID);
    bindText(m_stats, 2, transID);
    if (sqlite3_step(m_stats) != SQLITE_ROW) return std::nullopt;
    return columnText(m_stats, 0);
}
