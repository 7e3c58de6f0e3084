#pragma once
// The ratio of a benchmark's time at one size to its time at the next smaller size run before it
// (the benchmarks register 10,000 before 100,000): linear work gives about the ratio of the sizes.
// Google Benchmark may run a benchmark more than once to find its iteration count; the latest
// run of each size counts.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

inline void ReportSizeRatio(benchmark::State& state, const std::string& name, double secondsPerIteration) {
    static std::map<std::string, std::map<int64_t, double>> earlier; // name -> size -> time
    std::map<int64_t, double>& sizes = earlier[name];
    const int64_t size = state.range(0);
    const auto smaller = sizes.lower_bound(size);
    if (smaller != sizes.begin() && std::prev(smaller)->second > 0)
        state.counters["x_prev_size"] = secondsPerIteration / std::prev(smaller)->second;
    sizes[size] = secondsPerIteration;
}
