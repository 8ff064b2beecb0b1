// Test helper: a private PostgreSQL server on 127.0.0.1 at a free port, its files in a
// temporary folder, run as an unprivileged user when the tests run as root (initdb
// refuses root); stopped and removed when the test program ends, and stopped even when
// it is killed.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace scoretest {

class PostgresInstance {
public:
    // The instance of this test program, started when first asked for; nullptr (with the
    // reason in startError()) when it cannot start.
    static PostgresInstance* shared();
    static const std::string& startError();

    ~PostgresInstance();
    PostgresInstance(const PostgresInstance&) = delete;
    PostgresInstance& operator=(const PostgresInstance&) = delete;

    // A new, empty database: its URL ("postgresql://postgres@127.0.0.1:PORT/NAME").
    std::string newDatabase();
    // PostgreSQL's own programs (pg_restore, psql) in the folder tests run them from.
    static std::string program(const std::string& name);

private:
    PostgresInstance() = default;
    bool start(std::string& error);
    bool launch(std::string& error);

    std::string m_folder;
    int m_port = 0;
    pid_t m_pid = -1;   // the postmaster
    int m_databases = 0;
};

// Runs a program to its end, its output (standard output and error together) kept in
// `output` when given; its exit status, or -1 when it could not run or was killed.
int runProgram(const std::vector<std::string>& arguments, std::string* output = nullptr);

}  // namespace scoretest
