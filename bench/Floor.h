// Reports a benchmark as a multiple of its floor: the fastest of many runs of the cheapest
// work that must be done anyway (one memcpy of a frame, one pass over the cells).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace brikkado::bench {

template <typename Work> double FloorSeconds(Work work, int runs = 50) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        benchmark::ClobberMemory();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Adds the counter x_floor: the time of one iteration divided by the floor's time.
inline void ReportFloorRatio(benchmark::State& state, double floorSeconds) {
    state.counters["x_floor"] = benchmark::Counter(
        floorSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace brikkado::bench
