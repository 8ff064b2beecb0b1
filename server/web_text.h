// How the web pages write what players sent and what the store keeps: as HTML text or a
// JSON string that can never become markup or code, and numbers and dates as people read
// them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace web {

// The bytes as UTF-8 text: each byte that does not belong to a well-formed UTF-8 character,
// and each control character but the ones `keep` names ("\n\t" for a report), becomes
// U+FFFD. Player names arrive from any client, in any encoding.
std::string cleanText(std::string_view bytes, std::string_view keep = {});

// cleanText with &, <, >, " and ' written as character references: safe as an element's
// text and as a quoted attribute value.
std::string htmlText(std::string_view bytes, std::string_view keep = {});

// A JSON string (with its quotes) of cleanText: besides the escapes JSON needs, <, >, &,
// U+2028 and U+2029 are written as \u escapes, so the string is safe inside any page.
std::string jsonString(std::string_view bytes, std::string_view keep = {});

// 1234567 as "1,234,567".
std::string groupedNumber(int64_t number);

// "1,234,567 points", "1 point".
std::string pointsText(int64_t points);

// A time (seconds since the epoch) as its day in UTC: "12 December 2026", and as
// "2026-12-12" for <time datetime> and JSON.
std::string dayText(int64_t secondsSinceEpoch);
std::string isoDay(int64_t secondsSinceEpoch);

// A statistics report as the game uploaded it, whose line ends travel as "<br>", as lines
// of text ending in "\n".
std::string reportLines(std::string_view uploaded);

}  // namespace web
