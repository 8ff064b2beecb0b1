// The options every program answers, "--help" and "--version", before it starts anything
// else, so that they work without a display or a sound device.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

#ifndef CLATTERBOX_VERSION
#define CLATTERBOX_VERSION "unknown"
#endif

namespace plat {

inline constexpr std::string_view kVersion = CLATTERBOX_VERSION;

// The lines of a program's help that name the two options every program answers.
inline constexpr std::string_view kHelpAndVersionOptions =
    "Options:\n"
    "  -h, --help     show this help and end\n"
    "      --version  show the version and end\n";

// The name the program was started by, which is its installed name once installed.
inline std::string_view invokedName(int argc, char** argv, std::string_view fallback) {
    if (argc < 1 || !argv[0] || !*argv[0]) return fallback;
    const std::string_view path = argv[0];
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// With "--help" or "--version" among the arguments, prints the help or the version line
// and gives the status to end with; nothing when the program goes on.
inline std::optional<int> answerHelpOrVersion(int argc, char** argv, std::string_view program,
                                              std::string_view help) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fwrite(help.data(), 1, help.size(), stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("%.*s %.*s\n", int(program.size()), program.data(), int(kVersion.size()), kVersion.data());
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace plat
