// Messages are not said beside the message box on Windows: the box itself is what NVDA,
// JAWS and Narrator read as it opens, and a second voice would talk over the player's own.
#include "platform/real.h"

namespace plat {

bool speakMessage(std::string_view, int) { return false; }

}  // namespace plat
