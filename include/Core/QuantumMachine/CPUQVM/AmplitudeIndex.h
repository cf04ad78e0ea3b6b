#pragma once
// Index rules shared by every kernel of the CPU state engine. Bit q of an
// amplitude's index is the value of qubit q (qubit 0 is the least significant).
// A kernel counts its work items (pairs, quads, groups) with a plain counter and
// turns each count into the base index of its item by inserting a zero bit at
// every qubit position the item spans. All arithmetic is 64-bit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zorvex3 {

static_assert(sizeof(long) == 8, "amplitude indices are 64-bit longs");

/// Threads for a loop over `count` work items: one for every
/// parallel_min_items() items, at most the default team, and the calling
/// thread alone inside another parallel region. A parallel region costs a fork
/// and a join, and on a machine whose cores are busy each of its threads waits
/// for its turn to run while the others wait for it; threads with fewer items
/// cost more than they save, so small states start no threads.
int _omp_thread_num(size_t count);
/// The fewest work items worth a thread of their own.
size_t parallel_min_items();
/// Replaces that count and returns the one it had; tests lower it to take
/// small states through the parallel loops.
size_t set_parallel_min_items(size_t items);

/// i with a zero bit inserted at position p: the bits below p stay, the bits
/// from p upwards move up by one.
inline long _insert(long i, size_t p)
{
    const long low = (1L << p) - 1;
    return ((i & ~low) << 1) | (i & low);
}

/// Zero bits at two positions, given in either order.
inline long _insert(long i, size_t p, size_t q)
{
    return p < q ? _insert(_insert(i, p), q) : _insert(_insert(i, q), p);
}

/// Zero bits at ascending positions p0 < p1 < p2 (and the four- and five-position
/// forms), in one step from the masks 2^(pj - j) - 1. Always inlined, at every
/// optimisation level: the AVX2 unit calls them, and an out-of-line copy
/// compiled there could become the one every other unit links.
[[gnu::always_inline]] inline long _insert(long i, size_t p0, size_t p1, size_t p2)
{
    const long m0 = (1L << p0) - 1, m1 = (1L << (p1 - 1)) - 1, m2 = (1L << (p2 - 2)) - 1;
    return (i & m0) | ((i & (m1 & ~m0)) << 1) | ((i & (m2 & ~m1)) << 2) | ((i & ~m2) << 3);
}

[[gnu::always_inline]] inline long _insert(long i, size_t p0, size_t p1, size_t p2, size_t p3)
{
    const long m0 = (1L << p0) - 1, m1 = (1L << (p1 - 1)) - 1, m2 = (1L << (p2 - 2)) - 1, m3 = (1L << (p3 - 3)) - 1;
    return (i & m0) | ((i & (m1 & ~m0)) << 1) | ((i & (m2 & ~m1)) << 2) | ((i & (m3 & ~m2)) << 3) | ((i & ~m3) << 4);
}

[[gnu::always_inline]] inline long _insert(long i, size_t p0, size_t p1, size_t p2, size_t p3, size_t p4)
{
    const long m0 = (1L << p0) - 1, m1 = (1L << (p1 - 1)) - 1, m2 = (1L << (p2 - 2)) - 1, m3 = (1L << (p3 - 3)) - 1,
               m4 = (1L << (p4 - 4)) - 1;
    return (i & m0) | ((i & (m1 & ~m0)) << 1) | ((i & (m2 & ~m1)) << 2) | ((i & (m3 & ~m2)) << 3) |
           ((i & (m4 & ~m3)) << 4) | ((i & ~m4) << 5);
}

/// Zero bits at the first `count` positions of an ascending list, in list order.
inline long _insert(const std::vector<size_t>& positions, int count, long i)
{
    for (int j = 0; j < count; ++j)
        i = _insert(i, positions[j]);
    return i;
}

/// Sorts the caller's positions ascending in place, then inserts at every one.
inline long _insert(long i, std::vector<size_t>& positions)
{
    std::sort(positions.begin(), positions.end());
    return _insert(positions, static_cast<int>(positions.size()), i);
}

/// The count = 2^k amplitude indices of a group: out[j] = base + the sum of
/// 2^qubits[b] over the set bits b of j, so qubits[0] is the low bit of j.
inline void load_index(long base, int k, long* out, size_t count, const std::vector<size_t>& qubits)
{
    std::fill(out, out + count, base);
    for (int b = 0; b < k; ++b) {
        const size_t half = size_t{1} << b;
        const long step = 1L << qubits[b];
        for (size_t block = 0; block < count; block += 2 * half)
            for (size_t j = block + half; j < block + 2 * half; ++j)
                out[j] += step;
    }
}

} // namespace Zorvex3
