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

// The fastest run of work divided by the fastest run of its floor, the two run by turns: a
// change in the machine's load or clock then falls on both sides alike.
template <typename Work, typename Floor>
double BestRatio(Work work, Floor floor, int rounds = 300) {
    double bestWork = 1e30, bestFloor = 1e30;
    for (int i = 0; i < rounds; ++i) {
        bestWork = std::min(bestWork, FloorSeconds(work, 1));
        bestFloor = std::min(bestFloor, FloorSeconds(floor, 1));
    }
    return bestWork / bestFloor;
}

// Adds the counter x_floor: the time of one iteration divided by the floor's time.
inline void ReportFloorRatio(benchmark::State& state, double floorSeconds) {
    state.counters["x_floor"] = benchmark::Counter(
        floorSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace brikkado::bench
