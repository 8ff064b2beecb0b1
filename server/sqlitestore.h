// The embedded store: one SQLite file of posted scores with their statistics.
#pragma once

#include "server/scorestore.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SqliteScoreStore final : public ScoreStore {
public:
    // Opens (creating when needed) the database file; throws std::runtime_error on failure.
    // `logLimit`: pages the write-ahead log may hold before writing waits for it to be
    // moved into the file and started again from its beginning.
    explicit SqliteScoreStore(const std::string& path, int logLimit = kDefaultLogLimit);
    // Finishes every write already asked for, then closes the file with the log moved into it.
    ~SqliteScoreStore() override;

    PostResult addScore(const PostedScore& posted) override;
    AppendResult appendStats(const StatsPiece& piece) override;
    std::vector<score::RemoteEntry> topList(const std::string& gameID, int difficultyCode, int count) override;
    std::optional<std::string> statsFor(const std::string& gameID, const std::string& transID) override;
    bool healthy() override;
    std::vector<ScoreRow> leaders(const std::string& gameID, const std::array<int, 3>& difficultyCodes,
                                  int count) override;
    std::vector<ScoreRow> scorePage(const std::string& gameID, int difficultyCode, int offset, int count) override;
    std::vector<ScoreRow> playerScores(const std::string& gameID, const std::string& name, int count) override;
    std::optional<ScoreWithReport> scoreReport(const std::string& gameID, int difficultyCode,
                                               const std::string& transID) override;
    int removeTransaction(const std::string& gameID, const std::string& transID) override;
    int removeEmail(const std::string& email) override;
    void backup(const std::string& destination) override;

private:
    // One write waiting for the writer thread; `work` runs inside its transaction.
    struct WriteJob {
        std::function<void()> work;
        std::exception_ptr error;
        std::promise<void> committed;
    };

    // Queues the work for the writer thread and waits until it is committed and flushed
    // to the disk (or failed).
    void write(std::function<void()> work);
    void inTransaction(const std::function<void()>& work);
    void writerLoop();
    void commitBatch(const std::vector<WriteJob*>& batch);
    void afterCommit(int logPages);
    void checkpointerLoop();
    static int onCommit(void* store, sqlite3* db, const char* name, int logPages);
    void closeAll();

    PostResult insertScore(const PostedScore& posted);
    AppendResult appendPiece(const StatsPiece& piece);

    const std::string m_path;

    // Writes go through one thread and one connection: whatever queued while a
    // transaction ran is committed together in the next, so a busy server commits far
    // less often than it is asked to.
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_findPost = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_findForStats = nullptr;
    sqlite3_stmt* m_append = nullptr;
    sqlite3_stmt* m_removeTransaction = nullptr;
    sqlite3_stmt* m_removeEmail = nullptr;
    std::mutex m_queueMutex;
    std::condition_variable m_queued;      // the writer thread waits for work
    std::vector<WriteJob*> m_queue;
    bool m_stopWriting = false;
    int m_committedLogPages = 0;           // the log's size after the last commit (writer thread)
    std::thread m_writer;

    // Checkpoints run on a connection and thread of their own, never inside a commit: one
    // whenever the log has grown by m_checkpointPages. Past m_logLimit, they follow each
    // other until at most m_restartTail pages are left to move (or what is left stops
    // shrinking); then writing waits while the rest is moved and the log starts again. At
    // twice the limit writing waits anyway, so the log file holds at most twice the limit
    // and one transaction. Each checkpoint flushes what it moved to the disk at once, so
    // that the wait has little left to flush.
    const int m_logLimit;
    const int m_checkpointPages;
    const int m_restartTail;
    sqlite3* m_checkpointDb = nullptr;
    std::mutex m_checkpointMutex;
    std::condition_variable m_checkpointChanged;
    int m_logPages = 0;                    // pages in the log
    int m_pagesInFile = 0;                 // of those, pages already moved into the file
    int m_lastTail = 0;                    // pages left to move when the checkpointer last looked
    int m_checkpointDueAt = 0;             // the log size at which the next checkpoint runs
    bool m_holdWrites = false;             // writing is to wait for the log to start again
    bool m_writesHeld = false;             // the writer waits (or has stopped for good)
    bool m_stopCheckpointing = false;
    std::thread m_checkpointer;

    // Reads share one connection under their own lock and go on beside the writes.
    std::mutex m_readMutex;
    sqlite3* m_readDb = nullptr;
    sqlite3_stmt* m_top = nullptr;
    sqlite3_stmt* m_stats = nullptr;
    sqlite3_stmt* m_health = nullptr;
    sqlite3_stmt* m_leaders = nullptr;
    sqlite3_stmt* m_page = nullptr;
    sqlite3_stmt* m_player = nullptr;
    sqlite3_stmt* m_report = nullptr;
};
