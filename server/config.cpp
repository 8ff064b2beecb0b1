// The score server's settings: one table of options, read from a file, the environment
// and the command line.
#include "server/config.h"

#include <algorithm>
#include <sstream>

namespace {

using Setter = std::function<bool(ServerOptions&, const std::string&)>;

// One row per setting: the same setter serves the file, the environment and the command line, and
// serverUsage prints the name, valueName and help.
struct OptionSpec {
    const char* name;        // "--name" on the command line, "name" in the file
    const char* valueName;
    std::string help;
    Setter set;
    bool shared = false;     // one of the values the game shares with the server
    // Set only for the numeric shared values, so serverUsage can print their defaults from a
    // default ScoreConfig.
    int64_t score::ScoreConfig::*sharedNumber = nullptr;  // shown with its default
};

// The text must pass score::isDigits before stoll, and the result must lie within [low, high];
// anything else returns false.
bool readNumber(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    if (!score::isDigits(text, 9)) return false;
    value = std::stoll(text);
    return value >= low && value <= high;
}

// The value is range-checked as int64_t before the cast, so the ranges in the table keep it within
// the field's type.
template <typename Field>
Setter number(Field ServerOptions::*field, int64_t low, int64_t high) {
    return [field, low, high](ServerOptions& options, const std::string& text) {
        int64_t value = 0;
        if (!readNumber(text, low, high, value)) return false;
        options.*field = static_cast<Field>(value);
        return true;
    };
}

template <typename Field>
Setter limit(Field FrontLimits::*field, int64_t low, int64_t high) {
    return [field, low, high](ServerOptions& options, const std::string& text) {
        int64_t value = 0;
        if (!readNumber(text, low, high, value)) return false;
        options.limits.*field = static_cast<Field>(value);
        return true;
    };
}

// readNumber writes straight into the config field, with 0 as the lower bound.
Setter shared(int64_t score::ScoreConfig::*field, int64_t high) {
    return [field, high](ServerOptions& options, const std::string& text) {
        return readNumber(text, 0, high, options.config.*field);
    };
}

Setter text(std::string ServerOptions::*field) {
    return [field](ServerOptions& options, const std::string& value) {
        // An empty value is refused, so a setting such as "host =" cannot clear a default.
        if (value.empty()) return false;
        options.*field = value;
        return true;
    };
}

bool setYesNo(bool& flag, const std::string& value) {
    // The comma operator sets the flag and then returns true; a word not in either list leaves the
    // flag as it was.
    if (value == "yes" || value == "on" || value == "true" || value == "1") return flag = true, true;
    if (value == "no" || value == "off" || value == "false" || value == "0") return flag = false, true;
    return false;
}

const std::vector<OptionSpec>& optionTable() {
    // A function-local static, built on first use. Its help strings, including the wal-pages
    // default, are composed at that point.
    static const std::vector<OptionSpec> table = {
        {"host", "ADDRESS", "address to listen on (default 127.0.0.1)", text(&ServerOptions::host)},
        {"port", "N", "port (default 8733; 0 picks a free one)", number(&ServerOptions::port, 0, 65535)},
        {"db", "PATH|URL", "SQLite database file (default clatterbox-scores.db), or postgresql://...",
         text(&ServerOptions::database)},
        {"threads", "N", "workers running database requests (default 32)", number(&ServerOptions::threads, 1, 1024)},
        {"wal-pages", "N", "pages SQLite's write-ahead log holds before it starts again (default " +
             std::to_string(ScoreStore::kDefaultLogLimit) + ")",
         number(&ServerOptions::logLimit, 16, 1000000)},
        {"access-log", "yes|no", "one line per request on standard output (default yes)",
         [](ServerOptions& options, const std::string& value) { return setYesNo(options.accessLog, value); }},
        {"trusted-proxy", "ADDRESS",
         "the address of a reverse proxy in front: for its requests the client is the one its "
         "X-Real-IP header names, and its connections are not limited per address (default none)",
         text(&ServerOptions::trustedProxy)},
        {"timeout", "SECONDS", "for a client to send a whole request, and to take its answer (default 5)",
         limit(&FrontLimits::timeoutSeconds, 1, 3600)},
        {"idle-timeout", "SECONDS", "an open connection may wait for its next request (default 2)",
         limit(&FrontLimits::idleSeconds, 1, 3600)},
        {"max-connections", "N", "connections open at once (default 1000)", limit(&FrontLimits::maxConnections, 1, 100000)},
        {"max-connections-per-address", "N", "connections open at once from one address (default 32)",
         limit(&FrontLimits::maxConnectionsPerAddress, 1, 100000)},
        {"posts-per-minute", "N", "posts (scores and statistics) one address may make each minute, after its burst (default 120)",
         limit(&FrontLimits::postsPerMinute, 1, 1000000)},
        {"post-burst", "N", "posts one address may make at once (default 200; 0: no limit)",
         limit(&FrontLimits::postBurst, 0, 1000000)},
        {"web-pages", "yes|no",
         "the scoreboard's web pages at / and their JSON (default yes); no: only the game's requests and "
         "/healthz are answered",
         [](ServerOptions& options, const std::string& value) { return setYesNo(options.webPages, value); }},
        {"page-cache-seconds", "N", "a web page is made again from the database at most once in N seconds, and "
                                    "browsers may keep it as long (default 5; 0: every time)",
         number(&ServerOptions::pageCacheSeconds, 0, 3600)},
        {"pages-per-minute", "N", "web pages one address may ask for each minute, after its burst (default 600)",
         limit(&FrontLimits::pagesPerMinute, 1, 1000000)},
        {"page-burst", "N", "web pages one address may ask for at once (default 120; 0: no limit)",
         limit(&FrontLimits::pageBurst, 0, 1000000)},
        {"game-id", "ID", "the game's 7-character identifier",
         [](ServerOptions& options, const std::string& value) {
             if (!score::isGameID(value)) return false;
             options.config.gameID = value;
             return true;
         },
         true},
        {"transaction-offset", "N", "a value shared with the game", shared(&score::ScoreConfig::transOffset, 999999999), true,
         &score::ScoreConfig::transOffset},
        {"check-offset", "N", "a value shared with the game", shared(&score::ScoreConfig::checkOffset, 999999999), true,
         &score::ScoreConfig::checkOffset},
        {"verification-offset", "N", "a value shared with the game", shared(&score::ScoreConfig::verifyOffset, 999999999), true,
         &score::ScoreConfig::verifyOffset},
        {"addend", "N", "a value shared with the game", shared(&score::ScoreConfig::addend, 999999), true,
         &score::ScoreConfig::addend},
    };
    return table;
}

// Exact, case-sensitive match by linear search. "config" is not in the table, so a file line
// "config = x" is refused as unknown.
const OptionSpec* findOption(const std::string& name) {
    for (const OptionSpec& spec : optionTable())
        if (name == spec.name) return &spec;
    return nullptr;
}

// "wal-pages" is read from CLATTERBOX_SCORESERVER_WAL_PAGES.
std::string environmentName(const std::string& name) {
    std::string out = kEnvironmentPrefix;
    // Dashes become underscores and letters are upper-cased: "max-connections" is read from
    // CLATTERBOX_SCORESERVER_MAX_CONNECTIONS.
    for (const char c : name) out += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(const std::string& text) {
    // Carriage returns count as blank space, so a file with CRLF line ends reads the same; "  a b
    // \r" becomes "a b", and a blank line becomes empty.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool apply(const OptionSpec& spec, const std::string& value, ServerOptions& options, const std::string& where,
           std::string& error) {
    if (spec.set(options, value)) return true;
    error = where + ": bad value for " + spec.name + ": " + value;
    return false;
}

// A configuration file larger than this is not a configuration file.
constexpr size_t kMaxConfigBytes = 64 * 1024;

}  // namespace

bool parseConfigText(const std::string& text, ServerOptions& options, std::string& error) {
    // The size is checked before any line is read. On a later failure, the lines before the bad
    // one have already changed options.
    if (text.size() > kMaxConfigBytes) {
        error = "the configuration file is larger than 64 KB";
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // A "#" anywhere starts a comment, so no value can contain one.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const std::string where = "line " + std::to_string(number);
        const size_t equals = line.find('=');
        // A line without "=" has no spec and gets the same error as an unknown name.
        const OptionSpec* spec = equals == std::string::npos ? nullptr : findOption(trim(line.substr(0, equals)));
        if (!spec) {
            error = where + ": not a known \"name = value\" setting: " + line;
            return false;
        }
        if (!apply(*spec, trim(line.substr(equals + 1)), options, where, error)) return false;
    }
    return true;
}

OptionsResult parseServerOptions(const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& environment,
                                 const std::function<std::optional<std::string>(const std::string&)>& readFile) {
    OptionsResult result;
    // Returns a copy of result marked Fail, so each caller can write "return fail(...)".
    auto fail = [&result](std::string error) {
        result.action = OptionsResult::Action::Fail;
        result.error = std::move(error);
        return result;
    };

    // The command line is read first to find --config and --help, and applied last.
    std::vector<std::pair<const OptionSpec*, std::string>> given;
    std::string configFile;
    // The environment's file name comes first, so a --config on the command line replaces it.
    if (const auto it = environment.find(environmentName("config")); it != environment.end()) configFile = it->second;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help and version are checked argument by argument, so they win only if they come before
        // an unknown option or a missing value.
        if (arg == "--help" || arg == "-h") return result.action = OptionsResult::Action::Help, result;
        if (arg == "--version") return result.action = OptionsResult::Action::Version, result;
        const OptionSpec* spec = arg.starts_with("--") ? findOption(arg.substr(2)) : nullptr;
        if (!spec && arg != "--config") return fail("unknown option " + arg);
        // The next argument is taken as the value whatever it looks like: "--port --host" gives
        // port the value "--host", which apply then refuses.
        if (i + 1 >= args.size()) return fail(arg + " needs a value");
        const std::string& value = args[++i];
        if (spec) {
            given.emplace_back(spec, value);
            // The value is still applied; the warning only goes back to the caller.
            if (spec->shared)
                result.warnings.push_back("--" + std::string(spec->name) +
                                          " on the command line can be read by every user of this machine; "
                                          "set it in the configuration file or the environment");
        } else {
            configFile = value;
        }
    }

    // The file is applied first, the environment next and the command line last, each overwriting
    // the one before.
    if (!configFile.empty()) {
        const std::optional<std::string> text = readFile(configFile);
        if (!text) return fail("cannot read the configuration file " + configFile);
        std::string error;
        if (!parseConfigText(*text, result.options, error)) return fail(configFile + ", " + error);
    }
    // Variables are looked up in table order; a bad one fails with the variable's own name as the
    // place in the error.
    for (const OptionSpec& spec : optionTable()) {
        const auto it = environment.find(environmentName(spec.name));
        std::string error;
        if (it != environment.end() && !apply(spec, it->second, result.options, it->first, error)) return fail(error);
    }
    // Arguments are applied in the order given, so a repeated option ends with its last value.
    for (const auto& [spec, value] : given) {
        std::string error;
        if (!apply(*spec, value, result.options, "the command line", error)) return fail(error);
    }
    return result;
}

namespace {

constexpr size_t kHelpColumn = 40;

// `text` in lines of at most kWidth characters, each line after the first indented by `indent`.
std::string wrapped(const std::string& text, size_t indent, size_t firstColumn) {
    // The first word is never moved to a new line. A later word moves when column plus a space
    // plus the word passes kWidth: at column 88, a 4-letter word gives 93, so it starts a new line
    // at indent.
    constexpr size_t kWidth = 92;
    std::istringstream words(text);
    std::string out, word;
    size_t column = firstColumn;
    for (bool first = true; words >> word; first = false) {
        if (!first && column + 1 + word.size() > kWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out;
}

}  // namespace

std::string serverUsage() {
    const ServerOptions defaults;
    std::ostringstream out;
    out << "usage: scoreserver [options]\n";
    auto line = [&out](std::string left, const std::string& help) {
        // The left part is padded to kHelpColumn, or gets one space when it is already that long.
        // "  --max-connections-per-address N" (33 characters) is padded to 40; a 45-character one
        // becomes 46 and its help starts there.
        left.resize(std::max(left.size() + 1, kHelpColumn), ' ');
        out << left << wrapped(help, kHelpColumn, left.size()) << "\n";
    };
    line("  --config FILE", "read settings from FILE (\"name = value\" lines)");
    for (const OptionSpec& spec : optionTable()) {
        std::string help = spec.help;
        // game-id is a string with no sharedNumber, so its default is added by name.
        if (std::string(spec.name) == "game-id") help += " (default " + defaults.config.gameID + ")";
        if (spec.sharedNumber) help += " (default " + std::to_string(defaults.config.*spec.sharedNumber) + ")";
        line("  --" + std::string(spec.name) + " " + spec.valueName, help);
    }
    line("  --version", "print the version and end");
    out << wrapped("Every setting can also be given in the configuration file, as \"name = value\", or in "
                   "the environment, as " + std::string(kEnvironmentPrefix) + "NAME (e.g. " +
                       environmentName("game-id") +
                       "); the command line wins over the environment, the environment over the file. "
                       "The file can be named by " + environmentName("config") +
                       " too. The values shared with the game belong in the file or the environment: a "
                       "command line is visible to every user of the machine.",
                   0, 0)
        << "\n"
        << wrapped("Besides the game's requests it serves the scoreboard as web pages at / (with JSON at the same "
                   "paths ending in .json); \"web-pages = no\" in the configuration file turns them off.",
                   0, 0)
        << "\nThe address it listens on is printed on the first line of output.\n";
    return out.str();
}
