// How often one address may post, or ask for web pages: a bucket of tokens per address that
// refills at a steady rate, so a player's score and the fifty pieces of its statistics (or a
// reader's few pages) pass at once while a script asking without end is held to the rate.
#pragma once

#include <chrono>
#include <string>
#include <unordered_map>

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;

    // `burst` 0 lets everything through.
    RateLimit(int perMinute, int burst) : m_perSecond(perMinute / 60.0), m_burst(burst) {}

    // True when `address` may ask at `now`, which then counts against it. Not thread-safe:
    // one thread at a time asks.
    bool allow(const std::string& address, Clock::time_point now);

    // Addresses remembered at most; past it the ones whose bucket is full again are
    // forgotten, and while none is, new addresses wait.
    static constexpr size_t kMaxAddresses = 100000;

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point updated;
    };
    double refilled(const Bucket& bucket, Clock::time_point now) const;
    void forgetFullBuckets(Clock::time_point now);

    const double m_perSecond;
    const double m_burst;
    std::unordered_map<std::string, Bucket> m_buckets;
    Clock::time_point m_lastSweep;
};
