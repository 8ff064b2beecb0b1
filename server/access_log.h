// The access log: one line per request on standard output, written by a thread of its own
// so that a slow reader of the output never holds up an answer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

struct AccessRecord {
    std::chrono::system_clock::time_point when;  // when the request had arrived whole
    std::string address;
    std::string method;                          // "-" when the request was not understood
    std::string path;                            // without the query, which holds e-mail addresses
    int status = 0;
    std::chrono::microseconds duration{0};       // from arriving whole to the answer written
};

// "2026-12-13T05:40:00.123Z 127.0.0.1 GET /view_positional.php 200 0.8ms"; bytes that are
// not printable in the method or path are written as %XX, so a line is always one line.
std::string formatAccessLine(const AccessRecord& record);

class AccessLog {
public:
    explicit AccessLog(std::FILE* out);
    // Writes what is still waiting, then stops.
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    // Never waits: when kMaxWaiting lines already wait, the line is dropped and counted,
    // and the count is written once there is room again.
    void record(const AccessRecord& record);

    static constexpr size_t kMaxWaiting = 10000;

private:
    void writerLoop();

    std::FILE* m_out;
    std::mutex m_mutex;
    std::condition_variable m_waiting;
    std::deque<std::string> m_lines;
    size_t m_dropped = 0;
    bool m_stop = false;
    std::thread m_writer;
};
