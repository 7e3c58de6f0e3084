#pragma once
// The ratio of a benchmark's time at one size to its time at the size run before it (the
// benchmarks register 10,000 before 100,000): linear work gives about the ratio of the sizes.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

inline void ReportSizeRatio(benchmark::State& state, const std::string& name, double secondsPerIteration) {
    static std::map<std::string, std::pair<int64_t, double>> earlier; // name -> size, time
    const int64_t size = state.range(0);
    auto it = earlier.find(name);
    if (it != earlier.end() && it->second.first < size && it->second.second > 0)
        state.counters["x_prev_size"] = secondsPerIteration / it->second.second;
    earlier[name] = {size, secondsPerIteration};
}
