// The files the game keeps in its program folder, as values: each is read from its text
// by a pure parser, which gives the value or says why it cannot, and written by a
// formatter, so that tests and fuzz targets need neither a game nor a disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gamefiles {

inline constexpr std::string_view kOptionsFile = "options.dat";
inline constexpr std::string_view kSpeakerFile = "speaker setting.dat";
inline constexpr std::string_view kHighScoreFile = "highscor.dat";
inline constexpr std::string_view kProfileFile = "config.dat";
inline constexpr std::string_view kStatsFile = "stats.txt";

// Longer files are not read at all, so that a hostile one cannot take the memory: a
// settings file, the top ten or the profile holds a few lines. The statistics file is
// read in pieces, as far as its kept reports go, whatever its length.
inline constexpr size_t kLargestSmallFile = size_t{1} << 20;

// A file's value, or why the text does not hold one.
template <class Value>
struct Parsed {
    std::optional<Value> value;
    std::string error;
};

// ---------------------------------------------------------------- options.dat
// Six lines: five Booleans and the music volume, with these defaults when the file is missing.
struct Options {
    bool blnBackgroundMusic = true;
    bool blnAllCoins = false;
    bool blnAutoPost = false;
    bool blnAutoStats = false;
    bool blnUseJoystick = true;
    int32_t lngSavedVolume = 0;   // hundredths of a decibel, 0 down to -3000

    bool operator==(const Options&) const = default;
};
inline constexpr int32_t kQuietestVolume = -3000;

// Fewer than six values, or one of the wrong kind, is refused; a volume outside the range
// is brought within it.
Parsed<Options> parseOptionsText(std::string_view text);
std::string formatOptionsFile(const Options& options);

// ---------------------------------------------------------------- speaker setting.dat
// True (the speakers reversed) only when the first value is exactly "n".
bool parseSpeakerText(std::string_view text);
std::string formatSpeakerFile(bool correct);   // "y" when the speakers are the right way round

// ---------------------------------------------------------------- highscor.dat
// [position 1..10, 11 the score being filed][field 1 score, 2 level][difficulty 1..3];
// index 0 of every dimension is unused.
using HighScoreTable = std::array<std::array<std::array<int32_t, 4>, 3>, 12>;

// Sixty whole numbers, for each difficulty, for each position, the score then the level;
// commas and line ends separate them alike. Fewer, or anything but a number among them,
// is refused; what follows the sixtieth is not read.
Parsed<HighScoreTable> parseHighScoreText(std::string_view text);
std::string formatHighScoreFile(const HighScoreTable& table);   // sixty lines, one value each
std::string formatEmptyHighScoreFile();                         // thirty lines "0,0"

// ---------------------------------------------------------------- config.dat
// The player profile: three values, each perhaps in double quotes; missing ones are empty.
// No part of the game writes it.
struct Profile {
    std::string name;
    std::string email;
    std::string country;
};
Profile parseProfileText(std::string_view text);

// ---------------------------------------------------------------- stats.txt
// The new report on top of the older file's reports, up to fifty in all, without the
// placeholder line of a file that held none.
std::string formatStatsFile(std::string_view report, std::string_view older);
inline constexpr std::string_view kNoStatistics = "No Statistics Available";

// The older reports as they go behind a new one, copied from the old file's bytes as they
// come, in pieces of any size: line by line up to the line that would begin the 50th
// report, each line ended by CR LF, without the placeholder line. Only the start of a line
// is ever held, so a file of any length is copied in little memory, and nothing after the
// kept reports needs to be read.
class OlderReportsCopy {
public:
    using Put = std::function<bool(std::string_view)>;
    // Copies what of this piece is kept; false when `put` failed.
    bool take(std::string_view piece, const Put& put);
    // The old file ended: ends its last line; false when `put` failed.
    bool finish(const Put& put);
    // The 50th report begins: nothing more is kept.
    bool done() const { return m_done; }

private:
    bool decide(bool lineEnded);
    bool write(std::string_view bytes, const Put& put);
    bool endLine(const Put& put);

    std::string m_head;        // the line's first bytes, until it is known whether it is kept
    bool m_decided = false;
    bool m_keep = false;
    bool m_heldReturn = false; // a CR held back: it is dropped when the line ends after it
    int m_reports = 0;         // lines begun with "**" so far
    bool m_done = false;
};

}  // namespace gamefiles
