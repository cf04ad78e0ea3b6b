#pragma once
// Dense gates on any number of targets: the generic route of apply_gate and
// apply_control_gate. Included only by QStateCPU.cpp, which instantiates it for
// float and double.
//
// The sorted targets t0 < t1 < ... split the amplitudes into groups of d = 2^k
// that agree on every other bit; bit f of a group's local index (and of the
// matrix's row and column index) is target t_f. Each group is gathered, multiplied
// by the working matrix and written back in place.
#include <algorithm>
#include <complex>
#include <cstdint>
#include <vector>

#include <Eigen/Dense>

#include "AmplitudeLoops.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "GateArgumentChecks.h"

namespace Zorvex3 {
namespace cpu_engine {

template <typename T>
using WorkingMatrix = Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
template <typename T> using GroupVector = Eigen::Matrix<std::complex<T>, Eigen::Dynamic, 1>;

/// The first d*d entries of a converted gate matrix as a row-major d x d matrix,
/// conjugate-transposed when dagger.
template <typename T>
WorkingMatrix<T> working_matrix(const std::vector<std::complex<T>>& entries, std::uint64_t d, bool dagger)
{
    const auto side = static_cast<Eigen::Index>(d);
    WorkingMatrix<T> w = Eigen::Map<const WorkingMatrix<T>>(entries.data(), side, side);
    if (dagger)
        w.adjointInPlace();
    return w;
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

/// Applies w to every group of the sorted targets under the control mask. Each
/// thread's gather and product buffers are allocated before the loop starts.
template <typename T>
void apply_to_groups(std::vector<std::complex<T>>& state, size_t n, const std::vector<size_t>& sorted_targets,
                     std::uint64_t control_mask, const WorkingMatrix<T>& w)
{
    const ItemSet groups(n, mask_of(sorted_targets), control_mask);
    const std::vector<std::uint64_t> offsets = member_offsets(sorted_targets);
    const auto d = static_cast<Eigen::Index>(offsets.size());
    std::vector<GroupVector<T>> gathered(static_cast<size_t>(team_size(groups.count())), GroupVector<T>(d));
    std::vector<GroupVector<T>> products(gathered.size(), GroupVector<T>(d));
    std::complex<T>* const a = state.data();

    parallel_ranges(groups.count(), [&](std::uint64_t begin, std::uint64_t end, int thread) {
        GroupVector<T>& g = gathered[static_cast<size_t>(thread)];
        GroupVector<T>& out = products[static_cast<size_t>(thread)];
        auto apply_group = [&](std::uint64_t base) {
            for (Eigen::Index j = 0; j < d; ++j)
                g[j] = a[base + offsets[static_cast<size_t>(j)]];
            out.noalias() = w * g;
            for (Eigen::Index r = 0; r < d; ++r)
                a[base + offsets[static_cast<size_t>(r)]] = out[r];
        };
        groups.visit(begin, end, apply_group);
    });
}

} // namespace cpu_engine

template <typename T>
void QStateCPU<T>::apply_control_gate(std::vector<size_t>& targets, const std::vector<size_t>& controls,
                                      GateMatrix& matrix, bool dagger)
{
    cpu_engine::check_loaded(m_qubit_num, m_state.size());
    if (targets.empty())
        throw std::invalid_argument("QStateCPU: a gate needs at least one target qubit");
    cpu_engine::check_targets(targets, m_qubit_num);
    cpu_engine::check_below(controls, m_qubit_num, "control");
    const std::uint64_t d = std::uint64_t{1} << targets.size();
    cpu_engine::check_entries(matrix.size(), d * d);

    if (m_calc_unitary)
        matrix = vectorize_matrix(matrix);
    std::sort(targets.begin(), targets.end());
    const cpu_engine::WorkingMatrix<T> w = cpu_engine::working_matrix(convert(matrix), d, dagger);
    cpu_engine::apply_to_groups(m_state, m_qubit_num, targets, cpu_engine::mask_of(controls), w);
}

template <typename T> void QStateCPU<T>::apply_gate(std::vector<size_t>& targets, GateMatrix& matrix, bool dagger)
{
    apply_control_gate(targets, {}, matrix, dagger);
}

} // namespace Zorvex3
