// OpenAL Soft's settings shipped with the programs (a short output period), and whether a
// configuration of the player's or the system's already chooses the buffering instead.
// Where OpenAL Soft looks for its files differs by system: posix/real_sound_settings.cpp and
// win/real_sound_settings.cpp say it, useShippedSoundSettings (real.h) is theirs.
#pragma once

#include <string>

namespace plat {

// Whether an OpenAL Soft configuration file sets the output buffering (period_size or periods).
bool setsBuffering(const std::string& path);

}  // namespace plat
