// The scoreboard's shared text rules: keyed encoding, word filter, URL encoding, top lists.
#include "scoreboard/scorecodec.h"

#include <array>
#include <charconv>
#include <limits>

namespace score {

namespace {

// The weight a key gives every encoded character: its codes plus the addend, summed.
int64_t keyWeight(std::string_view key, int64_t addend) {
    int64_t weight = 0;
    // Each key character adds its code plus the addend, so key "ab" with addend 37 weighs
    // (97+37)+(98+37) = 269; an empty key weighs 0.
    for (const unsigned char c : key) weight += c + addend;
    return weight;
}

// The largest total readTotal reads: 18 digits.
constexpr int64_t kLargestTotal = 999'999'999'999'999'999;

void scanned(const ScanHook& onScan) {
    // An empty hook is skipped, so callers that pass none scan without yielding.
    if (onScan) onScan();
}

// Digits to a number; false when it is empty, has anything else or is too long.
bool parseDigits(std::string_view text, int64_t& value) {
    // The 15-digit limit keeps the value far below the int64 range, so from_chars cannot overflow
    // and its result need not be checked.
    if (!isDigits(text, 15)) return false;
    value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return true;
}

// Names in a top list must not carry the separators of the layout.
std::string plainName(std::string_view name) {
    // Each separator becomes a space rather than being dropped, so the name keeps its length and
    // parseTopList can split the entry again.
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        switch (c) {
            case ';': case '~': case '^': case '[': case ']': case ':': case '@':
            case '\r': case '\n':
                out += ' ';
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

bool isGameID(std::string_view id) {
    // Only ASCII letters and digits pass; any other byte, including one from a UTF-8 sequence,
    // rejects the identifier.
    if (id.size() != 7) return false;
    for (const char c : id) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

bool isDigits(std::string_view text, size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string encodeText(std::string_view text, std::string_view key, int64_t addend) {
    const int64_t weight = keyWeight(key, addend);
    std::string result;
    result.reserve(text.size() * 5 + 12);
    int64_t total = 0;
    for (const unsigned char c : text) {
        // With weight 269, "A" (65) becomes 334 and the whole text ".334.-334"; every number is at
        // least the weight plus 1, which decodeText relies on.
        const int64_t n = c + weight;
        total += n;
        result += '.';
        result += std::to_string(n);
    }
    // The dot before the minus sign ends the last number, which lets decodeText find every number
    // between two dots.
    result += ".-";
    result += std::to_string(total);
    return result;
}

int64_t readTotal(std::string_view text, const ScanHook& onScan) {
    if (text.size() < 2) return 0;
    // The index starts at the second-to-last character, so a "-" in the last position is never
    // taken as the start of a total.
    for (size_t i = text.size() - 1; i-- > 0;) {
        scanned(onScan);
        if (text[i] == '-') {
            const std::string_view rest = text.substr(i + 1);
            int64_t value = 0;
            size_t digits = 0;
            // Digits stop at 18, the count kLargestTotal allows, so the value cannot overflow; a
            // minus followed by no digit gives 0.
            while (digits < rest.size() && digits < 18 && rest[digits] >= '0' && rest[digits] <= '9') {
                value = value * 10 + (rest[digits] - '0');
                ++digits;
            }
            return value;
        }
    }
    return 0;
}

std::string decodeText(std::string_view text, std::string_view key, int64_t addend,
                       const ScanHook& onScan) {
    const int64_t weight = keyWeight(key, addend);
    // The numbers end at the dot before the minus sign of the total.
    const size_t minus = text.rfind(".-");
    // Keeping the dot before "-" makes ".334.-334" yield the body ".334.", whose last number is
    // closed by that dot; without ".-" the number after the final dot is never read.
    const std::string_view body = minus == std::string_view::npos ? text : text.substr(0, minus + 1);

    std::string decoded;
    int64_t sum = 0;
    size_t dot = body.find('.');
    while (dot != std::string_view::npos) {
        const size_t next = body.find('.', dot + 1);
        if (next == std::string_view::npos) break;
        const std::string_view number = body.substr(dot + 1, next - dot - 1);
        // One call per digit plus one for its dot.
        for (size_t i = 0; i < number.size() + 1; ++i) scanned(onScan);
        int64_t n = 0;
        if (!parseDigits(number, n)) return {};
        const int64_t code = n - weight;
        // Codes outside 1 to 255 cannot come from a byte encoded with this key, so a wrong key
        // usually fails here before the total is compared.
        if (code < 1 || code > 255) return {};
        // No total of 18 digits matches a larger sum; stopping here also keeps the sum
        // of a very long text from overflowing.
        if (n > kLargestTotal - sum) return {};
        decoded += static_cast<char>(static_cast<unsigned char>(code));
        sum += n;
        dot = next;
    }
    // The total is read from the whole text, so anything after it is ignored, and ".334.-334"
    // decodes to "A" only while the sum 334 matches.
    if (readTotal(text, onScan) != sum) return {};
    return decoded;
}

std::string filterWords(std::string text) {
    static constexpr std::array<std::string_view, 6> kWords = {
        "fuck", "bitch", "shit", "bastard", "asshole", "ass hole"};
    for (const std::string_view word : kWords) {
        size_t at = text.find(word);
        while (at != std::string::npos) {
            text.replace(at, word.size(), "****");
            // Searching again from after the four asterisks means the replacement is never
            // scanned, and an overlapping second match is still found.
            at = text.find(word, at + 4);
        }
    }
    return text;
}

std::string cutAtCharacter(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // The cut falls inside a sequence when one of the (at most three) bytes before it
    // leads a sequence that reaches past it, with only continuation bytes in between.
    auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    size_t cut = maxBytes;
    // Continuation bytes are skipped to reach the lead byte; for bytes 61 C3 A9 and maxBytes 2,
    // back 1 finds lead C3 of length 2 > 1, so the cut moves to 1 and gives "a".
    for (size_t back = 1; back <= 3 && back <= maxBytes; ++back) {
        const auto c = static_cast<unsigned char>(text[maxBytes - back]);
        if (continuation(c)) continue;
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // A lead byte whose sequence ends at or before maxBytes leaves the cut where it is.
        if (length > back) cut = maxBytes - back;
        break;
    }
    return std::string(text.substr(0, cut));
}

std::string urlEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (const unsigned char c : value) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            // A space becomes "%20"; every byte of a UTF-8 sequence is encoded on its own.
            out += kHex[c & 15];
        }
    }
    return out;
}

int32_t leadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::numeric_limits<int32_t>::max()) {
            // Pinning the magnitude at 2147483648 lets a negative overflow negate to exactly the
            // int32 minimum, while a positive one is clamped to the maximum below.
            value = std::numeric_limits<int32_t>::max() + int64_t{1};
            break;
        }
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

std::string formatTopList(const std::vector<RemoteEntry>& entries) {
    // The count in front keeps the reply non-empty when the list is empty.
    std::string reply = "count=" + std::to_string(entries.size());
    reply.reserve(entries.size() * 48 + 12);
    int position = 0;
    for (const RemoteEntry& entry : entries) {
        // Joined for score 500, name "Al", level 3 and transID "77", the first entry reads
        // "count=1:77@1;500~Al^3[]".
        reply += ':';
        reply += entry.transID;
        reply += '@';
        reply += std::to_string(++position);
        reply += ';';
        reply += std::to_string(entry.score);
        reply += '~';
        reply += plainName(entry.name);
        reply += '^';
        reply += std::to_string(entry.level);
        reply += "[]";
    }
    return reply;
}

std::vector<RemoteEntry> parseTopList(std::string_view reply, size_t maxEntries) {
    std::vector<RemoteEntry> entries;
    size_t from = 0;
    // The "count=" prefix holds no ";", so the first semicolon found begins the first entry; the
    // transaction number and position are not read, leaving transID empty.
    while (entries.size() < maxEntries) {
        const size_t semicolon = reply.find(';', from);
        if (semicolon == std::string_view::npos) break;
        const size_t tilde = reply.find('~', semicolon + 1);
        if (tilde == std::string_view::npos) break;
        const size_t caret = reply.find('^', tilde + 1);
        if (caret == std::string_view::npos) break;
        const size_t end = reply.find("[]", caret + 1);
        if (end == std::string_view::npos) break;
        RemoteEntry entry;
        entry.score = leadingNumber(reply.substr(semicolon + 1, tilde - semicolon - 1));
        entry.name = std::string(reply.substr(tilde + 1, caret - tilde - 1));
        entry.level = leadingNumber(reply.substr(caret + 1, end - caret - 1));
        entries.push_back(std::move(entry));
        // The next search starts at "[]", so the following ";" belongs to the next entry.
        from = end;
    }
    return entries;
}

int32_t findPosition(std::string_view reply, std::string_view transID) {
    // The ":" and "@" around the number match it whole, so "7" does not match an entry posted as
    // "77".
    const std::string marker = ":" + std::string(transID) + "@";
    const size_t at = reply.find(marker);
    // A position that does not start with digits also gives 0, as leadingNumber does.
    if (at == std::string_view::npos) return 0;
    const size_t start = at + marker.size();
    const size_t end = reply.find(';', start);
    if (end == std::string_view::npos) return 0;
    return leadingNumber(reply.substr(start, end - start));
}

}  // namespace score
