#pragma once
// The loops every kernel of the CPU state engine runs: a static split of work
// items over an OpenMP team, and the walk from item counters to base indices.
// Private to the engine's units.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <omp.h>

#include "Core/QuantumMachine/CPUQVM/AmplitudeIndex.h"

namespace Zorvex3 {
namespace cpu_engine {

inline std::uint64_t bit(size_t qubit)
{
    return std::uint64_t{1} << qubit;
}

inline std::uint64_t mask_of(const std::vector<size_t>& qubits)
{
    std::uint64_t mask = 0;
    for (const size_t q : qubits)
        mask |= bit(q);
    return mask;
}

/// Runs range(begin, end, thread) once per thread of a team of `threads`; thread
/// t of T takes the contiguous block of [0, count) that starts at t*q + min(t, r)
/// (q = count / T, r = count % T), one item longer when t < r. Returns when
/// every thread has finished.
template <typename Range> void parallel_ranges_on(int threads, std::uint64_t count, Range&& range)
{
    if (threads <= 1) {
        range(std::uint64_t{0}, count, 0);
        return;
    }
#pragma omp parallel num_threads(threads)
    {
        const auto thread = static_cast<std::uint64_t>(omp_get_thread_num());
        const auto team = static_cast<std::uint64_t>(omp_get_num_threads());
        const std::uint64_t share = count / team, rest = count % team;
        const std::uint64_t begin = thread * share + std::min(thread, rest);
        range(begin, begin + share + (thread < rest ? 1 : 0), static_cast<int>(thread));
    }
}

/// parallel_ranges_on with a team sized by the thread-count rule on `count`.
template <typename Range> void parallel_ranges(std::uint64_t count, Range&& range)
{
    parallel_ranges_on(_omp_thread_num(count), count, range);
}

/// The most threads parallel_ranges(count, ...) can hand out, for per-thread
/// scratch prepared before the region.
inline int team_size(std::uint64_t count)
{
    return _omp_thread_num(count);
}

/// The work items of a kernel: every amplitude index whose bits at the item's
/// target and control positions are zero is the base of one item, and the
/// control bits are then set in it. Controls are folded into the counter rather
/// than tested per item, so every thread gets a share of the items that act.
class ItemSet {
public:
    /// Items over the target qubits of `target_mask` under the control qubits of
    /// `control_mask` in an n-qubit state. A control that is also a target
    /// leaves no item, so the gate changes nothing.
    ItemSet(size_t n, std::uint64_t target_mask, std::uint64_t control_mask) : m_control_mask(control_mask)
    {
        if (control_mask & target_mask)
            return;
        collect_positions(target_mask | control_mask);
        m_count = std::uint64_t{1} << (n - m_position_count);
    }

    /// The indices [0, count) themselves, as items over no qubit.
    static ItemSet indices(std::uint64_t count)
    {
        ItemSet items(0, 0, 0);
        items.m_count = count;
        return items;
    }

    std::uint64_t count() const { return m_count; }

    /// The base index of item i.
    /// The base of item i: the bits of i that zero bits at j positions below
    /// push up by j places, for every j at once.
    [[gnu::always_inline]] std::uint64_t base(std::uint64_t i) const
    {
        std::uint64_t index = i & m_shift_masks[0];
        for (int j = 1; j <= m_position_count; ++j)
            index |= (i & m_shift_masks[j]) << j;
        return index | m_control_mask;
    }

    /// Calls visit(base) for the items [begin, end) in order. Bases of
    /// consecutive items come in runs of equally spaced ones, and runs in
    /// blocks of equally spaced runs, so item counters are turned into bases
    /// only once per block: with positions 0 .. s-1 taken, p the next one and
    /// p .. p+t-1 all taken, runs are 2^(p - s) items with a stride of 2^s and
    /// start 2^(p + t) apart. With Independent set the caller promises that no
    /// two bases touch the same data, so a run may be computed several bases at
    /// a time in vector registers.
    template <bool Independent = false, typename Visit>
    void visit(std::uint64_t begin, std::uint64_t end, Visit& visit_base) const
    {
        if (m_stride == 1)
            visit_items<Independent, true>(begin, end, visit_base);
        else
            visit_items<Independent, false>(begin, end, visit_base);
    }

    /// Calls run(first, length, stride) for the runs of the items [begin, end):
    /// `length` items whose bases start at `first`, `stride` apart.
    template <typename Run>
    [[gnu::flatten]] void visit_runs(std::uint64_t begin, std::uint64_t end, const Run& run) const
    {
        walk_runs(begin, end, [&](std::uint64_t first, std::uint64_t length) { run(first, length, m_stride); });
    }

private:
    /// UnitStride fixes a stride of 1 at compile time so that the common case
    /// compiles to a plain loop.
    template <bool Independent, bool UnitStride, typename Visit>
    void visit_items(std::uint64_t begin, std::uint64_t end, Visit& visit_base) const
    {
        if constexpr (Independent) {
            visit_kernel_runs<UnitStride>(begin, end, visit_base);
        } else {
            walk_runs(begin, end, [&](std::uint64_t first, std::uint64_t length) {
                for (std::uint64_t k = 0; k < length; ++k)
                    visit_base(first + k * stride<UnitStride>());
            });
        }
    }

    /// The loop of a kernel: its body is inlined whole, however large (a
    /// two-qubit matrix product is), and long runs are computed several bases
    /// at a time; shorter ones would cost more in set-up than they gain.
    template <bool UnitStride, typename Visit>
    [[gnu::flatten]] void visit_kernel_runs(std::uint64_t begin, std::uint64_t end, Visit& visit_base) const
    {
        walk_runs(begin, end, [&](std::uint64_t first, std::uint64_t length) {
            if (length >= MIN_VECTOR_RUN) {
#pragma omp simd
                for (std::uint64_t k = 0; k < length; ++k)
                    visit_base(first + k * stride<UnitStride>());
            } else {
                for (std::uint64_t k = 0; k < length; ++k)
                    visit_base(first + k * stride<UnitStride>());
            }
        });
    }

    static constexpr std::uint64_t MIN_VECTOR_RUN = 8;

    /// Calls run(first, length) for the runs of [begin, end): `length` items
    /// whose bases start at `first`, a stride apart.
    template <typename Run>
    [[gnu::always_inline]] void walk_runs(std::uint64_t begin, std::uint64_t end, const Run& run) const
    {
        for (std::uint64_t i = begin; i < end;) {
            const std::uint64_t block_end = std::min(end, (i | (m_block - 1)) + 1);
            const std::uint64_t offset = i & (m_run - 1);
            std::uint64_t run_start = base(i) - offset * m_stride;
            std::uint64_t length = std::min(block_end - i, m_run - offset);
            run(run_start + offset * m_stride, length);
            for (i += length; i < block_end; i += length) {
                run_start += m_run_step;
                length = std::min(block_end - i, m_run);
                run(run_start, length);
            }
        }
    }

    template <bool UnitStride> std::uint64_t stride() const
    {
        return UnitStride ? 1 : m_stride;
    }

    void collect_positions(std::uint64_t mask)
    {
        for (size_t p = 0; mask != 0; ++p, mask >>= 1)
            if (mask & 1)
                m_positions[m_position_count++] = p;
        // Bits [p(j-1) - (j-1), p(j) - j) of a counter move up by j places.
        std::uint64_t low = 0;
        for (int j = 0; j <= m_position_count; ++j) {
            const std::uint64_t high = j < m_position_count ? m_positions[j] - j : 64;
            m_shift_masks[j] = (high >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << high) - 1) & ~low;
            low |= m_shift_masks[j];
        }
        // s = the number of positions 0, 1, ... taken from the bottom, t the
        // number taken from the next one on.
        int s = 0;
        while (s < m_position_count && m_positions[s] == static_cast<size_t>(s))
            ++s;
        m_stride = std::uint64_t{1} << s;
        if (s == m_position_count)
            return;
        const size_t p = m_positions[s];
        m_run = std::uint64_t{1} << (p - s);
        int t = 1;
        while (s + t < m_position_count && m_positions[s + t] == p + t)
            ++t;
        m_run_step = std::uint64_t{1} << (p + t);
        if (s + t < m_position_count)
            m_block = std::uint64_t{1} << (m_positions[s + t] - (s + t));
    }

    std::array<size_t, 64> m_positions{};
    std::array<std::uint64_t, 65> m_shift_masks{~std::uint64_t{0}};
    int m_position_count = 0;
    std::uint64_t m_control_mask = 0;
    std::uint64_t m_count = 0;
    // Unbounded runs and blocks are given as 2^62 items, more than any state has.
    std::uint64_t m_stride = 1;
    std::uint64_t m_run = std::uint64_t{1} << 62;
    std::uint64_t m_run_step = 0;
    std::uint64_t m_block = std::uint64_t{1} << 62;
};

/// Calls visit(base) for every item of the set, in parallel by the thread-count
/// rule. The items must touch disjoint amplitudes (see ItemSet::visit).
template <typename Visit> void for_each_item(const ItemSet& items, Visit visit_base)
{
    parallel_ranges(items.count(),
                    [&](std::uint64_t begin, std::uint64_t end, int) { items.visit<true>(begin, end, visit_base); });
}

/// Calls run(first, length, stride) for every run of the item set (see
/// ItemSet::visit_runs), in parallel by the thread-count rule.
template <typename Run> void for_each_run(const ItemSet& items, Run run)
{
    parallel_ranges(items.count(),
                    [&](std::uint64_t begin, std::uint64_t end, int) { items.visit_runs(begin, end, run); });
}

} // namespace cpu_engine
} // namespace Zorvex3
