// Latency samples of a benchmark reported as percentiles, because a busy machine may
// preempt the odd sample: counters p50_us, p99_us and max_us.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

inline void reportPercentiles(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) {
        return samples[static_cast<size_t>(fraction * static_cast<double>(samples.size() - 1))];
    };
    state.counters["p50_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = samples.back();
}
