// The PostgreSQL store through libpq: every statement is prepared on each connection and
// bound per call. Names, addresses, countries and statistics are bytes as the client sent
// them, so they are kept as bytea and travel in binary, whatever the database's encoding.
#include "server/postgresstore.h"

#include <libpq-fe.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

// Read by dumpEnvironment, which hands pg_dump a copy of this process's own environment.
extern char** environ;

namespace {

// One statement parameter: text (numbers, identifiers) or raw bytes.
struct Param {
    std::string value;
    // Selects libpq's parameter format: 1 sends the value as raw bytes (for bytea columns), 0 as
    // text the server parses.
    bool binary = false;
};
Param text(std::string value) { return {std::move(value), false}; }
Param bytes(std::string value) { return {std::move(value), true}; }
// Numbers travel as decimal text, so the server converts them to the column's integer type.
Param number(int64_t value) { return {std::to_string(value), false}; }

// The statements of the store, prepared on every connection by name.
struct Statement {
    // The prepared statement's name, used by both PQprepare and PQexecPrepared on each connection,
    // so it must be unique within kAll.
    const char* name;
    std::string sql;
};
const Statement kFindPost{"find_post",
    "SELECT score FROM scores WHERE game_id = $1 AND difficulty = $2 AND trans_id = $3"};
// RETURNING yields one row only when a row was inserted; on a duplicate (game, difficulty,
// transaction) it yields none, which is how addScore tells a new post from a repeated one.
const Statement kInsert{"insert",
    "INSERT INTO scores (game_id, difficulty, score, level, name, email, country, trans_id, peer, posted_at)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)"
    " ON CONFLICT (game_id, difficulty, trans_id) DO NOTHING RETURNING id"};
// The row lock keeps every other server's piece for this score waiting until this
// transaction ends, so the count it reads is the count it raises.
const Statement kLockForStats{"lock_for_stats",
    "SELECT id, stat_pieces, peer, posted_at FROM scores"
    " WHERE game_id = $1 AND trans_id = $2 AND score = $3 AND difficulty = $4"
    " ORDER BY id DESC LIMIT 1 FOR UPDATE"};
// Run only inside the transaction that took kLockForStats's row lock; $2 is the id that lock
// returned.
const Statement kAppend{"append",
    "UPDATE scores SET stats = stats || $1, stat_pieces = stat_pieces + 1 WHERE id = $2"};
// Equal scores are ordered by id, the lower id first, so the order is stable between calls.
const Statement kTop{"top",
    "SELECT score, name, level, trans_id FROM scores"
    " WHERE game_id = $1 AND difficulty = $2 ORDER BY score DESC, id ASC LIMIT $3"};
// When one transaction number has rows under several difficulties, the newest row (highest id) is
// the one read.
const Statement kStats{"stats",
    "SELECT stats FROM scores WHERE game_id = $1 AND trans_id = $2 ORDER BY id DESC LIMIT 1"};
// A successful run always returns exactly one row, whether or not the table has rows; healthy()
// counts rows only.
const Statement kHealth{"health", "SELECT EXISTS (SELECT 1 FROM scores)"};
const Statement kRemoveTransaction{"remove_transaction",
    "DELETE FROM scores WHERE game_id = $1 AND trans_id = $2"};
const Statement kRemoveEmail{"remove_email", "DELETE FROM scores WHERE email = $1"};
// The web pages' reads; the same as the SQLite store's.
const std::string kColumns = std::string("SELECT ") + kScoreRowColumns;
// The same order as kTop, so the web pages rank rows as the game's top list does.
const std::string kBest = " ORDER BY score DESC, id ASC";
// Ends right after "difficulty = " so each use appends its own parameter number.
const std::string kLeadersOf = kColumns + " FROM scores WHERE game_id = $1 AND difficulty = ";
// Three separately limited selects, one for each difficulty $2, $3 and $4, each capped at $5 rows;
// the parentheses keep every ORDER BY and LIMIT inside its own branch, and readRows numbers places
// from 1 again at each change of difficulty.
const Statement kLeaders{"leaders",
    "(" + kLeadersOf + "$2" + kBest + " LIMIT $5) UNION ALL (" + kLeadersOf + "$3" + kBest +
    " LIMIT $5) UNION ALL (" + kLeadersOf + "$4" + kBest + " LIMIT $5)"};
// $3 is the limit and $4 the offset, matching the order scorePage binds count and offset.
const Statement kPage{"page",
    kColumns + " FROM scores WHERE game_id = $1 AND difficulty = $2" + kBest + " LIMIT $3 OFFSET $4"};
// A player's scores are not consecutive in rank, so the place is computed per row by scorePlaceSql
// over the outer alias "a" and read from the column after kScoreRowColumns.
const Statement kPlayer{"player",
    kColumns + ", " + scorePlaceSql("a") + " FROM scores a WHERE game_id = $1 AND name = $2" + kBest + " LIMIT $3"};
// Columns 0 to 7 are kScoreRowColumns, 8 the place and 9 the stats, the column scoreReport reads
// the report from.
const Statement kReport{"report",
    kColumns + ", " + scorePlaceSql("a") +
    ", stats FROM scores a WHERE game_id = $1 AND difficulty = $2 AND trans_id = $3 LIMIT 1"};
// Every statement here is prepared on each connection by prepareAll; run() can only execute a name
// prepared there.
const Statement* const kAll[] = {&kFindPost, &kInsert, &kLockForStats, &kAppend, &kTop, &kStats, &kHealth,
                                 &kRemoveTransaction, &kRemoveEmail, &kLeaders, &kPage, &kPlayer, &kReport};

// Made once by whichever server connects first; the lock keeps two servers starting
// together from racing to create the same table.
constexpr const char* kSchema =
    "BEGIN;"
    "SELECT pg_advisory_xact_lock(2026121301);"
    "CREATE TABLE IF NOT EXISTS scores ("
    " id BIGSERIAL PRIMARY KEY,"
    " game_id TEXT NOT NULL,"
    " difficulty INTEGER NOT NULL,"
    " score INTEGER NOT NULL,"
    " level INTEGER NOT NULL,"
    " name BYTEA NOT NULL,"
    " email BYTEA NOT NULL,"
    " country BYTEA NOT NULL,"
    " trans_id TEXT NOT NULL,"
    " posted_at BIGINT NOT NULL,"
    " peer TEXT NOT NULL,"
    " stats BYTEA NOT NULL DEFAULT ''::bytea,"
    " stat_pieces INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE (game_id, difficulty, trans_id));"
    "CREATE INDEX IF NOT EXISTS scores_rank ON scores (game_id, difficulty, score DESC, id);"
    "CREATE INDEX IF NOT EXISTS scores_trans ON scores (game_id, trans_id);"
    "CREATE INDEX IF NOT EXISTS scores_email ON scores (email);"
    "CREATE INDEX IF NOT EXISTS scores_name ON scores (game_id, name);"
    "COMMIT";

// A result in binary form, freed however the call that made it ends.
class Result {
public:
    // Takes ownership of the PGresult; it is cleared when this Result goes out of scope, also when
    // check() throws.
    explicit Result(PGresult* result) : m_result(result) {}
    ~Result() { PQclear(m_result); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    int rows() const { return PQntuples(m_result); }
    // Binary results give bytea as raw bytes, and the explicit length keeps any zero bytes inside
    // names or statistics.
    std::string bytesAt(int row, int column) const {
        return std::string(PQgetvalue(m_result, row, column), static_cast<size_t>(PQgetlength(m_result, row, column)));
    }
    // An integer column of 2, 4 or 8 bytes, in network order.
    int64_t numberAt(int row, int column) const {
        const auto* data = reinterpret_cast<const unsigned char*>(PQgetvalue(m_result, row, column));
        const int length = PQgetlength(m_result, row, column);
        // The value starts as all ones when the first byte's top bit is set, which sign-extends: a
        // 4-byte column FF FF FF FE shifts in to -2, while 00 00 01 00 gives 256.
        uint64_t value = (length > 0 && (data[0] & 0x80)) ? ~uint64_t{0} : 0;
        for (int i = 0; i < length; ++i) value = (value << 8) | data[i];
        return static_cast<int64_t>(value);
    }
    // PQcmdTuples gives the count of rows an UPDATE or DELETE touched as text, e.g. "3" for three
    // removed rows.
    int affected() const { return std::atoi(PQcmdTuples(m_result)); }
    // A null result is treated as a fatal error so that check() throws.
    ExecStatusType status() const { return m_result ? PQresultStatus(m_result) : PGRES_FATAL_ERROR; }
    // The result's own message is preferred, the connection's otherwise; trailing newlines are
    // stripped so the message fits on one log line.
    std::string error(const PGconn* conn) const {
        std::string why = m_result ? PQresultErrorMessage(m_result) : "";
        if (why.empty()) why = PQerrorMessage(conn);
        while (!why.empty() && why.back() == '\n') why.pop_back();
        return why;
    }

private:
    PGresult* m_result;
};

// pg_dump's environment: ours, with every connection setting of the URL given as the
// variable libpq reads it from, so that no password shows in the process list.
std::vector<std::string> dumpEnvironment(const std::string& url) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (!options) {
        const std::string why = error ? error : "out of memory";
        PQfreemem(error);
        throw std::runtime_error("bad database address: " + why);
    }
    std::vector<std::string> variables;
    std::vector<std::string> names;
    // Only settings that have both a value and an environment variable are passed; each yields
    // "NAME=value", and "NAME=" is kept for filtering the inherited environment.
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (!option->val || !option->envvar) continue;
        names.push_back(std::string(option->envvar) + "=");
        variables.push_back(names.back() + option->val);
    }
    PQconninfoFree(options);
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable(*entry);
        bool replaced = false;
        // Inherited variables of the same name are dropped so the URL's values win; the recorded
        // names end in '=', so dropping PGHOST keeps PGHOSTADDR.
        for (const std::string& name : names) replaced = replaced || variable.starts_with(name);
        if (!replaced) variables.emplace_back(variable);
    }
    return variables;
}

// Runs a program found on the PATH with the environment given; its exit status, or -1.
int runProgram(std::vector<std::string> arguments, std::vector<std::string> environment) {
    std::vector<char*> argv, envp;
    // argv and envp point into the by-value copies, which live until this call returns; both
    // arrays end with nullptr.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // A program that cannot be spawned (e.g. not on the PATH) gives -1, as does a child killed by
    // a signal below.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other failure gives -1.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// One connection with every statement prepared on it.
class PostgresScoreStore::Connection {
public:
    explicit Connection(const std::string& url) {
        // The URL's own settings win over these, which come first.
        const char* keywords[] = {"connect_timeout", "options", "fallback_application_name", "dbname", nullptr};
        // connect_timeout is in seconds and statement_timeout in milliseconds, so a connection
        // attempt waits 5 seconds and a statement runs at most 10.
        const char* values[] = {"5", "-c statement_timeout=10000", "clatterbox-scoreserver", url.c_str(), nullptr};
        // The final 1 makes libpq expand the dbname value as a full connection string, so the
        // URL's settings override the keywords before it.
        m_conn = PQconnectdbParams(keywords, values, 1);
        // The connection is finished on failure too, so nothing leaks when the constructor throws.
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const std::string why = m_conn ? PQerrorMessage(m_conn) : "out of memory";
            PQfinish(m_conn);
            throw std::runtime_error("cannot connect to the database: " + why);
        }
        // Notices ("relation already exists") are not errors and go nowhere.
        PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
    }
    ~Connection() { PQfinish(m_conn); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Used after a failure to tell a lost connection from a failed statement; only a lost one is
    // dropped from the pool or retried.
    bool broken() const { return PQstatus(m_conn) != CONNECTION_OK; }

    // Called only for the store's first connection; every later connection only prepares.
    void createSchema() { command(kSchema); }
    void prepareAll() {
        for (const Statement* statement : kAll) {
            Result result(PQprepare(m_conn, statement->name, statement->sql.c_str(), 0, nullptr));
            check(result, PGRES_COMMAND_OK);
        }
    }

    // Runs a prepared statement; the result's columns come in binary.
    std::unique_ptr<Result> run(const Statement& statement, const std::vector<Param>& params) {
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        for (const Param& param : params) {
            // Text values need no lengths: std::string's data() ends with a zero byte, and libpq
            // reads lengths only for binary parameters.
            values.push_back(param.value.data());
            lengths.push_back(static_cast<int>(param.value.size()));
            formats.push_back(param.binary ? 1 : 0);
        }
        // The final 1 asks for every result column in binary, which is why numberAt decodes
        // network-order integers.
        auto result = std::make_unique<Result>(PQexecPrepared(m_conn, statement.name, static_cast<int>(params.size()),
                                                              values.data(), lengths.data(), formats.data(), 1));
        // SELECTs and statements with RETURNING end in TUPLES_OK, UPDATE and DELETE in COMMAND_OK;
        // both pass.
        check(*result, PGRES_TUPLES_OK, PGRES_COMMAND_OK);
        return result;
    }

    // Runs `work` between BEGIN and COMMIT; any failure rolls it back.
    template <typename Work>
    auto inTransaction(Work work) {
        command("BEGIN");
        try {
            auto value = work();
            command("COMMIT");
            return value;
        } catch (...) {
            // A failed COMMIT also lands here; ROLLBACK is sent only on a live connection and its
            // own result is discarded so the original exception propagates.
            if (!broken()) PQclear(PQexec(m_conn, "ROLLBACK"));
            throw;
        }
    }

private:
    // A fixed command with no values in it.
    void command(const char* sql) {
        Result result(PQexec(m_conn, sql));
        check(result, PGRES_COMMAND_OK);
    }

    // alsoGood defaults to COMMAND_OK, so callers wanting only that status can pass it alone.
    void check(const Result& result, ExecStatusType good, ExecStatusType alsoGood = PGRES_COMMAND_OK) const {
        const ExecStatusType status = result.status();
        if (status != good && status != alsoGood) throw std::runtime_error("database: " + result.error(m_conn));
    }

    PGconn* m_conn = nullptr;
};

PostgresScoreStore::PostgresScoreStore(std::string url, int maxConnections)
    : m_url(std::move(url)), m_maxConnections(std::max(maxConnections, 1)) {
    // The first connection is opened, given the schema and prepared before the constructor
    // returns, so an unreachable database fails construction.
    auto first = std::make_unique<Connection>(m_url);
    first->createSchema();
    first->prepareAll();
    m_idle.push_back(std::move(first));
    m_open = 1;
}

PostgresScoreStore::~PostgresScoreStore() = default;

std::unique_ptr<PostgresScoreStore::Connection> PostgresScoreStore::take() {
    std::unique_lock lock(m_poolMutex);
    // Waits until a connection is idle or there is room to open another; giveBack and a failed
    // open wake it.
    m_returned.wait(lock, [this] { return !m_idle.empty() || m_open < m_maxConnections; });
    if (!m_idle.empty()) {
        // The most recently returned connection is reused first.
        auto connection = std::move(m_idle.back());
        m_idle.pop_back();
        return connection;
    }
    // The slot is counted before unlocking, so threads opening at the same time cannot together
    // exceed m_maxConnections.
    ++m_open;
    lock.unlock();
    try {
        auto connection = std::make_unique<Connection>(m_url);
        connection->prepareAll();
        return connection;
    } catch (...) {
        // A failed open gives its slot back and wakes one waiter, which may then try to open
        // again.
        lock.lock();
        --m_open;
        m_returned.notify_one();
        throw;
    }
}

void PostgresScoreStore::giveBack(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(m_poolMutex);
    // A broken connection is destroyed here with its unique_ptr and its slot freed; a live one
    // returns to the idle list.
    if (connection->broken()) --m_open;
    else m_idle.push_back(std::move(connection));
    m_returned.notify_one();
}

template <typename Work>
auto PostgresScoreStore::withConnection(Work work, Retry retry) {
    // At most two attempts, each with a connection from take(). Only a failure that left the
    // connection broken is retried, and not under Retry::Never; a failing statement on a live
    // connection throws at once. E.g. a dropped connection frees its slot in giveBack, and attempt
    // 2 may open a fresh one.
    for (int attempt = 1;; ++attempt) {
        std::unique_ptr<Connection> connection = take();
        try {
            auto value = work(*connection);
            giveBack(std::move(connection));
            return value;
        } catch (...) {
            const bool broken = connection->broken();
            giveBack(std::move(connection));
            if (!broken || retry == Retry::Never || attempt == 2) throw;
        }
    }
}

// If an insert is stored but its connection breaks before the answer comes, the retry meets the
// conflict and kFindPost finds the same score, so the post is reported as Replayed.
PostResult PostgresScoreStore::addScore(const PostedScore& posted) {
    return withConnection([&](Connection& db) {
        const auto inserted = db.run(kInsert, {text(posted.gameID), number(posted.difficultyCode), number(posted.score),
                                               number(posted.level), bytes(posted.name), bytes(posted.email),
                                               bytes(posted.country), text(posted.transID), text(posted.peer),
                                               number(posted.postedAt)});
        if (inserted->rows() == 1) return PostResult::Stored;
        // Another row holds the transaction: the same score is this post again.
        const auto stored =
            db.run(kFindPost, {text(posted.gameID), number(posted.difficultyCode), text(posted.transID)});
        // A different score under the same transaction, or no row when the matching row is gone
        // between the two statements, gives TransactionTaken.
        return stored->rows() == 1 && stored->numberAt(0, 0) == posted.score ? PostResult::Replayed
                                                                             : PostResult::TransactionTaken;
    });
}

AppendResult PostgresScoreStore::appendStats(const StatsPiece& piece) {
    return withConnection([&](Connection& db) {
        // The lock, the check and the append share one transaction, and the whole call is not
        // retried after a lost connection.
        return db.inTransaction([&] {
            const auto row = db.run(kLockForStats, {text(piece.gameID), text(piece.transID), number(piece.score),
                                                    number(piece.difficultyCode)});
            // No matching score: the transaction commits having changed nothing.
            if (row->rows() == 0) return AppendResult::NoSuchScore;
            // statsAllowed decides from stat_pieces, peer and posted_at (columns 1 to 3); only
            // Stored appends, to the row whose id is column 0.
            const AppendResult allowed = statsAllowed(piece, static_cast<int>(row->numberAt(0, 1)),
                                                      row->bytesAt(0, 2), row->numberAt(0, 3));
            if (allowed == AppendResult::Stored) db.run(kAppend, {bytes(piece.text), number(row->numberAt(0, 0))});
            return allowed;
        });
    }, Retry::Never);
}

std::vector<score::RemoteEntry> PostgresScoreStore::topList(const std::string& gameID, int difficultyCode, int count) {
    return withConnection([&](Connection& db) {
        // The count is bound as the LIMIT, so at most count entries come back.
        const auto rows = db.run(kTop, {text(gameID), number(difficultyCode), number(count)});
        std::vector<score::RemoteEntry> entries;
        for (int row = 0; row < rows->rows(); ++row) {
            score::RemoteEntry entry;
            entry.score = static_cast<int32_t>(rows->numberAt(row, 0));
            entry.name = rows->bytesAt(row, 1);
            entry.level = static_cast<int32_t>(rows->numberAt(row, 2));
            entry.transID = rows->bytesAt(row, 3);
            entries.push_back(std::move(entry));
        }
        return entries;
    });
}

std::optional<std::string> PostgresScoreStore::statsFor(const std::string& gameID, const std::string& transID) {
    return withConnection([&](Connection& db) -> std::optional<std::string> {
        const auto rows = db.run(kStats, {text(gameID), text(transID)});
        if (rows->rows() == 0) return std::nullopt;
        // A row with no statistics yet gives an empty string, not nullopt; nullopt means no row
        // for the transaction.
        return rows->bytesAt(0, 0);
    });
}

namespace {

// The ScoreRow of each row, from the columns kScoreRowColumns names; the place is the column
// after them when `placed`, else one more than the row before, counting from `firstPlace`
// from each row whose difficulty differs from the one before.
std::vector<ScoreRow> readRows(const Result& rows, bool placed, int64_t firstPlace = 1) {
    std::vector<ScoreRow> found;
    for (int i = 0; i < rows.rows(); ++i) {
        ScoreRow row;
        row.difficultyCode = static_cast<int>(rows.numberAt(i, 0));
        row.score = static_cast<int32_t>(rows.numberAt(i, 1));
        row.level = static_cast<int32_t>(rows.numberAt(i, 2));
        row.name = rows.bytesAt(i, 3);
        row.country = rows.bytesAt(i, 4);
        row.transID = rows.bytesAt(i, 5);
        row.postedAt = rows.numberAt(i, 6);
        row.hasReport = rows.numberAt(i, 7) != 0;
        // Column 8 exists only in kPlayer and kReport. Otherwise, for rows of difficulties 1, 1, 2
        // and firstPlace 1 the places are 1, 2, 1; scorePage with offset 20 numbers 21, 22 and so
        // on.
        if (placed) row.place = rows.numberAt(i, 8);
        else if (found.empty() || found.back().difficultyCode != row.difficultyCode) row.place = firstPlace;
        else row.place = found.back().place + 1;
        found.push_back(std::move(row));
    }
    return found;
}

}  // namespace

std::vector<ScoreRow> PostgresScoreStore::leaders(const std::string& gameID, const std::array<int, 3>& difficultyCodes,
                                                  int count) {
    return withConnection([&](Connection& db) {
        return readRows(*db.run(kLeaders, {text(gameID), number(difficultyCodes[0]), number(difficultyCodes[1]),
                                           number(difficultyCodes[2]), number(count)}),
                        false);
    });
}

std::vector<ScoreRow> PostgresScoreStore::scorePage(const std::string& gameID, int difficultyCode, int offset,
                                                    int count) {
    return withConnection([&](Connection& db) {
        // The first place is computed in 64 bits, so an offset of INT_MAX cannot overflow int.
        return readRows(*db.run(kPage, {text(gameID), number(difficultyCode), number(count), number(offset)}), false,
                        int64_t{offset} + 1);
    });
}

std::vector<ScoreRow> PostgresScoreStore::playerScores(const std::string& gameID, const std::string& name,
                                                       int count) {
    return withConnection([&](Connection& db) {
        // Names are stored as bytea, so the name is bound as raw bytes to compare byte for byte.
        return readRows(*db.run(kPlayer, {text(gameID), bytes(name), number(count)}), true);
    });
}

std::optional<ScoreWithReport> PostgresScoreStore::scoreReport(const std::string& gameID, int difficultyCode,
                                                               const std::string& transID) {
    return withConnection([&](Connection& db) -> std::optional<ScoreWithReport> {
        const auto rows = db.run(kReport, {text(gameID), number(difficultyCode), text(transID)});
        if (rows->rows() == 0) return std::nullopt;
        // front() has a row because rows() is not 0 here; the report's statistics are column 9.
        return ScoreWithReport{readRows(*rows, true).front(), rows->bytesAt(0, 9)};
    });
}

// Any exception, also a failure to connect inside take(), reports unhealthy instead of
// propagating; a lost connection is retried once first.
bool PostgresScoreStore::healthy() {
    try {
        return withConnection([](Connection& db) { return db.run(kHealth, {})->rows() == 1; });
    } catch (const std::exception&) {
        return false;
    }
}

int PostgresScoreStore::removeTransaction(const std::string& gameID, const std::string& transID) {
    // Returns the count of rows deleted, which may be more than one when the transaction number
    // has rows under several difficulties.
    return withConnection(
        [&](Connection& db) { return db.run(kRemoveTransaction, {text(gameID), text(transID)})->affected(); });
}

int PostgresScoreStore::removeEmail(const std::string& email) {
    // Not limited to one game: every row with this address is deleted.
    return withConnection([&](Connection& db) { return db.run(kRemoveEmail, {bytes(email)})->affected(); });
}

// The dump is written under a temporary name, flushed, and only then given its own, so
// that a backup cut short never looks whole. pg_restore reads it back.
void PostgresScoreStore::backup(const std::string& destination) {
    const std::string partial = destination + ".partial";
    // A partial file left by an earlier cut-short backup is removed first.
    std::remove(partial.c_str());
    // The connection settings, password included, reach pg_dump only through its environment; its
    // command line names just the format and the file.
    const int status = runProgram({"pg_dump", "--format=custom", "--no-password", "--file=" + partial},
                                  dumpEnvironment(m_url));
    // On a pg_dump failure or a failed publishBackup the partial file is removed, so no incomplete
    // dump is left behind.
    if (status != 0 || !publishBackup(partial, destination)) {
        std::remove(partial.c_str());
        throw std::runtime_error(status != 0 ? "pg_dump failed" : "cannot write " + destination);
    }
}
