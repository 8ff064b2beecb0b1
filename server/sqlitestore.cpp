// The score server's SQLite store: every statement is prepared once and bound per call;
// writes are committed in batches by one thread, checkpoints run on another.
#include "server/sqlitestore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// Resets a prepared statement however the call that used it ends, so that no read
// transaction stays open to hold the log back.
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

[[noreturn]] void fail(sqlite3* db) {
    throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
}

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

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(std::string("database: ") + why);
    }
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) fail(db);
    return statement;
}

// Flushes one of a connection's files to the disk through
// SQLite's own handle: a second descriptor of the file would lose the connections'
// locks when it is closed.
void syncFile(sqlite3* db, int filePointer) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", filePointer, &file) != SQLITE_OK || !file || !file->pMethods) return;
    file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
}

// Creates the table, or brings one made by an earlier version up to date: rows stored
// before the poster's address was kept have none, and take no more statistics.
void createSchema(sqlite3* db) {
    exec(db, "CREATE TABLE IF NOT EXISTS scores ("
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
             " stat_pieces INTEGER NOT NULL DEFAULT 0,"
             " peer TEXT NOT NULL DEFAULT '')");
    sqlite3_stmt* hasPeer = prepare(db, "SELECT count(*) FROM pragma_table_info('scores') WHERE name = 'peer'");
    const bool missing = sqlite3_step(hasPeer) == SQLITE_ROW && sqlite3_column_int(hasPeer, 0) == 0;
    sqlite3_finalize(hasPeer);
    if (missing) exec(db, "ALTER TABLE scores ADD COLUMN peer TEXT NOT NULL DEFAULT ''");
    exec(db, "CREATE INDEX IF NOT EXISTS scores_rank ON scores (game_id, difficulty, score DESC, id)");
    exec(db, "CREATE INDEX IF NOT EXISTS scores_trans ON scores (game_id, trans_id)");
    exec(db, "CREATE INDEX IF NOT EXISTS scores_email ON scores (email)");
    exec(db, "CREATE INDEX IF NOT EXISTS scores_name ON scores (game_id, name)");
}

// A ScoreRow from the columns kScoreRowColumns names, in their order.
ScoreRow readRow(sqlite3_stmt* statement) {
    ScoreRow row;
    row.difficultyCode = sqlite3_column_int(statement, 0);
    row.score = sqlite3_column_int(statement, 1);
    row.level = sqlite3_column_int(statement, 2);
    row.name = columnText(statement, 3);
    row.country = columnText(statement, 4);
    row.transID = columnText(statement, 5);
    row.postedAt = sqlite3_column_int64(statement, 6);
    row.hasReport = sqlite3_column_int(statement, 7) != 0;
    return row;
}

}  // namespace

SqliteScoreStore::SqliteScoreStore(const std::string& path, int logLimit)
    : m_path(path),
      m_logLimit(std::max(logLimit, 2)),
      m_checkpointPages(std::max(m_logLimit / 8, 1)),
      m_restartTail(std::max(m_logLimit / 32, 1)),
      m_lastTail(m_logLimit),
      m_checkpointDueAt(m_checkpointPages) {
    try {
        m_db = openDatabase(path);
        exec(m_db, "PRAGMA journal_mode=WAL");
        // A commit is flushed to the disk before it returns, so a score acknowledged to a
        // client survives a power loss; the batching writer makes that one flush for all
        // the writes that queued meanwhile.
        exec(m_db, "PRAGMA synchronous=FULL");
        createSchema(m_db);
        // Our own hook replaces SQLite's checkpoint inside the commit that fills the log.
        sqlite3_wal_hook(m_db, &SqliteScoreStore::onCommit, this);

        m_findPost = prepare(m_db,
            "SELECT score FROM scores WHERE game_id = ?1 AND difficulty = ?2 AND trans_id = ?3 LIMIT 1");
        m_insert = prepare(m_db,
            "INSERT INTO scores (game_id, difficulty, score, level, name, email, country, trans_id, peer, posted_at)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        m_findForStats = prepare(m_db,
            "SELECT id, stat_pieces, peer, posted_at FROM scores"
            " WHERE game_id = ?1 AND trans_id = ?2 AND score = ?3 AND difficulty = ?4"
            " ORDER BY id DESC LIMIT 1");
        m_append = prepare(m_db, "UPDATE scores SET stats = stats || ?1, stat_pieces = stat_pieces + 1 WHERE id = ?2");
        m_removeTransaction = prepare(m_db, "DELETE FROM scores WHERE game_id = ?1 AND trans_id = ?2");
        m_removeEmail = prepare(m_db, "DELETE FROM scores WHERE email = ?1");

        m_readDb = openDatabase(path);
        m_top = prepare(m_readDb,
            "SELECT score, name, level, trans_id FROM scores"
            " WHERE game_id = ?1 AND difficulty = ?2 ORDER BY score DESC, id ASC LIMIT ?3");
        m_stats = prepare(m_readDb,
            "SELECT stats FROM scores WHERE game_id = ?1 AND trans_id = ?2 ORDER BY id DESC LIMIT 1");
        m_health = prepare(m_readDb, "SELECT EXISTS (SELECT 1 FROM scores)");
        const std::string columns = std::string("SELECT ") + kScoreRowColumns;
        const std::string best = " ORDER BY score DESC, id ASC";
        // Each difficulty's best, as one statement: three ranges of scores_rank.
        const std::string leadersOf = columns + " FROM scores WHERE game_id = ?1 AND difficulty = ";
        m_leaders = prepare(m_readDb, ("SELECT * FROM (" + leadersOf + "?2" + best + " LIMIT ?5)"
                                       " UNION ALL SELECT * FROM (" + leadersOf + "?3" + best + " LIMIT ?5)"
                                       " UNION ALL SELECT * FROM (" + leadersOf + "?4" + best + " LIMIT ?5)").c_str());
        m_page = prepare(m_readDb, (columns + " FROM scores WHERE game_id = ?1 AND difficulty = ?2" + best +
                                    " LIMIT ?3 OFFSET ?4").c_str());
        m_player = prepare(m_readDb, (columns + ", " + scorePlaceSql("a") +
                                      " FROM scores a WHERE game_id = ?1 AND name = ?2" + best + " LIMIT ?3").c_str());
        m_report = prepare(m_readDb, (columns + ", " + scorePlaceSql("a") +
                                      ", stats FROM scores a WHERE game_id = ?1 AND difficulty = ?2 AND trans_id = ?3"
                                      " LIMIT 1").c_str());

        m_checkpointDb = openDatabase(path);
        exec(m_checkpointDb, "PRAGMA synchronous=NORMAL");
        // A restart waits this long at most for readers still on the old log.
        sqlite3_busy_timeout(m_checkpointDb, 250);
    } catch (...) {
        closeAll();
        throw;
    }
    m_checkpointer = std::thread([this] { checkpointerLoop(); });
    m_writer = std::thread([this] { writerLoop(); });
}

SqliteScoreStore::~SqliteScoreStore() {
    {
        std::lock_guard lock(m_queueMutex);
        m_stopWriting = true;
    }
    m_queued.notify_one();
    m_writer.join();
    {
        std::lock_guard lock(m_checkpointMutex);
        m_stopCheckpointing = true;
    }
    m_checkpointChanged.notify_all();
    m_checkpointer.join();
    closeAll();
}

void SqliteScoreStore::closeAll() {
    for (sqlite3_stmt* statement : {m_findPost, m_insert, m_findForStats, m_append, m_removeTransaction,
                                    m_removeEmail, m_top, m_stats, m_health, m_leaders, m_page, m_player, m_report})
        sqlite3_finalize(statement);
    // The last connection closed moves the whole log into the file and deletes it.
    sqlite3_close(m_checkpointDb);
    sqlite3_close(m_readDb);
    sqlite3_close(m_db);
}

// --- writes: one thread, one transaction for everything that queued meanwhile ---

void SqliteScoreStore::write(std::function<void()> work) {
    WriteJob job;
    job.work = std::move(work);
    std::future<void> committed = job.committed.get_future();
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(&job);
    }
    m_queued.notify_one();
    committed.get();
}

void SqliteScoreStore::writerLoop() {
    std::vector<WriteJob*> batch;
    for (;;) {
        {
            std::unique_lock lock(m_queueMutex);
            m_queued.wait(lock, [this] { return !m_queue.empty() || m_stopWriting; });
            // Writes asked for before the stop are still done.
            if (m_queue.empty()) break;
            batch.swap(m_queue);
        }
        commitBatch(batch);
        for (WriteJob* job : batch) {
            // The caller may return (and its job go) as soon as its promise is kept.
            std::promise<void> committed = std::move(job->committed);
            if (job->error) committed.set_exception(job->error);
            else committed.set_value();
        }
        batch.clear();
        afterCommit(m_committedLogPages);
    }
    std::lock_guard lock(m_checkpointMutex);
    m_writesHeld = true;
    m_checkpointChanged.notify_all();
}

// Runs the work in one transaction that holds the database's write lock from its start,
// so that what it reads cannot change before it writes, whoever else opens the file.
void SqliteScoreStore::inTransaction(const std::function<void()>& work) {
    exec(m_db, "BEGIN IMMEDIATE");
    try {
        work();
        exec(m_db, "COMMIT");
    } catch (...) {
        if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqliteScoreStore::commitBatch(const std::vector<WriteJob*>& batch) {
    if (batch.size() > 1) {
        try {
            inTransaction([&] {
                for (WriteJob* job : batch) job->work();
            });
            return;
        } catch (const std::exception&) {
        }
    }
    // Alone, or after a batch that failed as a whole: each write in a transaction of its
    // own, so that one write's error fails only that write.
    for (WriteJob* job : batch) {
        try {
            inTransaction(job->work);
        } catch (...) {
            job->error = std::current_exception();
        }
    }
}

int SqliteScoreStore::onCommit(void* store, sqlite3*, const char*, int logPages) {
    static_cast<SqliteScoreStore*>(store)->m_committedLogPages = logPages;
    return SQLITE_OK;
}

// Tells the checkpointer how long the log is, and waits while it holds writes back; at
// twice its limit the log grows no further until it has started again.
void SqliteScoreStore::afterCommit(int logPages) {
    std::unique_lock lock(m_checkpointMutex);
    if (logPages < m_logPages) {
        // Everything had been checkpointed, and this commit started the log again.
        m_pagesInFile = 0;
        m_checkpointDueAt = m_checkpointPages;
    }
    m_logPages = logPages;
    if (m_logPages >= 2 * m_logLimit) m_holdWrites = true;
    if (m_logPages >= m_checkpointDueAt || m_holdWrites) m_checkpointChanged.notify_all();
    if (!m_holdWrites) return;
    m_writesHeld = true;
    m_checkpointChanged.wait(lock, [this] { return !m_holdWrites; });
    m_writesHeld = false;
}

// Moves the log into the file as it grows, off the path of any request. A log that
// never stops growing is checkpointed but never started again, so past its limit the
// checkpoints chase the writer until little is left, and writes wait for that little.
void SqliteScoreStore::checkpointerLoop() {
    std::unique_lock lock(m_checkpointMutex);
    for (;;) {
        m_checkpointChanged.wait(lock, [this] {
            return m_stopCheckpointing || m_holdWrites || m_logPages >= m_checkpointDueAt;
        });
        if (m_stopCheckpointing) return;
        // Past the limit, writes wait once the part left to move is small, or has stopped
        // shrinking because the writer adds as much as each checkpoint moves.
        const int tail = m_logPages - m_pagesInFile;
        const bool restart =
            m_holdWrites || (m_logPages >= m_logLimit && (tail <= m_restartTail || tail >= m_lastTail));
        m_lastTail = m_logPages >= m_logLimit ? tail : m_logLimit;
        if (restart) {
            // A restart flushes the file to the disk while writes wait. Every commit has
            // flushed the log already, and flushing the file after every partial
            // checkpoint (which SQLite leaves unflushed) leaves that wait little to flush.
            m_holdWrites = true;
            m_checkpointChanged.wait(lock, [this] { return m_writesHeld; });
        }
        lock.unlock();
        int logPages = 0, pagesInFile = 0;
        const int result = sqlite3_wal_checkpoint_v2(m_checkpointDb, nullptr,
                                                     restart ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE,
                                                     &logPages, &pagesInFile);
        if (!restart && result == SQLITE_OK) syncFile(m_checkpointDb, SQLITE_FCNTL_FILE_POINTER);
        lock.lock();
        if (restart) {
            m_holdWrites = false;
            m_checkpointChanged.notify_all();
        }
        if (result != SQLITE_OK) {
            // Tried again once the log has grown further.
            m_checkpointDueAt = m_logPages + m_checkpointPages;
        } else if (restart) {
            // The next commit starts the log from its beginning.
            m_logPages = m_pagesInFile = 0;
            m_lastTail = m_logLimit;
            m_checkpointDueAt = m_checkpointPages;
        } else {
            // Past the limit the next checkpoint runs as soon as anything more is written,
            // unless this one was held back (by a reader still on older pages).
            const bool progressed = pagesInFile > m_pagesInFile;
            m_pagesInFile = pagesInFile;
            m_checkpointDueAt = logPages >= m_logLimit && progressed ? logPages + 1 : logPages + m_checkpointPages;
        }
    }
}

PostResult SqliteScoreStore::addScore(const PostedScore& posted) {
    PostResult result = PostResult::Stored;
    write([&] { result = insertScore(posted); });
    return result;
}

AppendResult SqliteScoreStore::appendStats(const StatsPiece& piece) {
    AppendResult result = AppendResult::NoSuchScore;
    write([&] { result = appendPiece(piece); });
    return result;
}

PostResult SqliteScoreStore::insertScore(const PostedScore& posted) {
    {
        Reset reset{m_findPost};
        bindText(m_findPost, 1, posted.gameID);
        sqlite3_bind_int(m_findPost, 2, posted.difficultyCode);
        bindText(m_findPost, 3, posted.transID);
        const int step = sqlite3_step(m_findPost);
        if (step == SQLITE_ROW)
            return sqlite3_column_int(m_findPost, 0) == posted.score ? PostResult::Replayed
                                                                     : PostResult::TransactionTaken;
        if (step != SQLITE_DONE) fail(m_db);
    }
    Reset reset{m_insert};
    bindText(m_insert, 1, posted.gameID);
    sqlite3_bind_int(m_insert, 2, posted.difficultyCode);
    sqlite3_bind_int(m_insert, 3, posted.score);
    sqlite3_bind_int(m_insert, 4, posted.level);
    bindText(m_insert, 5, posted.name);
    bindText(m_insert, 6, posted.email);
    bindText(m_insert, 7, posted.country);
    bindText(m_insert, 8, posted.transID);
    bindText(m_insert, 9, posted.peer);
    sqlite3_bind_int64(m_insert, 10, posted.postedAt);
    if (sqlite3_step(m_insert) != SQLITE_DONE) fail(m_db);
    return PostResult::Stored;
}

AppendResult SqliteScoreStore::appendPiece(const StatsPiece& piece) {
    sqlite3_int64 id = 0;
    {
        Reset reset{m_findForStats};
        bindText(m_findForStats, 1, piece.gameID);
        bindText(m_findForStats, 2, piece.transID);
        sqlite3_bind_int(m_findForStats, 3, piece.score);
        sqlite3_bind_int(m_findForStats, 4, piece.difficultyCode);
        const int step = sqlite3_step(m_findForStats);
        if (step != SQLITE_ROW && step != SQLITE_DONE) fail(m_db);
        if (step == SQLITE_DONE) return AppendResult::NoSuchScore;
        id = sqlite3_column_int64(m_findForStats, 0);
        const AppendResult allowed = statsAllowed(piece, sqlite3_column_int(m_findForStats, 1),
                                                  columnText(m_findForStats, 2),
                                                  sqlite3_column_int64(m_findForStats, 3));
        if (allowed != AppendResult::Stored) return allowed;
    }
    Reset reset{m_append};
    bindText(m_append, 1, piece.text);
    sqlite3_bind_int64(m_append, 2, id);
    if (sqlite3_step(m_append) != SQLITE_DONE) fail(m_db);
    return AppendResult::Stored;
}

int SqliteScoreStore::removeTransaction(const std::string& gameID, const std::string& transID) {
    int removed = 0;
    write([&] {
        Reset reset{m_removeTransaction};
        bindText(m_removeTransaction, 1, gameID);
        bindText(m_removeTransaction, 2, transID);
        if (sqlite3_step(m_removeTransaction) != SQLITE_DONE) fail(m_db);
        removed = sqlite3_changes(m_db);
    });
    return removed;
}

int SqliteScoreStore::removeEmail(const std::string& email) {
    int removed = 0;
    write([&] {
        Reset reset{m_removeEmail};
        bindText(m_removeEmail, 1, email);
        if (sqlite3_step(m_removeEmail) != SQLITE_DONE) fail(m_db);
        removed = sqlite3_changes(m_db);
    });
    return removed;
}

// VACUUM INTO reads one snapshot of the database, as a reader does, so writes go on
// meanwhile; the copy is written under a temporary name, flushed, and only then given
// its own, so that a backup cut short never looks whole.
void SqliteScoreStore::backup(const std::string& destination) {
    const std::string partial = destination + ".partial";
    std::remove(partial.c_str());
    sqlite3* db = openDatabase(m_path);
    sqlite3_stmt* vacuum = nullptr;
    try {
        vacuum = prepare(db, "VACUUM INTO ?1");
        bindText(vacuum, 1, partial);
        if (sqlite3_step(vacuum) != SQLITE_DONE) fail(db);
    } catch (...) {
        sqlite3_finalize(vacuum);
        sqlite3_close(db);
        std::remove(partial.c_str());
        throw;
    }
    sqlite3_finalize(vacuum);
    sqlite3_close(db);
    if (!publishBackup(partial, destination)) {
        std::remove(partial.c_str());
        throw std::runtime_error("cannot write " + destination);
    }
}

// --- reads ---

std::vector<score::RemoteEntry> SqliteScoreStore::topList(const std::string& gameID, int difficultyCode, int count) {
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
    if (step != SQLITE_DONE) fail(m_readDb);
    return entries;
}

std::optional<std::string> SqliteScoreStore::statsFor(const std::string& gameID, const std::string& transID) {
    std::lock_guard lock(m_readMutex);
    Reset reset{m_stats};
    bindText(m_stats, 1, gameID);
    bindText(m_stats, 2, transID);
    const int step = sqlite3_step(m_stats);
    if (step == SQLITE_DONE) return std::nullopt;
    if (step != SQLITE_ROW) fail(m_readDb);
    return columnText(m_stats, 0);
}

namespace {

// Every row of a statement; the place is its column `placeColumn`, or else one more than the
// row before it, counting from `firstPlace`, from the row where the difficulty changes.
std::vector<ScoreRow> readRows(sqlite3* db, sqlite3_stmt* statement, int placeColumn, int64_t firstPlace = 1) {
    std::vector<ScoreRow> rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        ScoreRow row = readRow(statement);
        if (placeColumn >= 0) row.place = sqlite3_column_int64(statement, placeColumn);
        else if (rows.empty() || rows.back().difficultyCode != row.difficultyCode) row.place = firstPlace;
        else row.place = rows.back().place + 1;
        rows.push_back(std::move(row));
    }
    if (step != SQLITE_DONE) fail(db);
    return rows;
}

}  // namespace

std::vector<ScoreRow> SqliteScoreStore::leaders(const std::string& gameID, const std::array<int, 3>& difficultyCodes,
                                                int count) {
    std::lock_guard lock(m_readMutex);
    Reset reset{m_leaders};
    bindText(m_leaders, 1, gameID);
    for (int i = 0; i < 3; ++i) sqlite3_bind_int(m_leaders, 2 + i, difficultyCodes[static_cast<size_t>(i)]);
    sqlite3_bind_int(m_leaders, 5, count);
    return readRows(m_readDb, m_leaders, -1);
}

std::vector<ScoreRow> SqliteScoreStore::scorePage(const std::string& gameID, int difficultyCode, int offset,
                                                  int count) {
    std::lock_guard lock(m_readMutex);
    Reset reset{m_page};
    bindText(m_page, 1, gameID);
    sqlite3_bind_int(m_page, 2, difficultyCode);
    sqlite3_bind_int(m_page, 3, count);
    sqlite3_bind_int(m_page, 4, offset);
    return readRows(m_readDb, m_page, -1, int64_t{offset} + 1);
}

std::vector<ScoreRow> SqliteScoreStore::playerScores(const std::string& gameID, const std::string& name, int count) {
    std::lock_guard lock(m_readMutex);
    Reset reset{m_player};
    bindText(m_player, 1, gameID);
    bindText(m_player, 2, name);
    sqlite3_bind_int(m_player, 3, count);
    return readRows(m_readDb, m_player, 8);
}

std::optional<ScoreWithReport> SqliteScoreStore::scoreReport(const std::string& gameID, int difficultyCode,
                                                             const std::string& transID) {
    std::lock_guard lock(m_readMutex);
    Reset reset{m_report};
    bindText(m_report, 1, gameID);
    sqlite3_bind_int(m_report, 2, difficultyCode);
    bindText(m_report, 3, transID);
    const int step = sqlite3_step(m_report);
    if (step == SQLITE_DONE) return std::nullopt;
    if (step != SQLITE_ROW) fail(m_readDb);
    ScoreWithReport found{readRow(m_report), columnText(m_report, 9)};
    found.row.place = sqlite3_column_int64(m_report, 8);
    return found;
}

bool SqliteScoreStore::healthy() {
    std::lock_guard lock(m_readMutex);
    Reset reset{m_health};
    return sqlite3_step(m_health) == SQLITE_ROW;
}
