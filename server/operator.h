// Operator commands: what the server program does instead of serving when it is given
// a command word after its options ("backup FILE", "remove-score TRANSID",
// "remove-email ADDRESS"). Each runs against the same database as the server, while the
// server goes on running.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct OperatorSettings {
    std::string database;     // the --db value
    int logLimit = 0;         // SQLite's write-ahead log limit
    std::string gameID;       // the game whose scores a transaction number names
};

// Takes the operator command and its arguments off the end of the program's arguments:
// everything from the first word where an option ("--name value") would be. Empty when
// there is none.
std::vector<std::string> takeOperatorCommand(std::vector<std::string>& args);

// The words of the command and its arguments; the exit status (0 when done, 1 when it
// failed, 2 when it was not understood), after a line on `out` or `err`.
int runOperatorCommand(const std::vector<std::string>& words, const OperatorSettings& settings, std::ostream& out,
                       std::ostream& err);

// The commands, one line each, for the program's usage text.
extern const char* const kOperatorUsage;
