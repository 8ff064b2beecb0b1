// How often one address may post: a bucket of tokens per address that refills at a steady
// rate, so a player's score and the fifty pieces of its statistics pass at once while a
// script posting without end is held to the rate.
#pragma once

#include <chrono>
#include <string>
#include <unordered_map>

class PostRateLimit {
public:
    using Clock = std::chrono::steady_clock;

    // `burst` 0 lets every post through.
    PostRateLimit(int perMinute, int burst) : m_perSecond(perMinute / 60.0), m_burst(burst) {}

    // True when `address` may post at `now`, which then counts against it. Not thread-safe:
    // one thread asks.
    bool allow(const std::string& address, Clock::time_point now);

    // Addresses remembered at most; past it the ones whose bucket is full again are
    // forgotten, and while none is, posts from new addresses wait.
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
