// The program folder's files as values: parsing and formatting, no disk.
#include "game/files.h"

#include "game/sequential.h"

#include <algorithm>
#include <vector>

namespace gamefiles {

namespace {

// Five Booleans and the music volume, in the order formatOptionsFile writes them.
constexpr size_t kOptionCount = 6;
constexpr size_t kHighScoreValues = 60;
// Three difficulties times ten positions times two fields gives the sixty values of
// kHighScoreValues; the two must agree.
constexpr int kDifficulties = 3, kPositions = 10, kFields = 2;
constexpr int kReportsKept = 50;

// Blank lines are no values, tabs are blanks, and no number is longer than 32 characters.
constexpr sequential::SplitRules kHighScoreRules{
    .blanks = " \t", .blankLinesGiveValues = false, .longestField = 32, .mostValues = kHighScoreValues};

// Tabs are blanks, a value may stand in quotes, and "CR ," is one separator.
constexpr sequential::SplitRules kProfileRules{
    .blanks = " \t", .quotes = true, .crBeforeCommaIsOne = true, .mostValues = 3};

// Every place of the table in file order: difficulty, then position, then score and level.
template <class Visit>
void forEachPlace(Visit&& visit) {
    // Value 1 fills [1][1][1] and value 2 fills [1][2][1], the level of position 1. Value 21
    // starts difficulty 2 at [1][1][2].
    for (int d = 1; d <= kDifficulties; ++d)
        for (int position = 1; position <= kPositions; ++position)
            for (int field = 1; field <= kFields; ++field) visit(position, field, d);
}

}  // namespace

Parsed<Options> parseOptionsText(std::string_view text) {
    // At most six values are split, so anything after the sixth is never looked at.
    const std::vector<std::string> values = sequential::splitValues(text, {.mostValues = kOptionCount}).values;
    if (values.size() < kOptionCount)
        return {{}, std::to_string(kOptionCount) + " values needed, " + std::to_string(values.size()) + " found"};
    Options options;
    // The same order as the loop in formatOptionsFile, so a written file reads back into the same
    // flags.
    bool* const fields[] = {&options.blnBackgroundMusic, &options.blnAllCoins, &options.blnAutoPost,
                            &options.blnAutoStats, &options.blnUseJoystick};
    for (size_t k = 0; k < std::size(fields); ++k) {
        const std::optional<bool> flag = sequential::parseBoolean(values[k]);
        // The first value that is not a Boolean ends the parse, and its line is counted from 1.
        if (!flag) return {{}, "line " + std::to_string(k + 1) + " is not #TRUE# or #FALSE#"};
        *fields[k] = *flag;
    }
    const std::optional<int32_t> volume = sequential::parseNumber(values[5]);
    if (!volume) return {{}, "line 6 is not a whole number"};
    // A volume outside the range is clamped rather than refused: -5000 reads as -3000, and 200
    // reads as 0.
    options.lngSavedVolume = std::clamp(*volume, kQuietestVolume, 0);
    return {options, {}};
}

std::string formatOptionsFile(const Options& options) {
    std::string text;
    for (bool flag : {options.blnBackgroundMusic, options.blnAllCoins, options.blnAutoPost, options.blnAutoStats,
                      options.blnUseJoystick})
        text += sequential::booleanText(flag) + "\r\n";
    text += std::to_string(options.lngSavedVolume) + "\r\n";
    return text;
}

bool parseSpeakerText(std::string_view text) {
    const std::vector<std::string> values = sequential::splitValues(text, {.mostValues = 1}).values;
    // An empty text gives no values and so false, as does any first value other than exactly "n".
    return !values.empty() && values[0] == "n";
}

std::string formatSpeakerFile(bool correct) { return correct ? "y\r\n" : "n\r\n"; }

Parsed<HighScoreTable> parseHighScoreText(std::string_view text) {
    const sequential::Split split = sequential::splitValues(text, kHighScoreRules);
    // This is checked before the count, so one overlong value is refused even when sixty are
    // present.
    if (split.fieldTooLong) return {{}, "a value longer than 32 characters"};
    if (split.values.size() < kHighScoreValues)
        return {{}, "60 values needed, " + std::to_string(split.values.size()) + " found"};
    HighScoreTable table{};
    size_t next = 0;
    std::string error;
    // The walk goes on past a bad value so that `next` stays in step, and only the first bad value
    // is reported.
    forEachPlace([&](int position, int field, int d) {
        const std::optional<int32_t> number = sequential::parseNumberLeniently(split.values[next]);
        if (!number && error.empty()) error = "value " + std::to_string(next + 1) + " is not a whole number";
        table[position][field][d] = number.value_or(0);
        ++next;
    });
    if (!error.empty()) return {{}, error};
    return {table, {}};
}

std::string formatHighScoreFile(const HighScoreTable& table) {
    std::string text;
    // The same order the parser reads. Since line ends and commas separate alike, sixty one-value
    // lines read back as the table.
    forEachPlace([&](int position, int field, int d) { text += std::to_string(table[position][field][d]) + "\r\n"; });
    return text;
}

std::string formatEmptyHighScoreFile() {
    std::string text;
    // Thirty lines of two zeros give the sixty values the parser needs, so a new file reads as a
    // table of zeros.
    for (int place = 0; place < kDifficulties * kPositions; ++place) text += "0,0\r\n";
    return text;
}

Profile parseProfileText(std::string_view text) {
    std::vector<std::string> values = sequential::splitValues(text, kProfileRules).values;
    // Missing values are padded as empty strings, so a short or empty file still gives a profile.
    values.resize(3);
    return {values[0], values[1], values[2]};
}

// A line shorter than this is known whole before it is judged: the placeholder and a
// CR after it fit.
constexpr size_t kHeadBytes = kNoStatistics.size() + 2;

// The start of each line collects in m_head across pieces until kHeadBytes (25) are held or the
// line ends, and only then is the line judged. For example, "No Statistics Available\r\n" ends at
// 24 bytes, is judged whole and is dropped, while a longer line that merely starts with the
// placeholder fills 25 bytes and is kept.
bool OlderReportsCopy::take(std::string_view piece, const Put& put) {
    while (!piece.empty() && !m_done) {
        const size_t newline = piece.find('\n');
        const bool ends = newline != std::string_view::npos;
        std::string_view part = piece.substr(0, ends ? newline : piece.size());
        piece.remove_prefix(ends ? newline + 1 : piece.size());
        if (!m_decided) {
            const size_t room = std::min(kHeadBytes - m_head.size(), part.size());
            m_head.append(part.substr(0, room));
            part.remove_prefix(room);
            if (!ends && m_head.size() < kHeadBytes) continue;
            // The 50th report has begun: nothing is written and m_done stops this and every later
            // call.
            if (!decide(ends && part.empty())) return true;
            if (m_keep && !write(m_head, put)) return false;
        }
        if (m_keep && !write(part, put)) return false;
        if (ends && !endLine(put)) return false;
    }
    return true;
}

bool OlderReportsCopy::finish(const Put& put) {
    // When the file ends just after a line end, the head is empty and undecided, so no extra line
    // end is written.
    if (m_done || (!m_decided && m_head.empty())) return true;
    if (!m_decided) {
        if (!decide(true)) return true;
        if (m_keep && !write(m_head, put)) return false;
    }
    return endLine(put);
}

// Judges the line by its start; false when it begins the 50th report, where copying ends.
bool OlderReportsCopy::decide(bool lineEnded) {
    m_decided = true;
    std::string_view line = m_head;
    // The CR is stripped only when the line ended, since otherwise the head is just a line's
    // start.
    if (lineEnded && line.ends_with('\r')) line.remove_suffix(1);
    // The count rises only on "**" lines, so reports 1 to 49 are kept and, with the new report on
    // top, at most fifty remain.
    if (line.starts_with("**") && ++m_reports == kReportsKept) {
        m_done = true;
        return false;
    }
    m_keep = !(lineEnded && line == kNoStatistics);
    return true;
}

// A CR at the end of what is written waits for the next bytes: before the line's end it
// belongs to the line end and is dropped.
bool OlderReportsCopy::write(std::string_view bytes, const Put& put) {
    if (bytes.empty()) return true;
    // A CR held earlier turned out not to end the line, so it is written back before the new
    // bytes.
    if (m_heldReturn && !put("\r")) return false;
    m_heldReturn = bytes.back() == '\r';
    if (m_heldReturn) bytes.remove_suffix(1);
    return bytes.empty() || put(bytes);
}

bool OlderReportsCopy::endLine(const Put& put) {
    const bool kept = m_keep;
    m_head.clear();
    m_decided = m_keep = m_heldReturn = false;
    // A dropped line writes no line end, and the state resets for the next line.
    return !kept || put("\r\n");
}

std::string formatStatsFile(std::string_view report, std::string_view older) {
    std::string text(report);
    // Appending never fails, so the false results of take and finish cannot arise here.
    const OlderReportsCopy::Put append = [&text](std::string_view bytes) {
        text += bytes;
        return true;
    };
    OlderReportsCopy copy;
    copy.take(older, append);
    copy.finish(append);
    return text;
}

}  // namespace gamefiles
