#pragma once
// The OpenMP team size held at a value for one scope, for tests that compare
// runs on different thread counts or keep an engine's loops on one thread.
#include <omp.h>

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

} // namespace tavrin_test
