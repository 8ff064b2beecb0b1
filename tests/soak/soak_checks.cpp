// The soak's checks of the running game, of a finished game and of the files it wrote.
#include "soak_checks.h"

#include "game/sequential.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace soak {
namespace {

// Reads the whole file in binary mode, so CR LF pairs reach the line checks unchanged. A file that
// cannot be opened gives an empty string, which the value counts below then report as holding no
// values.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lines ended by carriage return and line feed; false when a line ends otherwise.
bool splitCrlfLines(const std::string& text, std::vector<std::string>& lines) {
    lines.clear();
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return false;
        const std::string line = text.substr(at, end - at);
        // A lone CR or LF inside a line also fails. For example, "a\nb\r\n" is rejected here
        // rather than split into two lines.
        if (line.find_first_of("\r\n") != std::string::npos) return false;
        lines.push_back(line);
        at = end + 2;
    }
    return true;
}

// Collects failures instead of stopping at the first, so one pass of a check reports every problem
// it finds.
class Expect {
public:
    explicit Expect(Problems& problems) : m_problems(problems) {}
    void operator()(bool ok, const std::string& what) {
        if (!ok) m_problems.push_back(what);
    }

private:
    Problems& m_problems;
};

// The field may hold fewer coins than are still needed only for shorter spells than this: 30 s of
// continuous shortfall in game mode.
constexpr int64_t kCoinsShortMs = 30000;

std::string at(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

}  // namespace

// The reader works on the same folder as the game, so it reads the files back as the next start of
// the program would. The names already in the folder are recorded here, and the stray-file check
// in checkFiles allows them.
Checker::Checker(const std::string& folder)
    : m_folder(folder), m_reading({.folder = folder, .seed = std::nullopt}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        m_startingFiles.insert(entry.path().filename().string());
    // checkFiles builds the expected lines of game_cheats.txt from m_reader.arrCheats, so the
    // reader's code table is set up once here.
    m_reader.resetCheats();
}

void Checker::checkPlay(frmMain& game, int64_t nowMs, Problems& problems) {
    Expect expect(problems);
    expect(game.lngDifficulty >= 1 && game.lngDifficulty <= 3, "difficulty " + std::to_string(game.lngDifficulty));
    expect(game.lngLevel >= 1 && game.lngLevel <= 200, "level " + std::to_string(game.lngLevel));
    expect(game.lngScore >= 0, "score " + std::to_string(game.lngScore));
    // A running game must have health left. checkGameOver expects the opposite.
    expect(game.lngHealth > 0, "health " + std::to_string(game.lngHealth) + " while the game goes on");
    expect(game.lngCheatsUsed >= 0, "cheats used " + std::to_string(game.lngCheatsUsed));
    expect(game.lngMusicVolume >= -3000 && game.lngMusicVolume <= 0,
           "music volume " + std::to_string(game.lngMusicVolume));
    expect(game.isInsideField(game.intPlayerX, game.intPlayerY),
           "the player outside the field at " + at(game.intPlayerX, game.intPlayerY));
    expect(game.intCoinsCollected >= 0 && game.intCoinsCollected <= game.intCoinsNeeded,
           "coins collected " + std::to_string(game.intCoinsCollected) + " of " +
               std::to_string(game.intCoinsNeeded));

    // Counts the active slots 1..last of a table, each of which must lie inside the field.
    const auto activeInside = [&](const char* table, const auto& slots, int last) {
        int active = 0;
        for (int i = 1; i <= last; ++i) {
            if (!slots[i].blnActive) continue;
            ++active;
            expect(game.isInsideField(slots[i].intX, slots[i].intY),
                   std::string(table) + " " + std::to_string(i) + " outside the field at " +
                       at(slots[i].intX, slots[i].intY));
        }
        return active;
    };

    // Every coin on the field is one still needed. Fewer lie there only for a moment (a
    // level ending early, a bonus round closing); for long, the level could not be won.
    const int coinsLeft = game.intCoinsNeeded - game.intCoinsCollected;
    const int coinsOnField = activeInside("coin", game.arrCoins, 50);
    expect(coinsOnField <= coinsLeft, std::to_string(coinsOnField) + " coins on the field, " +
                                          std::to_string(coinsLeft) + " still needed");
    // watchGame calls this about every 250 ms while in play. A gap of more than 1 s means play was
    // left and entered again, so an old shortfall should not carry over.
    const bool freshLook = nowMs - m_lastPlayCheck > 1000;   // a new game, or back from the menus
    m_lastPlayCheck = nowMs;
    // The timer restarts whenever the counts match, the game is paused, or play is newly entered.
    // Only a shortfall that lasts unbroken in game mode can fail. For example, with 3 coins needed
    // and 2 on the field from 10000 ms, the check fails at 40000 ms, since 30000 is not below
    // kCoinsShortMs.
    if (coinsOnField == coinsLeft || game.strMode != Mode::Game || freshLook) m_coinsShortSince = nowMs;
    expect(nowMs - m_coinsShortSince < kCoinsShortMs,
           std::to_string(coinsLeft) + " coins still needed but " + std::to_string(coinsOnField) +
               " on the field for " + std::to_string((nowMs - m_coinsShortSince) / 1000) + " s");
    expect(game.intSpeechCount >= 0 && game.intSpeechCount <= 50,
           "speech queue length " + std::to_string(game.intSpeechCount));
    // Entry 0's lngLevel is used as the index of the current log entry. watchGame reads
    // arrLevelLog[arrLevelLog[0].lngLevel], so that index must stay within 1..200.
    expect(game.arrLevelLog[0].lngLevel >= 1 && game.arrLevelLog[0].lngLevel <= 200,
           "level log index " + std::to_string(game.arrLevelLog[0].lngLevel));
    expect(game.intStreakNext >= 1 && game.intStreakNext <= 20,
           "coin streak index " + std::to_string(game.intStreakNext));
    for (int tool = 1; tool <= 4; ++tool)
        expect(game.arrTools[tool] >= 0, "tool " + std::to_string(tool) + " count " + std::to_string(game.arrTools[tool]));

    // Index 0 of every table is never used; the last slot of some stays free.
    expect(!game.arrCoins[0].blnActive && !game.arrMovers[0].blnActive && !game.arrBoardItems[0].blnActive &&
               !game.arrBombs[0].blnActive && !game.arrOilSlicks[0].blnActive,
           "slot 0 of a table in use");
    // The last slot of the mover, bomb and oil tables must stay free. activeInside still scans up
    // to that slot, so a used one also shows in the counts.
    expect(!game.arrMovers[30].blnActive, "mover slot 30 in use");
    expect(!game.arrBombs[50].blnActive, "bomb slot 50 in use");
    expect(!game.arrOilSlicks[30].blnActive, "oil slot 30 in use");

    activeInside("mover", game.arrMovers, 30);
    const int items = activeInside("item", game.arrBoardItems, 40);
    const int bombs = activeInside("bomb", game.arrBombs, 50);
    const int slicks = activeInside("oil slick", game.arrOilSlicks, 30);
    // Covers slots 1..40, the same range activeInside uses for items. Of those, only the items of
    // kind 10 count as pieces.
    const auto pieces = std::count_if(game.arrBoardItems.begin() + 1, game.arrBoardItems.begin() + 41,
                                      [](const BoardItem& item) { return item.blnActive && item.intKind == 10; });
    expect(items == game.lngItemsOnBoard, std::to_string(items) + " items on the field, counted " +
                                              std::to_string(game.lngItemsOnBoard));
    expect(pieces == game.lngPiecesOnBoard, std::to_string(pieces) + " pieces on the field, counted " +
                                                std::to_string(game.lngPiecesOnBoard));
    expect(bombs == game.lngBombsOnBoard, std::to_string(bombs) + " bombs on the field, counted " +
                                              std::to_string(game.lngBombsOnBoard));
    expect(slicks == game.lngOilSlicksDown, std::to_string(slicks) + " oil slicks on the field, counted " +
                                                std::to_string(game.lngOilSlicksDown));
}

// Called once a game has returned to the main menu, before checkFiles.
void Checker::checkGameOver(frmMain& game, Problems& problems) {
    Expect expect(problems);
    expect(game.lngHealth <= 0, "the game ended with health " + std::to_string(game.lngHealth));
    expect(game.lngLevel >= 1 && game.lngLevel <= 200, "final level " + std::to_string(game.lngLevel));
    expect(game.lngScore >= 0, "final score " + std::to_string(game.lngScore));
    const int d = game.lngDifficulty;
    expect(d >= 1 && d <= 3, "final difficulty " + std::to_string(d));
    // The difficulty indexes the third dimension of arrHighScores. The filing checks below are
    // skipped rather than read outside the table.
    if (d < 1 || d > 3) return;
    // Position 0 means the score was not filed. Positions 1..10 are places in the top ten.
    const int position = game.intFiledPosition;
    expect(position >= 0 && position <= 10, "filed at position " + std::to_string(position));
    // Equal scores go below the entries already there, so only a higher one must be filed.
    expect(position != 0 || game.lngScore <= game.arrHighScores[10][1][d],
           "a score above the tenth of the top ten was not filed");
    // Field 1 of an entry holds the score and field 2 the level.
    if (position >= 1 && position <= 10) {
        expect(game.arrHighScores[position][1][d] == game.lngScore &&
                   game.arrHighScores[position][2][d] == game.lngLevel,
               "position " + std::to_string(position) + " of the top ten does not hold this game");
    }
}

// The record carries what the session expects: the number of finished games, whether a codes file
// is due, and the newest report with its score and level.
void Checker::checkFiles(frmMain& game, const Record& record, const std::string& clipboard,
                         Problems& problems) {
    const int reports = record.reports;
    const bool codesFile = record.codesFile;
    Expect expect(problems);
    const auto path = [&](const std::string& name) { return plat::joinPath(m_folder, name); };
    const auto exists = [&](const std::string& name) { return std::filesystem::exists(path(name)); };

    // The top ten: sixty whole numbers, read back equal to the table the game holds.
    {
        const std::vector<std::string> values = sequential::splitValues(readText(path("highscor.dat"))).values;
        // 60 values: 3 difficulties × 10 positions × 2 fields.
        expect(values.size() == 60, "highscor.dat holds " + std::to_string(values.size()) + " values");
        for (const std::string& value : values)
            expect(sequential::parseNumber(value).has_value(), "highscor.dat holds \"" + value + "\"");
        // The game's own reader parses the file, so a layout it misreads fails here even if the
        // raw values look right.
        m_reader.readHighScores();
        for (int d = 1; d <= 3; ++d) {
            for (int position = 1; position <= 10; ++position) {
                for (int field = 1; field <= 2; ++field) {
                    expect(m_reader.arrHighScores[position][field][d] == game.arrHighScores[position][field][d],
                           "highscor.dat reads back differently at difficulty " + std::to_string(d) +
                               ", position " + std::to_string(position));
                }
                // Order is non-increasing: equal neighbours are allowed, matching the tie rule in
                // checkGameOver.
                if (position < 10)
                    expect(game.arrHighScores[position][1][d] >= game.arrHighScores[position + 1][1][d],
                           "the top ten of difficulty " + std::to_string(d) + " is out of order");
            }
        }
    }

    // The options: six values of the right kinds, read back as the game holds them.
    if (exists("options.dat")) {
        const std::vector<std::string> values = sequential::splitValues(readText(path("options.dat"))).values;
        expect(values.size() == 6, "options.dat holds " + std::to_string(values.size()) + " values");
        // The first five values must be booleans. The bound i < 5 also keeps a short list from
        // being indexed past its end.
        for (size_t i = 0; i < values.size() && i < 5; ++i)
            expect(sequential::parseBoolean(values[i]).has_value(), "options.dat line " + std::to_string(i + 1) +
                                                                         " is \"" + values[i] + "\"");
        // A missing or unparsable sixth value falls back to 1, which lies outside -3000..0, so it
        // fails the range check below.
        const int32_t volume = values.size() >= 6 ? sequential::parseNumber(values[5]).value_or(1) : 1;
        expect(volume >= -3000 && volume <= 0, "options.dat's volume does not read back");
        m_reader.readOptions();
        expect(m_reader.blnBackgroundMusic == game.blnBackgroundMusic && m_reader.blnAllCoins == game.blnAllCoins &&
                   m_reader.blnAutoPost == game.blnAutoPost && m_reader.blnAutoStats == game.blnAutoStats &&
                   m_reader.blnUseJoystick == game.blnUseJoystick &&
                   m_reader.lngSavedVolume == game.lngSavedVolume,
               "options.dat reads back differently from the options the game holds");
    }

    if (exists("speaker setting.dat")) {
        const std::string text = readText(path("speaker setting.dat"));
        expect(text == "y\r\n" || text == "n\r\n", "speaker setting.dat holds \"" + text + "\"");
        m_reader.readSpeakerSetting();
        // The reader's blnSwapSpeakers must be true exactly when the file holds "n\r\n".
        expect(m_reader.blnSwapSpeakers == (text == "n\r\n"), "speaker setting.dat reads back wrongly");
    }

    // The statistics: one report per finished game, newest first, whole lines.
    expect(exists("stats.txt") == (reports > 0), "stats.txt is there after " + std::to_string(reports) + " games");
    if (reports > 0) {
        const std::string text = readText(path("stats.txt"));
        std::vector<std::string> lines;
        expect(splitCrlfLines(text, lines), "stats.txt has a line not ended by CR LF");
        int found = 0;
        for (const std::string& line : lines) {
            // Only lines beginning with "***" count as reports. Each of them must carry the full
            // heading.
            if (line.rfind("***", 0) == 0) {
                ++found;
                expect(line.rfind("***Statistics for Game Started on ", 0) == 0, "stats.txt report heading \"" + line + "\"");
            }
            expect(line != "No Statistics Available", "stats.txt still holds its placeholder");
        }
        // The file keeps at most 50 reports. For example, after 63 games it must hold exactly 50
        // headings.
        expect(found == std::min(reports, 50), "stats.txt holds " + std::to_string(found) + " reports after " +
                                                   std::to_string(reports) + " games");
        const std::string& newest = record.newestReport;
        // The newest report is written first. An empty expected report fails rather than matching
        // every file.
        expect(!newest.empty() && text.rfind(newest, 0) == 0, "stats.txt does not begin with the newest report");
        expect(clipboard == newest, "the clipboard does not hold the newest report");
        // The level is matched between CR LFs and the score up to a ';', so a longer number
        // holding the expected digits does not match.
        expect(newest.find("\r\nFinal Level: " + std::to_string(record.level) + "\r\n") != std::string::npos,
               "the newest report names another final level");
        expect(newest.find("\r\nFinal Score: " + std::to_string(record.score) + ";") != std::string::npos,
               "the newest report names another final score");
    }
    // tempstats.dat is expected to be gone once a run or game has finished.
    expect(!exists("tempstats.dat"), "tempstats.dat was left behind");

    // The codes: every code but the jumping one, each with its description.
    expect(exists("game_cheats.txt") == codesFile,
           codesFile ? "game_cheats.txt was not written" : "game_cheats.txt was written");
    // The file's absence was already reported above, so it is only read when it exists.
    if (codesFile && exists("game_cheats.txt")) {
        std::vector<std::string> lines;
        expect(splitCrlfLines(readText(path("game_cheats.txt")), lines), "game_cheats.txt has a line not ended by CR LF");
        std::vector<std::string> codeLines;
        // Only lines containing ": " are taken as code lines. The heading and any other text are
        // left out of the comparison.
        for (const std::string& line : lines)
            if (line.find(": ") != std::string::npos) codeLines.push_back(line);
        std::vector<std::string> wanted;
        // Codes 1..12 without cheatJumping gives the eleven expected lines, in index order.
        for (int index = 1; index <= 12; ++index) {
            if (index == frmMain::cheatJumping) continue;
            const auto& cheat = m_reader.arrCheats[index];
            wanted.push_back(cheat.strCode + ": " + cheat.strDescription);
        }
        expect(codeLines == wanted, "game_cheats.txt does not list the eleven codes in order");
        expect(!lines.empty() && lines[0] == "***Clatterbox Cheats and Easter Eggs", "game_cheats.txt heading");
    }

    // Nothing half-written or temporary stays in the folder ("tempstats.dat" is checked above).
    for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
        const std::string name = entry.path().filename().string();
        // tempstats.dat is excluded from the written names, so finding it here is also reported as
        // stray unless it was there before any game.
        const bool written = name != "tempstats.dat" && std::ranges::find(kWrittenFiles, name) != std::end(kWrittenFiles);
        expect(m_startingFiles.count(name) || written, "a stray file \"" + name + "\" in the program folder");
    }
}

}  // namespace soak
