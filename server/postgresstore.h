// The shared store: a PostgreSQL database that several score servers can write to at
// once. Every rule is kept by the database itself (a unique transaction per game and
// difficulty, a row lock around each statistics piece), not by any one process.
#pragma once

#include "server/scorestore.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PostgresScoreStore final : public ScoreStore {
public:
    // Connects to the database `url` names ("postgresql://user@host:port/name?..."),
    // creating the table when it is missing; throws std::runtime_error on failure.
    explicit PostgresScoreStore(std::string url, int maxConnections = kDefaultConnections);
    ~PostgresScoreStore() override;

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
    // Runs pg_dump, which reads one snapshot of the database while writes go on.
    void backup(const std::string& destination) override;

    // Connections one server opens at most; requests beyond them wait for one.
    static constexpr int kDefaultConnections = 16;

    class Connection;

private:
    // Runs `work` on a connection of the pool. A connection found broken is dropped, and
    // the work tried once more on a new one unless running it twice could store twice: a
    // score committed before its answer was lost is a replay the second time, but a
    // statistics piece would be appended again.
    enum class Retry { Once, Never };
    template <typename Work>
    auto withConnection(Work work, Retry retry = Retry::Once);
    std::unique_ptr<Connection> take();
    void giveBack(std::unique_ptr<Connection> connection);

    const std::string m_url;
    const int m_maxConnections;
    std::mutex m_poolMutex;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<Connection>> m_idle;
    int m_open = 0;   // connections open, idle or in use
};
