#pragma once
// A timing of one piece of work outside Google Benchmark's loop, for measuring
// a floor or reference beside the benchmarked call in the same run.
#include <chrono>

#include <benchmark/benchmark.h>

/// Seconds per call of `work`, over enough calls to last about 50 ms.
template <typename Work> double seconds_per_call(Work&& work)
{
    using clock = std::chrono::steady_clock;
    long calls = 0;
    const auto start = clock::now();
    double elapsed = 0;
    do {
        benchmark::DoNotOptimize(work());
        ++calls;
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < 0.05);
    return elapsed / static_cast<double>(calls);
}
