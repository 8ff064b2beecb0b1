// Picks the store a --db value names.
#include "server/scorestore.h"

#include "server/sqlitestore.h"

std::unique_ptr<ScoreStore> openScoreStore(const std::string& database, int logLimit) {
    return std::make_unique<SqliteScoreStore>(database, logLimit);
}
