// The message helper beside the program: started for one message and waited for.
#include "platform/message/message_helper.h"
#include "platform/real.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

// Declared so that the helper inherits this program's environment.
extern char** environ;

namespace plat {

// Blocks until the helper exits; returns nullopt if the helper is not executable, cannot be
// spawned or waited for, or ends by a signal instead of exiting.
std::optional<MessageResult> showSystemMessage(std::string_view text, std::string_view title, MessageIcon icon,
                                               MessageButtons buttons) {
    const std::string helper = joinPath(executableFolder(), message_helper::kProgramName);
    if (access(helper.c_str(), X_OK) != 0) return std::nullopt;
    std::vector<std::string> arguments{helper, std::string(message_helper::iconWord(icon)),
                                       std::string(message_helper::buttonsWord(buttons)), std::string(title),
                                       std::string(text)};
    std::vector<char*> argv;
    // argv points into the strings in arguments, so those must stay alive and unchanged until
    // posix_spawn returns.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    if (posix_spawn(&child, helper.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
    int status = 0;
    // A wait interrupted by a signal is retried; any other error gives up.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    if (!WIFEXITED(status)) return std::nullopt;
    return message_helper::answerOf(WEXITSTATUS(status));
}

}  // namespace plat
