// Operator commands run against the store the server uses, through the same interface.
#include "server/operator.h"

#include "scoreboard/scorecodec.h"
#include "server/scoreservice.h"
#include "server/scorestore.h"

#include <filesystem>
#include <ostream>
#include <stdexcept>

// Printed after serverUsage() for --help and after every usage error, so each line must fit beside
// the server's own settings.
const char* const kOperatorUsage =
    "Operator commands, given after the options, run beside a running server:\n"
    "  backup FILE                 writes a consistent copy of the database to FILE (a new file:\n"
    "                              an SQLite file, or for PostgreSQL a pg_dump archive)\n"
    "  remove-score TRANSID        removes the score(s) posted under a transaction number\n"
    "  remove-email ADDRESS        removes every score posted with an e-mail address\n";

namespace {

// Writes the reason and then the whole command list to err; 2 is the status the caller passes on
// for a command that was not understood.
int usageError(std::ostream& err, const std::string& why) {
    err << "scoreserver: " << why << "\n" << kOperatorUsage;
    return 2;
}

// A destination whose existence cannot be checked (error set) is refused like one that exists; a
// failure inside store.backup is caught by runOperatorCommand and becomes status 1.
int backup(ScoreStore& store, const std::string& destination, std::ostream& out) {
    std::error_code error;
    if (std::filesystem::exists(destination, error) || error)
        throw std::runtime_error(destination + " exists already");
    store.backup(destination);
    out << "backup written to " << destination << "\n";
    return 0;
}

// Only exactly one takes the singular: 0 prints "removed 0 scores".
void reportRemoved(int removed, std::ostream& out) {
    out << "removed " << removed << (removed == 1 ? " score" : " scores") << "\n";
}

}  // namespace

// Every word starting with '-' is taken as an option with a value, so two words are skipped,
// except the three flags that stand alone. For ["--db", "s.sqlite", "backup", "out.db"] the scan
// stops at 2, the command is ["backup", "out.db"] and args keeps the first two.
std::vector<std::string> takeOperatorCommand(std::vector<std::string>& args) {
    size_t at = 0;
    while (at < args.size() && args[at].starts_with("-"))
        at += args[at] == "--help" || args[at] == "-h" || args[at] == "--version" ? 1 : 2;
    // An option without its value moves at past the end, hence >= rather than ==.
    if (at >= args.size()) return {};
    std::vector<std::string> command(args.begin() + static_cast<std::ptrdiff_t>(at), args.end());
    args.resize(at);
    return command;
}

int runOperatorCommand(const std::vector<std::string>& words, const OperatorSettings& settings, std::ostream& out,
                       std::ostream& err) {
    // Exactly a command and one argument; this is checked before the command's name, so "foo"
    // alone reports the count, not the unknown name.
    if (words.size() != 2) return usageError(err, "a command takes one argument");
    const std::string& command = words[0];
    const std::string& argument = words[1];
    // Arguments are checked before any database is opened, so a malformed one gives status 2
    // without touching the store.
    if (command == "remove-score" && !score::isDigits(argument, 15))
        return usageError(err, "a transaction number is digits: " + argument);
    if (command == "remove-email" && (argument.empty() || argument.size() > ScoreService::kMaxEmail))
        return usageError(err, "not an e-mail address a score can hold");
    if (command != "backup" && command != "remove-score" && command != "remove-email")
        return usageError(err, "unknown command " + command);
    try {
        // Opened only after every check passed, with the same database and log limit the server
        // uses.
        const auto store = openScoreStore(settings.database, settings.logLimit);
        if (command == "backup") return backup(*store, argument, out);
        // A transaction number is looked up within the configured game only; an e-mail address is
        // removed across every game.
        if (command == "remove-score") reportRemoved(store->removeTransaction(settings.gameID, argument), out);
        else reportRemoved(store->removeEmail(argument), out);
        return 0;
    } catch (const std::exception& error) {
        err << "scoreserver: " << command << ": " << error.what() << "\n";
        return 1;
    }
}
