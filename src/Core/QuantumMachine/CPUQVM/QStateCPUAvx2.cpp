// The AVX2 route of dense gates: the FMA kernels for three to five targets
// (CPUAvx2.h), whose portable neighbour is QStateCPUDenseKernels.h, and the
// generic one- and two-target kernels in wider registers (QStateCPUAvx2.h),
// whose portable neighbours are in QStateCPUKernels.h and ComplexProducts.h.
// Where the processor has AVX-512, QStateCPUAvx512.cpp takes these gates with
// the same bits; these kernels then serve only states too small for it.
//
// This unit is compiled with -mavx2 -mfma. Nothing in it may become code that
// other units link in place of their own: its helpers have internal linkage,
// and the header code it uses is either inlined or a template over its own
// local types. A test (cmake/CheckVectorUnitSymbols.cmake) holds it to that.
//
// Layout of the FMA kernels: a 256-bit register holds W = 4 doubles or 8
// floats. A run is W consecutive amplitudes starting at a multiple of W; it is
// split into one register of real parts and one of imaginary parts, each lane
// holding one amplitude. The lane qubits (0, 1 for double; 0, 1, 2 for float)
// select the amplitude within a run. With m of the targets among the lane
// qubits, a bundle is the B = W / 2^m consecutive groups that together fill
// whole runs; every row of the matrix is computed for all the groups of a
// bundle at once, one group per lane whose lane-target bits are zero, or, for
// 2^m bundles at once, one group per lane.
#include "Core/QuantumMachine/CPUQVM/CPUAvx2.h"

#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "QStateCPUAvx2.h"

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>

#include "AmplitudeLoops.h"
#include "SimdDenseGate.h"
#endif

namespace Zorvex3 {

#if defined(__AVX2__) && defined(__FMA__)
namespace {

// ---- registers of one precision ----

template <typename T> struct Lanes;

/// Four doubles. Splitting a run leaves its amplitudes 0, 2, 1, 3 in lanes 0 to 3.
template <> struct Lanes<double> {
    using Vec = __m256d;
    static constexpr int WIDTH = 4, LANE_QUBITS = 2;
    static constexpr int RUN_OFFSET[WIDTH] = {0, 2, 1, 3};

    static Vec mul(Vec a, Vec b) { return _mm256_mul_pd(a, b); }
    /// a b + c, rounded once.
    static Vec fmadd(Vec a, Vec b, Vec c) { return _mm256_fmadd_pd(a, b, c); }
    /// c - a b, rounded once.
    static Vec fnmadd(Vec a, Vec b, Vec c) { return _mm256_fnmadd_pd(a, b, c); }
    static Vec broadcast(const double* p) { return _mm256_broadcast_sd(p); }
    static void load_run(const double* low, const double* high, Vec& re, Vec& im)
    {
        const Vec a = _mm256_loadu_pd(low), b = _mm256_loadu_pd(high);
        re = _mm256_unpacklo_pd(a, b);
        im = _mm256_unpackhi_pd(a, b);
    }
    static void store_run(double* low, double* high, Vec re, Vec im)
    {
        _mm256_storeu_pd(low, _mm256_unpacklo_pd(re, im));
        _mm256_storeu_pd(high, _mm256_unpackhi_pd(re, im));
    }
    /// Lane p takes the lane that `from` names (as pairs of 32-bit slots).
    static Vec permute(Vec v, __m256i from)
    {
        return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), from));
    }
    /// b in the lanes that `mask` sets, a elsewhere.
    static Vec select(__m256i mask, Vec a, Vec b) { return _mm256_blendv_pd(a, b, _mm256_castsi256_pd(mask)); }
    /// x[p][q] becomes x[q][p].
    static void transpose(Vec (&x)[WIDTH])
    {
        const Vec t0 = _mm256_unpacklo_pd(x[0], x[1]), t1 = _mm256_unpackhi_pd(x[0], x[1]);
        const Vec t2 = _mm256_unpacklo_pd(x[2], x[3]), t3 = _mm256_unpackhi_pd(x[2], x[3]);
        x[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
        x[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
        x[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
        x[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
    }
};

/// Eight floats. Splitting a run leaves its amplitudes 0, 1, 4, 5, 2, 3, 6, 7 in lanes 0 to 7.
template <> struct Lanes<float> {
    using Vec = __m256;
    static constexpr int WIDTH = 8, LANE_QUBITS = 3;
    static constexpr int RUN_OFFSET[WIDTH] = {0, 1, 4, 5, 2, 3, 6, 7};

    static Vec mul(Vec a, Vec b) { return _mm256_mul_ps(a, b); }
    static Vec fmadd(Vec a, Vec b, Vec c) { return _mm256_fmadd_ps(a, b, c); }
    static Vec fnmadd(Vec a, Vec b, Vec c) { return _mm256_fnmadd_ps(a, b, c); }
    static Vec broadcast(const float* p) { return _mm256_broadcast_ss(p); }
    static void load_run(const float* low, const float* high, Vec& re, Vec& im)
    {
        const Vec a = _mm256_loadu_ps(low), b = _mm256_loadu_ps(high);
        re = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        im = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
    static void store_run(float* low, float* high, Vec re, Vec im)
    {
        _mm256_storeu_ps(low, _mm256_unpacklo_ps(re, im));
        _mm256_storeu_ps(high, _mm256_unpackhi_ps(re, im));
    }
    static Vec permute(Vec v, __m256i from) { return _mm256_permutevar8x32_ps(v, from); }
    static Vec select(__m256i mask, Vec a, Vec b) { return _mm256_blendv_ps(a, b, _mm256_castsi256_ps(mask)); }
    static void transpose(Vec (&x)[WIDTH])
    {
        Vec t[WIDTH], u[WIDTH];
        for (int i = 0; i < WIDTH; i += 2) {
            t[i] = _mm256_unpacklo_ps(x[i], x[i + 1]);
            t[i + 1] = _mm256_unpackhi_ps(x[i], x[i + 1]);
        }
        for (int i = 0; i < WIDTH; i += 4) {
            u[i] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(1, 0, 1, 0));
            u[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(3, 2, 3, 2));
            u[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(1, 0, 1, 0));
            u[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(3, 2, 3, 2));
        }
        for (int i = 0; i < 4; ++i) {
            x[i] = _mm256_permute2f128_ps(u[i], u[i + 4], 0x20);
            x[i + 4] = _mm256_permute2f128_ps(u[i], u[i + 4], 0x31);
        }
    }
};

// ---- the state as the kernels see it ----

/// The state's first scalar; a run's lower half (its first W / 2 amplitudes) is
/// read and written through it.
template <typename T> struct RealStat {
    T* data;
};

/// The state's first scalar again; a run's upper half goes through it.
template <typename T> struct ImagStat {
    T* data;
};

// ---- where a bundle's amplitudes lie ----

/// Everything a kernel call needs besides its base, fixed per gate. With m of
/// the targets on lane qubits, a combination c < 2^m of them sets the
/// lane-target bits u(c) of an amplitude's offset in its run. Lane moves are
/// 32-bit slot indices for a permute; masks are all-ones slots.
template <typename T, int N> struct BundleLayout {
    static constexpr int D = 1 << N;
    /// Member j of a bundle's first group sits at the bundle's base + member_offset[j].
    std::int64_t member_offset[D];
    /// Where bundle s of a block of 2^m bundles starts, from the block's base.
    std::int64_t bundle_offset[8];
    /// move[a][b]: the lanes whose lane-target bits are u(b) take the lane of
    /// their group whose lane-target bits are u(a); the other lanes keep theirs.
    __m256i move[8][8];
    /// The lanes whose lane-target bits are u(c).
    __m256i combo_lanes[8];
    /// The lanes whose control qubits among the lane qubits are all 1.
    __m256i control_lanes;
    bool has_lane_controls = false;
};

template <typename T> int lane_of_offset(int offset)
{
    int lane = 0;
    while (Lanes<T>::RUN_OFFSET[lane] != offset)
        ++lane;
    return lane;
}

/// A permute index from a source lane per lane (each lane spanning 8 / W slots).
template <typename T> __m256i lane_moves(const int (&source)[Lanes<T>::WIDTH])
{
    constexpr int W = Lanes<T>::WIDTH, SLOTS = 8 / W;
    alignas(32) std::int32_t slots[8];
    for (int lane = 0; lane < W; ++lane)
        for (int s = 0; s < SLOTS; ++s)
            slots[lane * SLOTS + s] = source[lane] * SLOTS + s;
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(slots));
}

/// A lane mask from a flag per lane.
template <typename T> __m256i lane_mask(const bool (&set)[Lanes<T>::WIDTH])
{
    constexpr int W = Lanes<T>::WIDTH, SLOTS = 8 / W;
    alignas(32) std::int32_t slots[8];
    for (int lane = 0; lane < W; ++lane)
        for (int s = 0; s < SLOTS; ++s)
            slots[lane * SLOTS + s] = set[lane] ? -1 : 0;
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(slots));
}

/// The base index of group g: g with zero bits at the sorted targets. Always
/// inlined, like the index helpers it calls: the loop over blocks calls it once
/// per block.
template <int N> [[gnu::always_inline]] inline long group_base(long g, const size_t* t)
{
    if constexpr (N == 3)
        return _insert(g, t[0], t[1], t[2]);
    else if constexpr (N == 4)
        return _insert(g, t[0], t[1], t[2], t[3]);
    else
        return _insert(g, t[0], t[1], t[2], t[3], t[4]);
}

/// The layout for sorted targets of which the first m are lane qubits, bundles
/// of `bundle` groups, and the control qubits among the lane qubits.
template <typename T, int N>
BundleLayout<T, N> make_layout(const size_t* targets, int m, long bundle, std::uint64_t lane_controls)
{
    constexpr int W = Lanes<T>::WIDTH;
    BundleLayout<T, N> layout;
    for (int j = 0; j < BundleLayout<T, N>::D; ++j) {
        std::int64_t offset = 0;
        for (int f = 0; f < N; ++f)
            if ((j >> f) & 1)
                offset += std::int64_t{1} << targets[f];
        layout.member_offset[j] = offset;
    }
    const int combos = 1 << m;
    for (int s = 0; s < combos; ++s)
        layout.bundle_offset[s] = group_base<N>(s * bundle, targets);
    int lane_targets = 0;
    for (int f = 0; f < m; ++f)
        lane_targets |= 1 << targets[f];
    const auto u = [&](int c) { return static_cast<int>(layout.member_offset[c]); };
    for (int a = 0; a < combos; ++a)
        for (int b = 0; b < combos; ++b) {
            int source[W];
            for (int lane = 0; lane < W; ++lane) {
                const int offset = Lanes<T>::RUN_OFFSET[lane];
                source[lane] =
                    (offset & lane_targets) == u(b) ? lane_of_offset<T>((offset & ~lane_targets) | u(a)) : lane;
            }
            layout.move[a][b] = lane_moves<T>(source);
        }
    for (int c = 0; c < combos; ++c) {
        bool combo[W];
        for (int lane = 0; lane < W; ++lane)
            combo[lane] = (Lanes<T>::RUN_OFFSET[lane] & lane_targets) == u(c);
        layout.combo_lanes[c] = lane_mask<T>(combo);
    }
    bool controlled[W];
    for (int lane = 0; lane < W; ++lane)
        controlled[lane] = (Lanes<T>::RUN_OFFSET[lane] & lane_controls) == lane_controls;
    layout.control_lanes = lane_mask<T>(controlled);
    layout.has_lane_controls = lane_controls != 0;
    return layout;
}

// ---- one bundle ----

/// Rows [0, 4) of `rows` (the local matrix from a row on) times the inputs,
/// each lane by the chain in CPUAvx2.h. Four rows at a time keep eight
/// independent chains in flight, enough to cover the latency of a fused
/// multiply-add on two ports.
template <typename T, int D>
[[gnu::always_inline]] inline void four_rows(const T* rows, const typename Lanes<T>::Vec* in_re,
                                             const typename Lanes<T>::Vec* in_im, typename Lanes<T>::Vec* out_re,
                                             typename Lanes<T>::Vec* out_im)
{
    using V = Lanes<T>;
    using Vec = typename V::Vec;
    constexpr int ROWS = 4;
    Vec re[ROWS], im[ROWS];
#pragma GCC unroll 4
    for (int q = 0; q < ROWS; ++q) {
        const T* m = rows + 2 * q * D;
        const Vec mr = V::broadcast(m), mi = V::broadcast(m + 1);
        re[q] = V::fnmadd(mi, in_im[0], V::mul(mr, in_re[0]));
        im[q] = V::fmadd(mr, in_im[0], V::mul(mi, in_re[0]));
    }
    for (int k = 1; k < D; ++k) {
        const Vec ar = in_re[k], ai = in_im[k];
#pragma GCC unroll 4
        for (int q = 0; q < ROWS; ++q) {
            const T* m = rows + 2 * (q * D + k);
            const Vec mr = V::broadcast(m), mi = V::broadcast(m + 1);
            re[q] = V::fnmadd(mi, ai, V::fmadd(mr, ar, re[q]));
            im[q] = V::fmadd(mr, ai, V::fmadd(mi, ar, im[q]));
        }
    }
#pragma GCC unroll 4
    for (int q = 0; q < ROWS; ++q) {
        out_re[q] = re[q];
        out_im[q] = im[q];
    }
}

/// One register from `count` sources: the lanes whose lane-target bits are u(i)
/// come from source i, moved by moves[i]; source `own` needs no move.
template <typename T, int COUNT>
[[gnu::always_inline]] inline typename Lanes<T>::Vec gather_lanes(const typename Lanes<T>::Vec* sources, int stride,
                                                                  const __m256i* moves, const __m256i* combo_lanes,
                                                                  int own)
{
    using V = Lanes<T>;
    typename V::Vec out = own == 0 ? sources[0] : V::permute(sources[0], moves[0]);
#pragma GCC unroll 8
    for (int i = 1; i < COUNT; ++i)
        out =
            V::select(combo_lanes[i], out, own == i ? sources[i * stride] : V::permute(sources[i * stride], moves[i]));
    return out;
}

/// With every lane qubit a target and one group per lane: source s (at
/// sources[s * stride]) holds value c of group s in the lane of offset c, and
/// out[c] gets value c of group s in the lane of offset s. With sources and
/// outputs taken in lane order, that is a plain transpose.
template <typename T>
[[gnu::always_inline]] inline void gather_transposed(const typename Lanes<T>::Vec* sources, int stride,
                                                     typename Lanes<T>::Vec* out)
{
    using V = Lanes<T>;
    typename V::Vec x[V::WIDTH];
#pragma GCC unroll 8
    for (int p = 0; p < V::WIDTH; ++p)
        x[p] = sources[V::RUN_OFFSET[p] * stride];
    V::transpose(x);
#pragma GCC unroll 8
    for (int q = 0; q < V::WIDTH; ++q)
        out[V::RUN_OFFSET[q]] = x[q];
}

/// Updates S bundles of B = W / 2^M groups in place (M lane targets; S = 1, or
/// 2^M so that the bundles fill every lane). Loads every run that holds one of
/// their members, gathers input (h, c) of every group into one lane of V(h, c)
/// (h the targets above the lane qubits, c the lane targets), computes every
/// row, and spreads the rows back over the runs. With S = 1 only the lanes
/// whose lane-target bits are zero carry a group.
template <typename T, int N, int M, int S>
void dense_bundles(const T* matrix, const BundleLayout<T, N>& layout, long base, RealStat<T>& real, ImagStat<T>& imag)
{
    using V = Lanes<T>;
    using Vec = typename V::Vec;
    constexpr int D = 1 << N, C = 1 << M, RUNS = D / C, W = V::WIDTH;
    static_assert(M <= V::LANE_QUBITS && (S == 1 || S == C), "S bundles of W / 2^M groups");
    // Every lane qubit a target and one group per lane: moving the lanes is a
    // transpose of the W runs of the W groups.
    constexpr bool ALL_LANES = M == V::LANE_QUBITS && S == C;

    Vec run_re[S * RUNS], run_im[S * RUNS]; // run (s, h) at s * RUNS + h
    for (int s = 0; s < S; ++s)
        for (int h = 0; h < RUNS; ++h) {
            const std::int64_t start = base + layout.bundle_offset[s] + layout.member_offset[h * C];
            V::load_run(real.data + 2 * start, imag.data + 2 * start + W, run_re[s * RUNS + h], run_im[s * RUNS + h]);
        }

    Vec in_re[D], in_im[D];
    if constexpr (ALL_LANES) {
        for (int h = 0; h < RUNS; ++h) {
            gather_transposed<T>(run_re + h, RUNS, in_re + h * C);
            gather_transposed<T>(run_im + h, RUNS, in_im + h * C);
        }
    } else {
        for (int h = 0; h < RUNS; ++h)
#pragma GCC unroll 8
            for (int c = 0; c < C; ++c) {
                // Lanes of bundle s: from run (s, h), the lanes of combination c.
                __m256i moves[S];
                for (int s = 0; s < S; ++s)
                    moves[s] = layout.move[c][s];
                in_re[h * C + c] = gather_lanes<T, S>(run_re + h, RUNS, moves, layout.combo_lanes, c);
                in_im[h * C + c] = gather_lanes<T, S>(run_im + h, RUNS, moves, layout.combo_lanes, c);
            }
    }

    Vec out_re[D], out_im[D];
    for (int r = 0; r < D; r += 4)
        four_rows<T, D>(matrix + 2 * r * D, in_re, in_im, out_re + r, out_im + r);

    if constexpr (ALL_LANES) {
        Vec re[W], im[W];
        for (int h = 0; h < RUNS; ++h) {
            gather_transposed<T>(out_re + h * C, 1, re);
            gather_transposed<T>(out_im + h * C, 1, im);
            for (int s = 0; s < S; ++s) {
                const std::int64_t start = base + layout.bundle_offset[s] + layout.member_offset[h * C];
                V::store_run(real.data + 2 * start, imag.data + 2 * start + W, re[s], im[s]);
            }
        }
        return;
    }
    for (int s = 0; s < S; ++s)
        for (int h = 0; h < RUNS; ++h) {
            // Lanes of combination c: row (h, c), from the lanes of bundle s.
            Vec re = gather_lanes<T, C>(out_re + h * C, 1, layout.move[s], layout.combo_lanes, s);
            Vec im = gather_lanes<T, C>(out_im + h * C, 1, layout.move[s], layout.combo_lanes, s);
            if (layout.has_lane_controls) {
                re = V::select(layout.control_lanes, run_re[s * RUNS + h], re);
                im = V::select(layout.control_lanes, run_im[s * RUNS + h], im);
            }
            const std::int64_t start = base + layout.bundle_offset[s] + layout.member_offset[h * C];
            V::store_run(real.data + 2 * start, imag.data + 2 * start + W, re, im);
        }
}

// The seven variants, by the number of targets among the lane qubits: double
// with 2, 1 or 0 of qubits 0 and 1 as targets; float with 3, 2, 1 or 0 of
// qubits 0, 1 and 2. Each updates S bundles from a base.
template <int N, int S> constexpr auto* _qoracle_internal_calc1_double = &dense_bundles<double, N, 2, S>;
template <int N, int S> constexpr auto* _qoracle_internal_calc2_double = &dense_bundles<double, N, 1, S>;
template <int N, int S> constexpr auto* _qoracle_internal_calc3_double = &dense_bundles<double, N, 0, S>;
template <int N, int S> constexpr auto* _qoracle_internal_calc1_float = &dense_bundles<float, N, 3, S>;
template <int N, int S> constexpr auto* _qoracle_internal_calc2_float = &dense_bundles<float, N, 2, S>;
template <int N, int S> constexpr auto* _qoracle_internal_calc3_float = &dense_bundles<float, N, 1, S>;
template <int N, int S> constexpr auto* _qoracle_internal_calc4_float = &dense_bundles<float, N, 0, S>;

/// The variant for M lane targets.
template <typename T, int N, int M, int S>
void variant_kernel(const T* m, const BundleLayout<T, N>& layout, long base, RealStat<T>& real, ImagStat<T>& imag)
{
    if constexpr (std::is_same_v<T, double>) {
        if constexpr (M == 2)
            _qoracle_internal_calc1_double<N, S>(m, layout, base, real, imag);
        else if constexpr (M == 1)
            _qoracle_internal_calc2_double<N, S>(m, layout, base, real, imag);
        else
            _qoracle_internal_calc3_double<N, S>(m, layout, base, real, imag);
    } else {
        if constexpr (M == 3)
            _qoracle_internal_calc1_float<N, S>(m, layout, base, real, imag);
        else if constexpr (M == 2)
            _qoracle_internal_calc2_float<N, S>(m, layout, base, real, imag);
        else if constexpr (M == 1)
            _qoracle_internal_calc3_float<N, S>(m, layout, base, real, imag);
        else
            _qoracle_internal_calc4_float<N, S>(m, layout, base, real, imag);
    }
}

// ---- one gate ----

/// Runs `kernel(base)` over the blocks of `block` consecutive groups whose
/// base has every control bit set, on a team sized by the count of groups.
template <int N, typename Kernel>
void for_each_block(size_t n, const size_t* targets, std::uint64_t block, std::uint64_t control_mask,
                    const Kernel& kernel)
{
    const std::uint64_t groups = std::uint64_t{1} << (n - N);
    cpu_engine::parallel_ranges_on(_omp_thread_num(groups), groups / block,
                                   [&](std::uint64_t begin, std::uint64_t end, int) {
                                       for (std::uint64_t b = begin; b < end; ++b) {
                                           const long base = group_base<N>(static_cast<long>(b * block), targets);
                                           if ((static_cast<std::uint64_t>(base) & control_mask) == control_mask)
                                               kernel(base);
                                       }
                                   });
}

/// Runs the variant of M lane targets. Its bundles hold W / 2^M groups; where
/// the state has W groups or more and there are no controls, 2^M bundles are
/// taken at a time so that every lane of a product carries a group.
template <typename T, int N, int M>
void run_variant(T* state, size_t n, const size_t* targets, const T* local, std::uint64_t control_mask)
{
    constexpr int W = Lanes<T>::WIDTH, B = W >> M;
    const std::uint64_t lane_bits = (std::uint64_t{1} << Lanes<T>::LANE_QUBITS) - 1;
    const std::uint64_t groups = std::uint64_t{1} << (n - N);
    RealStat<T> real{state};
    ImagStat<T> imag{state};
    if constexpr (M > 0) {
        if (control_mask == 0 && groups >= static_cast<std::uint64_t>(W)) {
            const BundleLayout<T, N> layout = make_layout<T, N>(targets, M, B, 0);
            for_each_block<N>(n, targets, W, 0,
                              [&](long base) { variant_kernel<T, N, M, (1 << M)>(local, layout, base, real, imag); });
            return;
        }
    }
    const BundleLayout<T, N> layout = make_layout<T, N>(targets, M, B, control_mask & lane_bits);
    for_each_block<N>(n, targets, B, control_mask & ~lane_bits,
                      [&](long base) { variant_kernel<T, N, M, 1>(local, layout, base, real, imag); });
}

/// Chooses the variant by the count of targets among the lane qubits.
template <typename T, int N>
void run_gate(T* state, size_t n, const size_t* targets, const T* local, std::uint64_t control_mask)
{
    int m = 0;
    while (m < N && targets[m] < static_cast<size_t>(Lanes<T>::LANE_QUBITS))
        ++m;
    switch (m) {
    case 0:
        return run_variant<T, N, 0>(state, n, targets, local, control_mask);
    case 1:
        return run_variant<T, N, 1>(state, n, targets, local, control_mask);
    case 2:
        return run_variant<T, N, 2>(state, n, targets, local, control_mask);
    default:
        if constexpr (Lanes<T>::LANE_QUBITS == 3)
            return run_variant<T, N, 3>(state, n, targets, local, control_mask);
    }
}

/// Checks, sorts, prepares the local matrix and the control mask, then runs the
/// variant that the targets choose.
template <typename T, int N>
void apply_dense(std::vector<std::complex<T>>& state, std::vector<size_t>& targets,
                 const std::vector<std::complex<double>>& matrix, bool dagger, size_t n,
                 const std::vector<size_t>& controls)
{
    constexpr int D = 1 << N;
    const std::uint64_t control_mask =
        cpu_engine::prepare_dense_simd_gate(N, n, state.size(), targets, matrix.size(), controls);
    const size_t* const t = targets.data();
    std::uint64_t target_mask = 0;
    for (int f = 0; f < N; ++f)
        target_mask |= std::uint64_t{1} << t[f];
    if (control_mask & target_mask)
        return; // a control on a target leaves no group to act on

    alignas(32) T local[2 * D * D];
    cpu_engine::make_local_matrix(matrix.data(), D, dagger, local);
    run_gate<T, N>(reinterpret_cast<T*>(state.data()), n, t, local, control_mask);
}

// ---- the generic one- and two-target kernels ----
// The arithmetic of the portable kernels (ComplexProducts.h), with more
// neighbouring items per register: each product is x (mr, mr) + swapped(x)
// (-mi, mi), rounded as there, and rows are summed in column order.

/// Width neighbouring amplitudes with real and imaginary parts interleaved as
/// in memory: a whole 256-bit register for Width 2 (double) or 4 (float), its
/// lower half (or quarter) for fewer.
template <typename T, int Width> struct Interleaved;

template <> struct Interleaved<double, 2> {
    __m256d v;
    static Interleaved load(const std::complex<double>* p)
    {
        return {_mm256_loadu_pd(reinterpret_cast<const double*>(p))};
    }
    void store(std::complex<double>* p) const { _mm256_storeu_pd(reinterpret_cast<double*>(p), v); }
    Interleaved swapped() const { return {_mm256_permute_pd(v, 0x5)}; }
    static Interleaved of(__m256d whole) { return {whole}; }
    friend Interleaved operator+(Interleaved a, Interleaved b) { return {_mm256_add_pd(a.v, b.v)}; }
    friend Interleaved operator*(Interleaved a, Interleaved b) { return {_mm256_mul_pd(a.v, b.v)}; }
};

template <> struct Interleaved<double, 1> {
    __m128d v;
    static Interleaved load(const std::complex<double>* p)
    {
        return {_mm_loadu_pd(reinterpret_cast<const double*>(p))};
    }
    void store(std::complex<double>* p) const { _mm_storeu_pd(reinterpret_cast<double*>(p), v); }
    Interleaved swapped() const { return {_mm_permute_pd(v, 0x1)}; }
    static Interleaved of(__m256d whole) { return {_mm256_castpd256_pd128(whole)}; }
    friend Interleaved operator+(Interleaved a, Interleaved b) { return {_mm_add_pd(a.v, b.v)}; }
    friend Interleaved operator*(Interleaved a, Interleaved b) { return {_mm_mul_pd(a.v, b.v)}; }
};

template <> struct Interleaved<float, 4> {
    __m256 v;
    static Interleaved load(const std::complex<float>* p)
    {
        return {_mm256_loadu_ps(reinterpret_cast<const float*>(p))};
    }
    void store(std::complex<float>* p) const { _mm256_storeu_ps(reinterpret_cast<float*>(p), v); }
    Interleaved swapped() const { return {_mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1))}; }
    static Interleaved of(__m256 whole) { return {whole}; }
    friend Interleaved operator+(Interleaved a, Interleaved b) { return {_mm256_add_ps(a.v, b.v)}; }
    friend Interleaved operator*(Interleaved a, Interleaved b) { return {_mm256_mul_ps(a.v, b.v)}; }
};

template <> struct Interleaved<float, 2> {
    __m128 v;
    static Interleaved load(const std::complex<float>* p) { return {_mm_loadu_ps(reinterpret_cast<const float*>(p))}; }
    void store(std::complex<float>* p) const { _mm_storeu_ps(reinterpret_cast<float*>(p), v); }
    Interleaved swapped() const { return {_mm_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1))}; }
    static Interleaved of(__m256 whole) { return {_mm256_castps256_ps128(whole)}; }
    friend Interleaved operator+(Interleaved a, Interleaved b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Interleaved operator*(Interleaved a, Interleaved b) { return {_mm_mul_ps(a.v, b.v)}; }
};

/// One complex<float> in the two low lanes; the upper two are never stored.
template <> struct Interleaved<float, 1> {
    __m128 v;
    static Interleaved load(const std::complex<float>* p)
    {
        return {_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)))};
    }
    void store(std::complex<float>* p) const { _mm_store_sd(reinterpret_cast<double*>(p), _mm_castps_pd(v)); }
    Interleaved swapped() const { return {_mm_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1))}; }
    static Interleaved of(__m256 whole) { return {_mm256_castps256_ps128(whole)}; }
    friend Interleaved operator+(Interleaved a, Interleaved b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Interleaved operator*(Interleaved a, Interleaved b) { return {_mm_mul_ps(a.v, b.v)}; }
};

/// The most neighbouring amplitudes of one precision in a 256-bit register.
template <typename T> constexpr int WIDEST = 32 / sizeof(std::complex<T>);

/// A matrix entry m as (mr, mr, ...) and (-mi, mi, -mi, mi, ...).
template <typename T> struct WideEntry {
    typename Lanes<T>::Vec real, imag;
};

template <typename T> WideEntry<T> wide_entry(const std::complex<T>& m)
{
    if constexpr (std::is_same_v<T, double>)
        return {_mm256_set1_pd(m.real()), _mm256_setr_pd(-m.imag(), m.imag(), -m.imag(), m.imag())};
    else
        return {_mm256_set1_ps(m.real()),
                _mm256_setr_ps(-m.imag(), m.imag(), -m.imag(), m.imag(), -m.imag(), m.imag(), -m.imag(), m.imag())};
}

/// Amplitudes with their swapped copy, loaded once and used by every row.
template <typename T, int Width> struct LoadedWide {
    Interleaved<T, Width> x, swapped;

    [[gnu::always_inline]] static LoadedWide load(const std::complex<T>* p)
    {
        const auto x = Interleaved<T, Width>::load(p);
        return {x, x.swapped()};
    }
};

template <typename T, int Width>
[[gnu::always_inline]] inline Interleaved<T, Width> operator*(const WideEntry<T>& m, const LoadedWide<T, Width>& a)
{
    return a.x * Interleaved<T, Width>::of(m.real) + a.swapped * Interleaved<T, Width>::of(m.imag);
}

template <int Width, typename T>
[[gnu::always_inline]] inline void apply_2x2(std::complex<T>* p, std::uint64_t m1, const WideEntry<T>* m)
{
    const auto a0 = LoadedWide<T, Width>::load(p), a1 = LoadedWide<T, Width>::load(p + m1);
    (m[0] * a0 + m[1] * a1).store(p);
    (m[2] * a0 + m[3] * a1).store(p + m1);
}

template <int Width, typename T>
[[gnu::always_inline]] inline void apply_4x4(std::complex<T>* p, std::uint64_t m0, std::uint64_t m1,
                                             const WideEntry<T>* m)
{
    using Loaded = LoadedWide<T, Width>;
    const Loaded x0 = Loaded::load(p), x1 = Loaded::load(p + m0), x2 = Loaded::load(p + m1),
                 x3 = Loaded::load(p + m0 + m1);
    for (int r = 0; r < 4; ++r) {
        const WideEntry<T>* row = m + 4 * r;
        std::complex<T>* out = p + (r & 1 ? m0 : 0) + (r & 2 ? m1 : 0);
        (row[0] * x0 + row[1] * x1 + row[2] * x2 + row[3] * x3).store(out);
    }
}

/// Calls apply(width, p) over a run of `length` items from p, `stride` apart:
/// as many neighbouring items at a time as a register takes where the stride is
/// 1, fewer at the end of the run, one at a time otherwise.
template <typename T, typename Apply>
[[gnu::always_inline]] inline void apply_in_widths(std::complex<T>* p, std::uint64_t length, std::uint64_t stride,
                                                   const Apply& apply)
{
    constexpr int W = WIDEST<T>;
    std::uint64_t k = 0;
    if (stride == 1) {
        for (; k + W <= length; k += W)
            apply(std::integral_constant<int, W>(), p + k);
        if constexpr (W == 4)
            for (; k + 2 <= length; k += 2)
                apply(std::integral_constant<int, 2>(), p + k);
    }
    for (; k < length; ++k)
        apply(std::integral_constant<int, 1>(), p + k * stride);
}

template <typename T, size_t Count> void prepare_wide(const std::complex<T>* m, WideEntry<T> (&out)[Count])
{
    for (size_t i = 0; i < Count; ++i)
        out[i] = wide_entry(m[i]);
}

} // namespace

namespace cpu_engine {

template <typename T>
void apply_2x2_avx2(const ItemSet& items, std::uint64_t begin, std::uint64_t end, std::complex<T>* a, std::uint64_t m1,
                    const std::complex<T>* m)
{
    WideEntry<T> w[4];
    prepare_wide(m, w);
    items.visit_runs(begin, end, [&](std::uint64_t first, std::uint64_t length, std::uint64_t stride) {
        apply_in_widths(a + first, length, stride,
                        [&](auto width, std::complex<T>* p) { apply_2x2<decltype(width)::value>(p, m1, w); });
    });
}

template <typename T>
void apply_4x4_avx2(const ItemSet& items, std::uint64_t begin, std::uint64_t end, std::complex<T>* a, std::uint64_t m0,
                    std::uint64_t m1, const std::complex<T>* m)
{
    WideEntry<T> w[16];
    prepare_wide(m, w);
    items.visit_runs(begin, end, [&](std::uint64_t first, std::uint64_t length, std::uint64_t stride) {
        apply_in_widths(a + first, length, stride,
                        [&](auto width, std::complex<T>* p) { apply_4x4<decltype(width)::value>(p, m0, m1, w); });
    });
}

} // namespace cpu_engine

#else

// Built without AVX2 (another processor family): is_supported_avx2() is false
// there, so the engine never calls these.
namespace {

[[noreturn]] void refuse_without_avx2()
{
    throw std::logic_error("CPUAvx2: this build has no AVX2 kernels");
}

template <typename T, int N>
void apply_dense(std::vector<std::complex<T>>&, std::vector<size_t>&, const std::vector<std::complex<double>>&, bool,
                 size_t, const std::vector<size_t>&)
{
    refuse_without_avx2();
}

} // namespace

namespace cpu_engine {

template <typename T>
void apply_2x2_avx2(const ItemSet&, std::uint64_t, std::uint64_t, std::complex<T>*, std::uint64_t,
                    const std::complex<T>*)
{
    refuse_without_avx2();
}

template <typename T>
void apply_4x4_avx2(const ItemSet&, std::uint64_t, std::uint64_t, std::complex<T>*, std::uint64_t, std::uint64_t,
                    const std::complex<T>*)
{
    refuse_without_avx2();
}

} // namespace cpu_engine

#endif

namespace cpu_engine {

template void apply_2x2_avx2<double>(const ItemSet&, std::uint64_t, std::uint64_t, std::complex<double>*, std::uint64_t,
                                     const std::complex<double>*);
template void apply_2x2_avx2<float>(const ItemSet&, std::uint64_t, std::uint64_t, std::complex<float>*, std::uint64_t,
                                    const std::complex<float>*);
template void apply_4x4_avx2<double>(const ItemSet&, std::uint64_t, std::uint64_t, std::complex<double>*, std::uint64_t,
                                     std::uint64_t, const std::complex<double>*);
template void apply_4x4_avx2<float>(const ItemSet&, std::uint64_t, std::uint64_t, std::complex<float>*, std::uint64_t,
                                    std::uint64_t, const std::complex<float>*);

} // namespace cpu_engine

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_three_qubit_gate_simd(Amplitudes& state, std::vector<size_t>& targets, Matrix& matrix,
                                                    bool dagger, size_t n, const std::vector<size_t>& controls)
{
    apply_dense<T, 3>(state, targets, matrix, dagger, n, controls);
}

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_four_qubit_gate_simd(Amplitudes& state, std::vector<size_t>& targets, Matrix& matrix,
                                                   bool dagger, size_t n, const std::vector<size_t>& controls)
{
    apply_dense<T, 4>(state, targets, matrix, dagger, n, controls);
}

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_five_qubit_gate_simd(Amplitudes& state, std::vector<size_t>& targets, Matrix& matrix,
                                                   bool dagger, size_t n, const std::vector<size_t>& controls)
{
    apply_dense<T, 5>(state, targets, matrix, dagger, n, controls);
}

template class CPUAvx2<std::vector<std::complex<double>>, double>;
template class CPUAvx2<std::vector<std::complex<float>>, float>;

} // namespace Zorvex3
