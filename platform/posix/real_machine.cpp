// What Linux tells about the machine and the program: the time since the machine
// started, the local date and time, and the program's name for its messages.
#include "platform/real.h"

#include <cerrno>
#include <ctime>

namespace plat {

int64_t machineUptimeMs() {
    // Counting the time the machine slept, as Windows's tick count does.
    timespec uptime{};
    clock_gettime(CLOCK_BOOTTIME, &uptime);
    return int64_t{uptime.tv_sec} * 1000 + uptime.tv_nsec / 1000000;
}

DateTime localDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

const char* programName() { return program_invocation_short_name; }

}  // namespace plat
