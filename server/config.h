// The score server's settings: defaults, then a configuration file, then the environment,
// then the command line, each later one winning.
#pragma once

#include "scoreboard/scorecodec.h"
#include "server/scorestore.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the HTTP front allows each client.
struct FrontLimits {
    int timeoutSeconds = 5;            // to send a whole request, and to take a whole answer
    int idleSeconds = 2;               // an open connection may wait between requests
    int maxConnections = 1000;         // open at once, from everybody
    int maxConnectionsPerAddress = 32; // open at once, from one address
    int postsPerMinute = 120;          // score and statistics posts one address may make
    int postBurst = 200;               // posts one address may make at once (0: no limit)
    int pagesPerMinute = 600;          // web pages (and their JSON) one address may ask for
    int pageBurst = 120;               // web pages one address may ask for at once (0: no limit)
};

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8733;
    std::string database = "clatterbox-scores.db";
    int threads = 32;                  // workers that run the database's requests
    int logLimit = ScoreStore::kDefaultLogLimit;  // SQLite's write-ahead log, in pages
    bool accessLog = true;
    std::string trustedProxy;          // a reverse proxy whose X-Real-IP names the client
    bool webPages = true;              // the scoreboard's web pages and their JSON
    int pageCacheSeconds = 5;          // a web page is made again at most this often (0: every time)
    FrontLimits limits;
    score::ScoreConfig config;
};

// What the program was asked to do.
struct OptionsResult {
    enum class Action { Run, Help, Version, Fail } action = Action::Run;
    ServerOptions options;
    std::string error;                 // with Fail: what was not understood
    std::vector<std::string> warnings; // e.g. shared values on a command line every user can read
};

// The prefix of every environment variable the server reads, e.g. CLATTERBOX_SCORESERVER_PORT.
inline constexpr const char* kEnvironmentPrefix = "CLATTERBOX_SCORESERVER_";

// Reads the settings from the arguments (without the program's name), the environment and
// the configuration file named by --config or CLATTERBOX_SCORESERVER_CONFIG, which
// `readFile` fetches (nullopt when it cannot be read).
OptionsResult parseServerOptions(const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& environment,
                                 const std::function<std::optional<std::string>(const std::string&)>& readFile);

// The settings of a configuration file: "name = value" lines, "#" starts a comment.
// False, with the reason, at the first line that is not understood.
bool parseConfigText(const std::string& text, ServerOptions& options, std::string& error);

// The text of --help.
std::string serverUsage();
