// Per-address post limits: token buckets, with the table of addresses kept bounded.
#include "server/rate_limit.h"

#include <algorithm>

double RateLimit::refilled(const Bucket& bucket, Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
    return std::min(m_burst, bucket.tokens + seconds * m_perSecond);
}

void RateLimit::forgetFullBuckets(Clock::time_point now) {
    std::erase_if(m_buckets, [&](const auto& entry) { return refilled(entry.second, now) >= m_burst; });
    m_lastSweep = now;
}

bool RateLimit::allow(const std::string& address, Clock::time_point now) {
    if (m_burst <= 0) return true;
    // An address whose bucket is full again is the same as one never seen.
    if (now - m_lastSweep > std::chrono::minutes(1)) forgetFullBuckets(now);
    auto it = m_buckets.find(address);
    if (it == m_buckets.end()) {
        if (m_buckets.size() >= kMaxAddresses) forgetFullBuckets(now);
        if (m_buckets.size() >= kMaxAddresses) return false;
        it = m_buckets.emplace(address, Bucket{m_burst, now}).first;
    }
    Bucket& bucket = it->second;
    bucket.tokens = refilled(bucket, now);
    bucket.updated = now;
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}
