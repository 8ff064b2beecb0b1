/*
 * Reads the command line before anything else starts. --help or -h writes the help text to `out`
 * and --version writes the name and version, and either one ends the program with status 0.
 * Otherwise the number of remaining arguments is checked against the ProgramHelp, and a mismatch
 * writes a short message to `err` and ends with status 2. The name shown is argv[0] with
 * everything up to its last '/' removed, and it replaces every "{program}" in the help.
 */
#include "platform/command_line.h"

#ifndef CLATTERBOX_VERSION
// A build that defines no version reports this text for --version.
#define CLATTERBOX_VERSION "unknown"
#endif

namespace plat {
namespace {

constexpr std::string_view kVersion = CLATTERBOX_VERSION;

constexpr std::string_view kHelpAndVersionOptions =
    "Options:\n"
    "  -h, --help     show this help and end\n"
    "      --version  show the version and end\n";

// Copies the text between placeholders and puts program in place of each one. For "{program} -x
// {program}" and "tool" it gives "tool -x tool".
std::string withProgram(std::string_view text, std::string_view program) {
    constexpr std::string_view placeholder = "{program}";
    std::string result;
    size_t from = 0;
    for (size_t at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, from)) {
        result.append(text.substr(from, at - from)).append(program);
        from = at + placeholder.size();
    }
    return result.append(text.substr(from));
}

// Only '/' is taken as a separator, so a path written with backslashes is kept whole.
std::string invokedName(int argc, char** argv, std::string_view buildName) {
    if (argc < 1 || !argv[0] || !*argv[0]) return std::string(buildName);
    const std::string_view path = argv[0];
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void write(std::FILE* to, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), to);
}

}  // namespace

std::string helpText(const ProgramHelp& help, std::string_view program) {
    std::string text = "Usage: " + std::string(program) + " " + std::string(help.usage) + "\n";
    text.append(help.about).append("\n").append(kHelpAndVersionOptions);
    if (!help.details.empty()) text.append("\n").append(help.details);
    return withProgram(text, program);
}

CommandLine readCommandLine(int argc, char** argv, const ProgramHelp& help, std::FILE* out, std::FILE* err) {
    CommandLine line{invokedName(argc, argv, help.buildName), std::nullopt};
    // The first --help or --version wins wherever it stands, even after extra arguments, and
    // before the count is checked.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            write(out, helpText(help, line.program));
            line.endWith = 0;
            return line;
        }
        if (argument == "--version") {
            write(out, line.program + " " + std::string(kVersion) + "\n");
            line.endWith = 0;
            return line;
        }
    }
    // With argc 3 and a program that takes one argument, given is 2, and argv[2], the first
    // argument too many, is the one named.
    const int given = argc > 0 ? argc - 1 : 0;
    if (help.arguments == kAnyArguments || given == help.arguments) return line;
    if (given > help.arguments) {
        write(err, line.program + ": unexpected argument \"" + argv[help.arguments + 1] + "\" (see --help)\n");
    } else {
        write(err, "usage: " + line.program + " " + std::string(help.usage) + " (see --help)\n");
    }
    line.endWith = 2;
    return line;
}

}  // namespace plat
