#pragma once
// The OpenMP team size held at a value for one scope, for tests that compare
// runs on different thread counts or keep an engine's loops on one thread; and
// the CPU engine's work per thread held low, for tests that take small states
// through its parallel loops.
#include <cstddef>

#include <omp.h>

#include "Core/QuantumMachine/CPUQVM/AmplitudeIndex.h"

namespace tavrin_test {

class ScopedThreads {
public:
    explicit ScopedThreads(int threads) : m_previous(omp_get_max_threads()) { omp_set_num_threads(threads); }
    ~ScopedThreads() { omp_set_num_threads(m_previous); }
    ScopedThreads(const ScopedThreads&) = delete;
    ScopedThreads& operator=(const ScopedThreads&) = delete;

private:
    int m_previous;
};

class ScopedParallelMinItems {
public:
    explicit ScopedParallelMinItems(size_t items) : m_previous(Zorvex3::set_parallel_min_items(items)) {}
    ~ScopedParallelMinItems() { Zorvex3::set_parallel_min_items(m_previous); }
    ScopedParallelMinItems(const ScopedParallelMinItems&) = delete;
    ScopedParallelMinItems& operator=(const ScopedParallelMinItems&) = delete;

private:
    size_t m_previous;
};

} // namespace tavrin_test
