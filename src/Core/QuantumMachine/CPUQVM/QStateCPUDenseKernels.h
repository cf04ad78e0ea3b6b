#pragma once
// The portable dense kernels: a d x d matrix applied group by group to the
// sorted targets t0 < t1 < ..., bit f of a group's local index (and of the
// matrix's row and column index) being target t_f. The kernels for three to
// five targets and the generic route for any other count are this one loop,
// with d fixed at compile time up to 32, so they give the same amplitudes for
// the same gate. Its AVX2 neighbour is QStateCPUAvx2.cpp.
//
// Included only by QStateCPU.cpp, which instantiates it for float and double.
#include <algorithm>
#include <complex>
#include <cstdint>
#include <vector>

#include "AmplitudeLoops.h"
#include "ComplexProducts.h"
#include "Core/QuantumMachine/CPUQVM/AmplitudeIndex.h"

namespace Zorvex3 {
namespace cpu_engine {

/// The working matrix: the converted matrix of side d, row-major,
/// conjugate-transposed when dagger.
template <typename T>
std::vector<std::complex<T>> working_matrix(const std::vector<std::complex<T>>& entries, size_t d, bool dagger)
{
    std::vector<std::complex<T>> w(d * d);
    for (size_t r = 0; r < d; ++r)
        for (size_t c = 0; c < d; ++c)
            w[r * d + c] = dagger ? std::conj(entries[c * d + r]) : entries[r * d + c];
    return w;
}

/// The working matrix as prepared entries.
template <typename T> std::vector<PreparedEntry<T>> prepared_matrix(const std::vector<std::complex<T>>& w)
{
    return std::vector<PreparedEntry<T>>(w.begin(), w.end());
}

/// The offsets of a group's members from its base: offset j is the sum of
/// 2^t_f over the set bits f of j.
inline std::vector<std::uint64_t> member_offsets(const std::vector<size_t>& sorted_targets)
{
    const size_t d = size_t{1} << sorted_targets.size();
    std::vector<long> offsets(d);
    load_index(0, static_cast<int>(sorted_targets.size()), offsets.data(), d, sorted_targets);
    return std::vector<std::uint64_t>(offsets.begin(), offsets.end());
}

/// One group (Width neighbouring groups for float) from p: gathers the members
/// into g, then writes row r of the matrix times g over member r, each row
/// summed in column order. Four rows at a time, so that four sums are in flight.
template <int Width, typename T>
[[gnu::always_inline]] inline void dense_group(std::complex<T>* p, const std::uint64_t* offsets,
                                               const PreparedEntry<T>* w, size_t d, LoadedAmplitude<T>* g)
{
    for (size_t j = 0; j < d; ++j)
        g[j] = LoadedAmplitude<T>::template load<Width>(p + offsets[j]);
    const size_t block = std::min<size_t>(d, 4);
    for (size_t r = 0; r < d; r += block) {
        ComplexLanes<T> sum[4];
        for (size_t q = 0; q < block; ++q)
            sum[q] = w[(r + q) * d] * g[0];
        for (size_t k = 1; k < d; ++k)
            for (size_t q = 0; q < block; ++q)
                sum[q] = sum[q] + w[(r + q) * d + k] * g[k];
        for (size_t q = 0; q < block; ++q)
            sum[q].template store<Width>(p + offsets[r + q]);
    }
}

/// Applies the prepared d x d matrix w to every group of the sorted targets
/// under the control mask. D is d when fixed at compile time (2 to 32) and 0
/// otherwise; then each thread's gather buffer is allocated before the loop.
template <size_t D, typename T>
void apply_to_groups(std::vector<std::complex<T>>& state, size_t n, const std::vector<size_t>& sorted_targets,
                     std::uint64_t control_mask, const PreparedEntry<T>* w)
{
    const ItemSet groups(n, mask_of(sorted_targets), control_mask);
    const std::vector<std::uint64_t> offsets = member_offsets(sorted_targets);
    const size_t d = D ? D : offsets.size();
    std::vector<std::vector<LoadedAmplitude<T>>> gathered(D ? 0 : static_cast<size_t>(team_size(groups.count())),
                                                          std::vector<LoadedAmplitude<T>>(d));
    std::complex<T>* const a = state.data();

    parallel_ranges(groups.count(), [&](std::uint64_t begin, std::uint64_t end, int thread) {
        LoadedAmplitude<T> fixed[D ? D : 1];
        LoadedAmplitude<T>* const g = D ? fixed : gathered[static_cast<size_t>(thread)].data();
        const size_t size = D ? D : d; // a constant in the fixed kernels
        groups.visit_runs(begin, end, [&](std::uint64_t first, std::uint64_t length, std::uint64_t stride) {
            apply_in_widths(a + first, length, stride, [&](auto width, std::complex<T>* p) {
                dense_group<decltype(width)::value>(p, offsets.data(), w, size, g);
            });
        });
    });
}

/// The portable route for k sorted targets: the fixed kernels up to five
/// targets, the run-time size beyond.
template <typename T>
void apply_dense(std::vector<std::complex<T>>& state, size_t n, const std::vector<size_t>& sorted_targets,
                 std::uint64_t control_mask, const std::vector<PreparedEntry<T>>& w)
{
    switch (sorted_targets.size()) {
    case 1:
        return apply_to_groups<2>(state, n, sorted_targets, control_mask, w.data());
    case 2:
        return apply_to_groups<4>(state, n, sorted_targets, control_mask, w.data());
    case 3:
        return apply_to_groups<8>(state, n, sorted_targets, control_mask, w.data());
    case 4:
        return apply_to_groups<16>(state, n, sorted_targets, control_mask, w.data());
    case 5:
        return apply_to_groups<32>(state, n, sorted_targets, control_mask, w.data());
    default:
        return apply_to_groups<0>(state, n, sorted_targets, control_mask, w.data());
    }
}

} // namespace cpu_engine
} // namespace Zorvex3
