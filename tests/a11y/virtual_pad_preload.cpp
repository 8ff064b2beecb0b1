// Preloaded into the real joystick tool by its accessibility test: the test machine has no
// joystick device, so SDL is given one virtual game controller as the tool starts its
// joystick subsystem. The test holds buttons down by writing their numbers (1-based,
// separated by spaces) into the file that CLATTERBOX_TEST_PAD names; an empty file lets
// every button go. The tool itself runs unchanged.
#include <SDL.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <set>

namespace {

constexpr int kButtons = 32;
bool g_attached = false;
struct timespec g_lastChange {};

template <typename Function>
Function realFunction(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Applies the control file when it changed since the last look.
void applyControlFile() {
    const char* path = std::getenv("CLATTERBOX_TEST_PAD");
    struct stat info {};
    if (!g_attached || !path || ::stat(path, &info) != 0) return;
    if (info.st_mtim.tv_sec == g_lastChange.tv_sec && info.st_mtim.tv_nsec == g_lastChange.tv_nsec) return;
    SDL_Joystick* pad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(0));
    if (!pad) return;   // not opened yet: looked at again on the next pump
    g_lastChange = info.st_mtim;
    std::set<int> held;
    std::ifstream file(path);
    for (int button; file >> button;) held.insert(button);
    for (int button = 1; button <= kButtons; ++button)
        SDL_JoystickSetVirtualButton(pad, button - 1, held.count(button) ? SDL_PRESSED : SDL_RELEASED);
}

}  // namespace

extern "C" int SDL_InitSubSystem(Uint32 flags) {
    static const auto real = realFunction<int (*)(Uint32)>("SDL_InitSubSystem");
    const int result = real(flags);
    if (result == 0 && (flags & SDL_INIT_JOYSTICK) && !g_attached)
        g_attached = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, kButtons, 0) >= 0;
    return result;
}

extern "C" void SDL_PumpEvents(void) {
    static const auto real = realFunction<void (*)(void)>("SDL_PumpEvents");
    applyControlFile();
    real();
}
