// The fatal sound: a wave file played through the system's plain sound call, synchronously,
// for when the sound device itself cannot start.
#include "platform/real.h"
#include "platform/win/wide.h"

#include <windows.h>
#include <mmsystem.h>

namespace plat {

void playWaveFileSync(const std::string& path) {
    // Without a file the call would play the system's default sound, or wait on a device.
    if (!isNormalFile(path)) return;
    ::PlaySoundW(win::toWide(path).c_str(), nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT);
}

}  // namespace plat
