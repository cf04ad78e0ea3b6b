#pragma once
// Sums of squared moduli over amplitudes, the one way the CPU state engine
// forms probabilities, norms and expectation values. Each |a|^2 is formed in the
// engine's precision and added into a double; threads sum contiguous blocks and
// the partial sums are added in thread order, so a result does not depend on
// which thread finishes first.
#include <complex>
#include <cstdint>
#include <vector>

#include "AmplitudeLoops.h"

namespace Zorvex3 {
namespace cpu_engine {

template <typename T> inline double squared_modulus(const std::complex<T>& a)
{
    return static_cast<double>(a.real() * a.real() + a.imag() * a.imag());
}

/// The sum of term(base) over the bases of an item set, in parallel by the
/// thread-count rule.
template <typename Term> double sum_over_items(const ItemSet& items, Term term)
{
    std::vector<double> partial(static_cast<size_t>(team_size(items.count())), 0.0);
    parallel_ranges(items.count(), [&](std::uint64_t begin, std::uint64_t end, int thread) {
        double sum = 0.0;
        auto add = [&sum, &term](std::uint64_t base) { sum += term(base); };
        items.visit(begin, end, add);
        partial[static_cast<size_t>(thread)] = sum;
    });
    double total = 0.0;
    for (const double p : partial)
        total += p;
    return total;
}

/// The sum of |a|^2 over an amplitude list.
template <typename T> double squared_norm(const std::complex<T>* a, std::uint64_t count)
{
    return sum_over_items(ItemSet::indices(count), [a](std::uint64_t i) { return squared_modulus(a[i]); });
}

} // namespace cpu_engine
} // namespace Zorvex3
