# The words of every speech recording, taken from recordings.tsv, become a table in the
# game (spoken_texts.cpp in the build folder), so that the player's own voice says what
# the recordings say. Made again whenever the table changes.

set(cb_table ${PROJECT_SOURCE_DIR}/recordings/recordings.tsv)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${cb_table})
file(READ ${cb_table} cb_text)
# A CMake list would split rows at a semicolon: each one stands in for itself until written.
string(REPLACE ";" "<cb-semicolon>" cb_text "${cb_text}")
string(REGEX MATCHALL "\n[^\t\n#][^\t\n]*\tspeech\t[^\t\n]*\t[^\r\n]*" cb_rows "${cb_text}")
set(cb_entries "")
foreach(cb_row IN LISTS cb_rows)
  string(REGEX REPLACE "^\n([^\t]*)\tspeech\t[^\t]*\t(.*)$" "\\1" cb_name "${cb_row}")
  string(REGEX REPLACE "^\n([^\t]*)\tspeech\t[^\t]*\t(.*)$" "\\2" cb_words "${cb_row}")
  string(REPLACE "<cb-semicolon>" ";" cb_words "${cb_words}")
  string(APPEND cb_entries "    {R\"cb(${cb_name})cb\", R\"cb(${cb_words})cb\"},\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/spoken_texts.cpp CONTENT [=[
// Made by the build from recordings/recordings.tsv: the words of every speech recording.
#include "game/spoken_texts.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::pair<std::string_view, std::string_view> kSpokenTexts[] = {
@cb_entries@};

}  // namespace

std::optional<std::string_view> spokenTextOf(std::string_view name) {
    const auto found = std::ranges::find(kSpokenTexts, name, &std::pair<std::string_view, std::string_view>::first);
    if (found == std::end(kSpokenTexts)) return std::nullopt;
    return found->second;
}
]=] @ONLY)
