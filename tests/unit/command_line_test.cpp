// Every program's command line: --help and --version end at once with their text, under
// the name the program was started by; a wrong number of arguments is refused with status 2.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Help text for a program that takes exactly two arguments. The {program} placeholder in details
// is replaced by the name the program was started under, as the expected help at 419 shows.
constexpr plat::ProgramHelp kTwoArguments{
    .buildName = "brindle",
    .usage = "<in> <out>",
    .about = "Scrambles a recording.\n",
    .details = "Examples:\n  {program} a.wav a.brindle\n",
    .arguments = 2,
};

// Rewinds the temporary file and reads back everything written to it, character by character.
std::string readBack(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += char(c);
    return text;
}

struct Outcome {
    plat::CommandLine line;
    std::string out;
    std::string err;
};

// Builds a null-terminated argv pointing into the words and gives readCommandLine two temporary
// files for stdout and stderr. It returns the decision together with the text written to each. The
// words are taken by value so their strings stay alive and writable while argv points into them.
Outcome run(std::vector<std::string> words, const plat::ProgramHelp& help = kTwoArguments) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Outcome outcome{plat::readCommandLine(int(words.size()), argv.data(), help, out, err), "", ""};
    outcome.out = readBack(out);
    outcome.err = readBack(err);
    std::fclose(out);
    std::fclose(err);
    return outcome;
}

TEST(CommandLine, HelpAndVersionEndAtOnceUnderTheNameStartedBy) {
    // The program name is the last path part of argv[0]. --help still ends with status 0 after an
    // ordinary argument, and nothing goes to stderr.
    const Outcome help = run({"/usr/games/clatterbox-brindle", "a.wav", "--help"});
    EXPECT_EQ(help.line.endWith, 0);
    EXPECT_EQ(help.line.program, "clatterbox-brindle");
    EXPECT_EQ(help.out, "Usage: clatterbox-brindle <in> <out>\n"
                        "Scrambles a recording.\n"
                        "\n"
                        "Options:\n"
                        "  -h, --help     show this help and end\n"
                        "      --version  show the version and end\n"
                        "\n"
                        "Examples:\n"
                        "  clatterbox-brindle a.wav a.brindle\n");
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(run({"brindle", "-h"}).line.endWith, 0);

    const Outcome version = run({"./brindle", "--version"});
    EXPECT_EQ(version.line.endWith, 0);
    // The version text must begin with the started name and a space and end with a newline.
    EXPECT_EQ(version.out.rfind("brindle ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.back(), '\n');
}

TEST(CommandLine, ArgumentsAreCounted) {
    struct Case {
        std::vector<std::string> words;
        std::optional<int> endWith;
        std::string err;
    };
    // An empty endWith means the program goes on. Status 2 comes with a single line on stderr and
    // nothing on stdout. With too many arguments, the first extra one is named.
    const std::vector<Case> cases = {
        {{"brindle", "a.wav", "a.brindle"}, std::nullopt, ""},
        {{"brindle", "a.wav"}, 2, "usage: brindle <in> <out> (see --help)\n"},
        {{"brindle", "a", "b", "c"}, 2, "brindle: unexpected argument \"c\" (see --help)\n"},
        // No name at all: the program's own name from the build.
        {{}, 2, "usage: brindle <in> <out> (see --help)\n"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.words);
        EXPECT_EQ(outcome.line.endWith, c.endWith) << testing::PrintToString(c.words);
        EXPECT_EQ(outcome.err, c.err) << testing::PrintToString(c.words);
        EXPECT_EQ(outcome.out, "");
    }
    // kAnyArguments lifts the count check, so arguments such as "-platform offscreen" pass through
    // without ending the program.
    plat::ProgramHelp any = kTwoArguments;
    any.arguments = plat::kAnyArguments;
    EXPECT_EQ(run({"joystick", "-platform", "offscreen"}, any).line.endWith, std::nullopt);
}

}  // namespace
