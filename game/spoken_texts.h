// The words of every speech recording, as the recordings table gives them to the
// generator: what the player's own voice says in place of a recording.
#pragma once

#include <optional>
#include <string_view>

// None for a sound name that is not a speech recording.
std::optional<std::string_view> spokenTextOf(std::string_view name);
