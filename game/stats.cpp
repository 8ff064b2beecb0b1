// The statistics report of a game: "stats.txt", newest first, and the clipboard.
#include "game/frmMain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Days since 1970-01-01 of a calendar date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int64_t secondsOf(const plat::DateTime& t) {
    return daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400 +
           t.hour * 3600 + t.minute * 60 + t.second;
}

// A fixed general date: the short date, a space, the long time.
std::string dateText(const plat::DateTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

std::string difficultyName(int32_t difficulty) {
    switch (difficulty) {
        case 1: return "Easy";
        case 2: return "Normal";
        case 3: return "Crazy";
        default: return "";
    }
}

}  // namespace

int64_t frmMain::secondsSinceGameStart() {
    const int64_t elapsed = secondsOf(platform.currentDateTime()) - secondsOf(dtmGameStart);
    return elapsed < 0 ? 0 : elapsed;
}

std::string frmMain::durationText(int64_t seconds) {
    const int64_t hours = (seconds / 3600) % 24;
    const int64_t minutes = (seconds / 60) % 60;
    const int64_t secs = seconds % 60;
    std::string text;
    auto add = [&](int64_t value, const char* one, const char* many) {
        if (value == 0) return;
        if (!text.empty()) text += ' ';
        text += std::to_string(value) + (value == 1 ? one : many);
    };
    add(hours, " hour", " hours");
    add(minutes, " minute", " minutes");
    add(secs, " second", " seconds");
    return text;
}

// One decimal, an exact half rounded away from zero (as "##0.0%" does; printf would
// round it to even): counted in whole tenths of a percent.
std::string frmMain::percentText(int32_t part, int32_t whole) {
    const int64_t divisor = std::llabs(whole == 0 ? 1 : int64_t{whole});
    const int64_t tenths = (std::llabs(int64_t{part}) * 2000 + divisor) / (2 * divisor);
    const bool negative = tenths != 0 && (part < 0) != (whole < 0);
    return (negative ? "-" : "") + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

void frmMain::statsLine(const std::string& text) {
    strStats += text;
    strStats += "\r\n";
}

// The new report, then the older reports copied from the old file as it is read, in pieces:
// reading ends where the kept reports end, and no report is held whole, so a file of any
// length keeps its newest reports. Written under another name and renamed into place: a
// crash, or a read that fails half-way, keeps the old file. A missing file holds no older
// report.
void frmMain::writeStatsFile() {
    constexpr size_t kPieceBytes = 64 * 1024;
    const std::string path = plat::joinPath(platform.programFolder(), gamefiles::kStatsFile);
    plat::writeFileAtomic(path, [&](const plat::PieceWriter& put) {
        if (!put(strStats)) return false;
        gamefiles::OlderReportsCopy older;
        bool copied = true, taken = false;
        const bool read = plat::readFileInPieces(path, kPieceBytes, [&](std::string_view piece) {
            taken = true;
            copied = older.take(piece, put);
            return copied && !older.done();
        });
        return copied && (read || !taken) && older.finish(put);
    });
}

void frmMain::writeStatsReport() {
    platform.setClipboardText("");
    strStats.clear();

    statsLine("***Statistics for Game Started on " + dateText(dtmGameStart));
    statsLine("");
    if (lngCheatsUsed > 0)
        statsLine("Can't play like the rest of us, eh? You used " + std::to_string(lngCheatsUsed) +
                  " cheats throughout the game.");
    // The position named is the place this game's score was filed at. The last place that
    // holds an equal score is the same place whenever the score got in, as an equal score
    // filed earlier stays above it; but when it did not get in (ten equal scores already, or
    // a 0-point game on an empty table, whose places all hold 0) that place belongs to
    // another game or to nobody, and the report would promise a place the table never gave.
    const std::string score = std::to_string(lngScore);
    if (intFiledPosition != 0)
        statsLine("Final Score: " + score + "; this earns position " + std::to_string(intFiledPosition) +
                  " in local top ten");
    else
        statsLine("Final Score: " + score + "; not high enough to reach local top ten");
    statsLine("Final Level: " + std::to_string(lngLevel));
    statsLine("Difficulty: " + difficultyName(lngDifficulty));
    statsLine("Game Duration: " + durationText(secondsSinceGameStart()));
    statsLine("You moved " + std::to_string(lngMoves) + " times during the game, and crashed into a wall " +
              std::to_string(lngWallCrashes) + " times");
    statsLine("You created a total of " + std::to_string(lngGoodItemsCreated) + " good items, and picked up " +
              std::to_string(lngGoodItemsCollected) + " of them (" +
              percentText(lngGoodItemsCollected, lngGoodItemsCreated) + ")");
    statsLine("A total of " + std::to_string(lngBadItemsCreated) + " nasty items were created, and 1D1 bot picked up " +
              std::to_string(lngBadItemsTriggered) + " of them (" +
              percentText(lngBadItemsTriggered, lngBadItemsCreated) + ")");
    statsLine("You stole " + std::to_string(lngBadItemsDisarmed) + " nasty items, and 1D1 bot stole " +
              std::to_string(lngGoodItemsStolen) + " of your items");
    const int32_t entries = std::min<int32_t>(arrLevelLog[0].lngLevel, static_cast<int32_t>(arrLevelLog.size()) - 1);
    for (int32_t i = 1; i <= entries; ++i) {
        const LevelLogEntry& entry = arrLevelLog[i];
        if (entry.lngLevel >= 0) statsLine("Level " + std::to_string(entry.lngLevel) + ":");
        else if (entry.lngLevel == -1) statsLine("Coin Shower Bonus:");
        else if (entry.lngLevel == -2) statsLine("Mine Field Bonus:");
        statsLine(entry.strText);
    }
    statsLine("");

    writeStatsFile();

    platform.setClipboardText(strStats);
}
