#pragma once
// The memory floor that benchmarks of state engines and machines compare
// against, measured in the same run: one in-place pass over the amplitudes
// that reads and writes each once (a multiplication by a constant) on an
// OpenMP team of every core; and the median of a run's times.
#include <algorithm>
#include <complex>
#include <vector>

namespace tavrin_bench {

/// Every amplitude read, multiplied by `factor` and written back.
template <typename T> void floor_pass(std::vector<std::complex<T>>& a, T factor)
{
    std::complex<T>* const p = a.data();
    const long count = static_cast<long>(a.size());
#pragma omp parallel for schedule(static)
    for (long i = 0; i < count; ++i)
        p[i] *= factor;
}

/// The middle value (the upper one of an even count); v must not be empty.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace tavrin_bench
