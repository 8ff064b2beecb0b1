// Picks the store a --db value names; what both stores share.
#include "server/scorestore.h"

#include "server/postgresstore.h"
#include "server/sqlitestore.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

AppendResult statsAllowed(const StatsPiece& piece, int pieces, const std::string& poster, int64_t postedAt) {
    // Rows stored before the poster was kept have no address, and match nobody.
    if (poster.empty() || poster != piece.peer) return AppendResult::NotThePoster;
    if (postedAt < piece.postedSince) return AppendResult::TooLate;
    if (pieces >= piece.maxPieces) return AppendResult::Full;
    return AppendResult::Stored;
}

const char* const kScoreRowColumns =
    "difficulty, score, level, name, country, trans_id, posted_at, stat_pieces > 0";

// One more than the scores of its difficulty that rank above it: higher, or as high and
// posted before it. Two counts, so that each is one range of the index scores_rank.
std::string scorePlaceSql(const std::string& row) {
    const std::string same = "FROM scores b WHERE b.game_id = " + row + ".game_id AND b.difficulty = " + row +
                             ".difficulty AND b.score ";
    return "(SELECT count(*) " + same + "> " + row + ".score) + (SELECT count(*) " + same + "= " + row +
           ".score AND b.id < " + row + ".id) + 1";
}

namespace {

bool flushFile(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

}  // namespace

bool publishBackup(const std::string& partial, const std::string& destination) {
    if (!flushFile(partial, O_RDONLY) || std::rename(partial.c_str(), destination.c_str()) != 0) return false;
    const std::filesystem::path folder = std::filesystem::absolute(destination).parent_path();
    return flushFile(folder.string(), O_RDONLY | O_DIRECTORY);
}

bool isPostgresUrl(const std::string& database) {
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

std::unique_ptr<ScoreStore> openScoreStore(const std::string& database, int logLimit) {
    if (isPostgresUrl(database)) return std::make_unique<PostgresScoreStore>(database);
    return std::make_unique<SqliteScoreStore>(database, logLimit);
}
