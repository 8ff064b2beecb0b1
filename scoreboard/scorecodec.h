// The text rules that the score client and the score server share: the keyed number
// encoding with its check total, the word filter, URL percent-encoding, reply layout
// and the values both sides must agree on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace score {

// The game's name on the score server; it is not a setting.
inline constexpr std::string_view kGameName = "clatterbox";

// Values the game and the server share. The game reads them from its settings store
// (application "clatterbox", section kSettingsSection) and falls back to these;
// the server takes them as options with the same fallbacks.
struct ScoreConfig {
    std::string serverAddress = "http://127.0.0.1:8733/";  // ends with "/"
    std::string gameID = "Cbx7Rq4";                         // 7 letters and digits
    int64_t transOffset = 517293;   // added to the stored transaction number
    int64_t checkOffset = 84127;    // added to the score in the stored check value
    int64_t verifyOffset = 29581;   // added to the score in the posted verification
    int64_t addend = 37;            // added to every key character's code
    int connectTimeoutMs = 5000;
    int totalTimeoutMs = 10000;
};

// Settings store names of the shared values.
inline constexpr std::string_view kSettingsSection = "scoreboard";
inline constexpr std::string_view kKeyServer = "server";
inline constexpr std::string_view kKeyGameID = "gameID";
inline constexpr std::string_view kKeyTransOffset = "transactionOffset";
inline constexpr std::string_view kKeyCheckOffset = "checkOffset";
inline constexpr std::string_view kKeyVerifyOffset = "verificationOffset";
inline constexpr std::string_view kKeyAddend = "addend";
inline constexpr std::string_view kKeyConnectTimeout = "connectTimeoutMs";
inline constexpr std::string_view kKeyTotalTimeout = "timeoutMs";

// The longest profile values the server stores, in bytes; the client sends no more.
inline constexpr size_t kMaxNameBytes = 64;
inline constexpr size_t kMaxEmailBytes = 128;
inline constexpr size_t kMaxCountryBytes = 64;

// The text cut to at most maxBytes bytes, never inside a UTF-8 sequence: a character that
// would not fit whole is left out with everything after it. Bytes that are no UTF-8 are
// cut where they fall.
std::string cutAtCharacter(std::string_view text, size_t maxBytes);

// A game identifier is exactly 7 letters and digits.
bool isGameID(std::string_view id);

// Called once for every character position a decoder scans (the client yields there).
using ScanHook = std::function<void()>;

// The keyed encoding: ".n1.n2…nk.-total", where each n is a character's code plus the
// key's weight and total is the sum of the n.
std::string encodeText(std::string_view text, std::string_view key, int64_t addend);

// The text encoded with that key, or "" when any number is out of range, malformed,
// or the total disagrees.
std::string decodeText(std::string_view text, std::string_view key, int64_t addend,
                       const ScanHook& onScan = {});

// The number after the last "-" (searching from the second-to-last character), 0 if none.
int64_t readTotal(std::string_view text, const ScanHook& onScan = {});

// Replaces the rude words, compared case-sensitively, with "****".
std::string filterWords(std::string text);

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") as %XX.
std::string urlEncode(std::string_view value);

// The leading whole number of a text (after spaces, an optional sign, then digits), as a
// 32-bit value clamped to its range; 0 when the text starts with no number.
int32_t leadingNumber(std::string_view text);

// True when the text is 1 to maxDigits decimal digits and nothing else.
bool isDigits(std::string_view text, size_t maxDigits);

// The server's code of a game difficulty: 10 minus the difficulty (Easy 9 … Crazy 7).
inline int difficultyCode(int difficulty) { return 10 - difficulty; }

// One entry of a top list as the server lays it out and the client reads it.
struct RemoteEntry {
    int32_t score = 0;
    std::string name;
    int32_t level = 0;
    std::string transID;  // the transaction number posted with the score
};

// The "view_positional.php" reply: "count=" and the number of entries, then for each
// entry ":" transID "@" position ";" score "~" name "^" level "[]". Names lose the
// characters that separate the fields.
std::string formatTopList(const std::vector<RemoteEntry>& entries);

// Reads up to maxEntries entries (score, name, level) of a top-list reply; an entry with
// a missing separator ends the list.
std::vector<RemoteEntry> parseTopList(std::string_view reply, size_t maxEntries);

// The position given for a transaction number in a top-list reply, 0 when it is absent.
int32_t findPosition(std::string_view reply, std::string_view transID);

}  // namespace score
