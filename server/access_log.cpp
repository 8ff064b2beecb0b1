// The access log's line format and its writer thread.
#include "server/access_log.h"

#include <ctime>

namespace {

// At most this many bytes of a method or path go into a line.
constexpr size_t kMaxFieldBytes = 256;

// Each byte of the first kMaxFieldBytes is kept or written as %XX, and "..." marks a longer field,
// so a field never holds a space or line break; "a b" becomes "a%20b". An empty field becomes "-"
// so the line keeps its column count.
std::string printable(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (text.empty()) return "-";
    std::string out;
    for (const unsigned char c : text.substr(0, kMaxFieldBytes)) {
        // "%" itself is escaped too, so a literal "%41" in a path cannot be read back as "A";
        // bytes from 0x80 up fail the test because c is unsigned.
        if (c > ' ' && c < 0x7F && c != '%') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (text.size() > kMaxFieldBytes) out += "...";
    return out;
}

}  // namespace

std::string formatAccessLine(const AccessRecord& record) {
    using namespace std::chrono;
    // Milliseconds since the epoch give both the seconds for strftime and the fraction: 1500 ms is
    // second 1 and ".500".
    const auto sinceEpoch = duration_cast<milliseconds>(record.when.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(sinceEpoch.count() / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char when[40];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &utc);
    char tail[64];
    // Microseconds over 1000.0 give milliseconds with one decimal: 812 µs is written as "0.8ms".
    std::snprintf(tail, sizeof tail, " %d %.1fms", record.status, record.duration.count() / 1000.0);
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03dZ ", static_cast<int>(sinceEpoch.count() % 1000));
    return std::string(when) + millis + printable(record.address) + " " + printable(record.method) + " " +
           printable(record.path) + tail + "\n";
}

// m_writer is the last member, so the thread starts only after the mutex, queue and flags it uses
// are built.
AccessLog::AccessLog(std::FILE* out) : m_out(out), m_writer([this] { writerLoop(); }) {}

// The writer returns only once the queue is empty, so join waits until the lines still queued are
// written.
AccessLog::~AccessLog() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_waiting.notify_one();
    m_writer.join();
}

void AccessLog::record(const AccessRecord& record) {
    // Formatting happens before the lock, so the lock only guards the size check and the push.
    std::string line = formatAccessLine(record);
    {
        std::lock_guard lock(m_mutex);
        if (m_lines.size() >= kMaxWaiting) {
            ++m_dropped;
            return;
        }
        m_lines.push_back(std::move(line));
    }
    m_waiting.notify_one();
}

void AccessLog::writerLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_waiting.wait(lock, [this] { return m_stop || !m_lines.empty(); });
        if (m_lines.empty()) return;  // stopping, and everything is written
        std::deque<std::string> lines;
        // Swapping takes the whole batch, so the file is written unlocked and record() can keep
        // queueing meanwhile.
        lines.swap(m_lines);
        const size_t dropped = m_dropped;
        m_dropped = 0;
        lock.unlock();
        if (dropped > 0) std::fprintf(m_out, "access log: %zu lines dropped while the output was slow\n", dropped);
        for (const std::string& line : lines) std::fwrite(line.data(), 1, line.size(), m_out);
        std::fflush(m_out);
        lock.lock();
    }
}
