// The options every program answers, "--help" and "--version", read before it starts
// anything else so that they work without a display or a sound device, and the check of
// the arguments it takes besides them.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// What a program says of itself in its --help. In every text, "{program}" stands for the
// name the program was started by, which is its installed name once installed.
struct ProgramHelp {
    std::string_view buildName;      // its name when argv[0] tells none
    std::string_view usage;          // what follows its name on the usage line
    std::string_view about;          // what it does, a few lines
    std::string_view details;        // the sections after the options: files, environment, examples
    int arguments = 0;               // how many arguments it takes, or kAnyArguments
};

// For a program that hands its arguments on (Qt takes its own, such as -platform).
inline constexpr int kAnyArguments = -1;

struct CommandLine {
    std::string program;             // the name the program was started by
    std::optional<int> endWith;      // set: end at once with this status (help, version, bad arguments)
};

// Answers --help and --version on `out`, refuses a wrong number of arguments on `err`, and
// otherwise lets the program go on.
CommandLine readCommandLine(int argc, char** argv, const ProgramHelp& help, std::FILE* out = stdout,
                            std::FILE* err = stderr);

// The whole text of --help.
std::string helpText(const ProgramHelp& help, std::string_view program);

}  // namespace plat
