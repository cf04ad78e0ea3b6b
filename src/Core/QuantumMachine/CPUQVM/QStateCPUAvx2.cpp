// The AVX2 and FMA route of dense gates on three to five targets. Its portable
// neighbour, QStateCPUDenseKernels.h, does the same job group by group.
//
// This is the only unit compiled with -mavx2 -mfma. Nothing in it may become
// code that other units link in place of their own: its helpers have internal
// linkage, and the header code it uses is either inlined or a template over its
// own local types. (Check with `nm -C` on its object: the only weak symbols are
// allowed to be those of CPUAvx2.)
//
// Layout: a 256-bit register holds W = 4 doubles or 8 floats. A run is W
// consecutive amplitudes starting at a multiple of W; it is split into one
// register of real parts and one of imaginary parts, each lane holding one
// amplitude. The lane qubits (0, 1 for double; 0, 1, 2 for float) select the
// amplitude within a run. With m of the targets among the lane qubits, a bundle
// is the B = W / 2^m consecutive groups that together fill whole runs, and every
// row of the matrix is computed for all B groups at once, one group per kept
// lane (a lane whose lane-target bits are zero).
#include "Core/QuantumMachine/CPUQVM/CPUAvx2.h"

#include <cstdint>
#include <stdexcept>
#include <type_traits>

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>

#include "AmplitudeLoops.h"
#include "GateArgumentChecks.h"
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

/// Everything a kernel call needs besides the bundle's base, fixed per gate.
/// Lane moves are 32-bit slot indices for a permute; masks are all-ones slots.
template <typename T, int N> struct BundleLayout {
    static constexpr int D = 1 << N;
    /// Member j of the bundle's first group sits at base + member_offset[j].
    std::int64_t member_offset[D];
    /// Per combination j of the lane targets: kept lane l takes lane l + u(j),
    /// so that it holds input j of its group.
    __m256i gather[8];
    /// Per j: the lanes whose lane-target bits are u(j) take the kept lane of
    /// their group, so that row j lands where member j lives.
    __m256i scatter[8];
    /// Per j: the lanes whose lane-target bits are u(j).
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

/// The layout for sorted targets of which the first m are lane qubits, and the
/// control qubits among the lane qubits.
template <typename T, int N> BundleLayout<T, N> make_layout(const size_t* targets, int m, std::uint64_t lane_controls)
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
    int lane_targets = 0;
    for (int f = 0; f < m; ++f)
        lane_targets |= 1 << targets[f];
    for (int j = 0; j < (1 << m); ++j) {
        const int u = static_cast<int>(layout.member_offset[j]);
        int gather[W], scatter[W];
        bool combo[W];
        for (int lane = 0; lane < W; ++lane) {
            const int offset = Lanes<T>::RUN_OFFSET[lane];
            const int target_bits = offset & lane_targets;
            gather[lane] = target_bits == 0 ? lane_of_offset<T>(offset + u) : lane;
            scatter[lane] = target_bits == u ? lane_of_offset<T>(offset - u) : lane;
            combo[lane] = target_bits == u;
        }
        layout.gather[j] = lane_moves<T>(gather);
        layout.scatter[j] = lane_moves<T>(scatter);
        layout.combo_lanes[j] = lane_mask<T>(combo);
    }
    bool controlled[W];
    for (int lane = 0; lane < W; ++lane)
        controlled[lane] = (Lanes<T>::RUN_OFFSET[lane] & lane_controls) == lane_controls;
    layout.control_lanes = lane_mask<T>(controlled);
    layout.has_lane_controls = lane_controls != 0;
    return layout;
}

// ---- one bundle ----

/// Rows [0, ROWS) of `rows` (the local matrix from a row on) times the inputs,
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

/// Updates one bundle in place: loads every run that holds one of its members,
/// spreads the lane-target inputs onto the kept lanes, computes every row and
/// merges the rows back into runs. M is the number of lane targets.
template <typename T, int N, int M>
void dense_bundle(const T* matrix, const BundleLayout<T, N>& layout, long base, RealStat<T>& real, ImagStat<T>& imag)
{
    using V = Lanes<T>;
    using Vec = typename V::Vec;
    constexpr int D = 1 << N, COMBOS = 1 << M, RUNS = D / COMBOS, W = V::WIDTH;
    static_assert(M <= V::LANE_QUBITS, "at most every lane qubit is a target");

    Vec in_re[D], in_im[D];
    for (int h = 0; h < RUNS; ++h) {
        const std::int64_t start = base + layout.member_offset[h * COMBOS];
        Vec re, im;
        V::load_run(real.data + 2 * start, imag.data + 2 * start + W, re, im);
        in_re[h * COMBOS] = re;
        in_im[h * COMBOS] = im;
        for (int j = 1; j < COMBOS; ++j) {
            in_re[h * COMBOS + j] = V::permute(re, layout.gather[j]);
            in_im[h * COMBOS + j] = V::permute(im, layout.gather[j]);
        }
    }

    Vec out_re[D], out_im[D];
    for (int r = 0; r < D; r += 4)
        four_rows<T, D>(matrix + 2 * r * D, in_re, in_im, out_re + r, out_im + r);

    for (int h = 0; h < RUNS; ++h) {
        Vec re = out_re[h * COMBOS], im = out_im[h * COMBOS];
        for (int j = 1; j < COMBOS; ++j) {
            re = V::select(layout.combo_lanes[j], re, V::permute(out_re[h * COMBOS + j], layout.scatter[j]));
            im = V::select(layout.combo_lanes[j], im, V::permute(out_im[h * COMBOS + j], layout.scatter[j]));
        }
        if (layout.has_lane_controls) {
            re = V::select(layout.control_lanes, in_re[h * COMBOS], re);
            im = V::select(layout.control_lanes, in_im[h * COMBOS], im);
        }
        const std::int64_t start = base + layout.member_offset[h * COMBOS];
        V::store_run(real.data + 2 * start, imag.data + 2 * start + W, re, im);
    }
}

// The seven variants, by the number of targets among the lane qubits: double
// with 2, 1 or 0 of qubits 0 and 1 as targets; float with 3, 2, 1 or 0 of
// qubits 0, 1 and 2.

template <int N>
void _qoracle_internal_calc1_double(const double* m, const BundleLayout<double, N>& layout, long base,
                                    RealStat<double>& real, ImagStat<double>& imag)
{
    dense_bundle<double, N, 2>(m, layout, base, real, imag);
}

template <int N>
void _qoracle_internal_calc2_double(const double* m, const BundleLayout<double, N>& layout, long base,
                                    RealStat<double>& real, ImagStat<double>& imag)
{
    dense_bundle<double, N, 1>(m, layout, base, real, imag);
}

template <int N>
void _qoracle_internal_calc3_double(const double* m, const BundleLayout<double, N>& layout, long base,
                                    RealStat<double>& real, ImagStat<double>& imag)
{
    dense_bundle<double, N, 0>(m, layout, base, real, imag);
}

template <int N>
void _qoracle_internal_calc1_float(const float* m, const BundleLayout<float, N>& layout, long base,
                                   RealStat<float>& real, ImagStat<float>& imag)
{
    dense_bundle<float, N, 3>(m, layout, base, real, imag);
}

template <int N>
void _qoracle_internal_calc2_float(const float* m, const BundleLayout<float, N>& layout, long base,
                                   RealStat<float>& real, ImagStat<float>& imag)
{
    dense_bundle<float, N, 2>(m, layout, base, real, imag);
}

template <int N>
void _qoracle_internal_calc3_float(const float* m, const BundleLayout<float, N>& layout, long base,
                                   RealStat<float>& real, ImagStat<float>& imag)
{
    dense_bundle<float, N, 1>(m, layout, base, real, imag);
}

template <int N>
void _qoracle_internal_calc4_float(const float* m, const BundleLayout<float, N>& layout, long base,
                                   RealStat<float>& real, ImagStat<float>& imag)
{
    dense_bundle<float, N, 0>(m, layout, base, real, imag);
}

// ---- one gate ----

/// Sorts a handful of targets in place (no library sort: see the top of this file).
void sort_targets(size_t* t, size_t count)
{
    for (size_t i = 1; i < count; ++i)
        for (size_t j = i; j > 0 && t[j - 1] > t[j]; --j) {
            const size_t held = t[j];
            t[j] = t[j - 1];
            t[j - 1] = held;
        }
}

/// The base index of group g: g with zero bits at the sorted targets.
template <int N> long group_base(long g, const size_t* t)
{
    if constexpr (N == 3)
        return _insert(g, t[0], t[1], t[2]);
    else if constexpr (N == 4)
        return _insert(g, t[0], t[1], t[2], t[3]);
    else
        return _insert(g, t[0], t[1], t[2], t[3], t[4]);
}

/// The matrix in T, row-major and interleaved; with dagger, entry (r, k) is the
/// conjugate of entry (k, r).
template <typename T, int D> void make_local_matrix(const std::complex<double>* m, bool dagger, T* local)
{
    for (int r = 0; r < D; ++r)
        for (int k = 0; k < D; ++k) {
            const std::complex<double>& entry = dagger ? m[k * D + r] : m[r * D + k];
            local[2 * (r * D + k)] = static_cast<T>(entry.real());
            local[2 * (r * D + k) + 1] = static_cast<T>(dagger ? -entry.imag() : entry.imag());
        }
}

/// Runs `kernel` over every bundle of B groups whose base has the high control
/// bits, on a team sized by the count of groups.
template <int N, int B, typename Kernel>
void for_each_bundle(size_t n, const size_t* targets, std::uint64_t control_mask, const Kernel& kernel)
{
    const std::uint64_t groups = std::uint64_t{1} << (n - N);
    cpu_engine::parallel_ranges_on(_omp_thread_num(groups), groups / B,
                                   [&](std::uint64_t begin, std::uint64_t end, int) {
                                       for (std::uint64_t b = begin; b < end; ++b) {
                                           const long base = group_base<N>(static_cast<long>(b * B), targets);
                                           if ((static_cast<std::uint64_t>(base) & control_mask) == control_mask)
                                               kernel(base);
                                       }
                                   });
}

/// Chooses the variant by the targets among the lane qubits and runs it.
template <typename T, int N>
void run_variant(T* state, size_t n, const size_t* targets, const T* local, std::uint64_t control_mask)
{
    constexpr int W = Lanes<T>::WIDTH, LANE_QUBITS = Lanes<T>::LANE_QUBITS;
    const std::uint64_t lane_bits = (std::uint64_t{1} << LANE_QUBITS) - 1;
    int m = 0;
    while (m < N && targets[m] < static_cast<size_t>(LANE_QUBITS))
        ++m;
    const BundleLayout<T, N> layout = make_layout<T, N>(targets, m, control_mask & lane_bits);
    const std::uint64_t high_controls = control_mask & ~lane_bits;
    RealStat<T> real{state};
    ImagStat<T> imag{state};
    const auto run = [&](auto m_lane_targets, auto kernel) {
        constexpr int B = W >> decltype(m_lane_targets)::value;
        for_each_bundle<N, B>(n, targets, high_controls, [&](long base) { kernel(local, layout, base, real, imag); });
    };
    using Double = BundleLayout<double, N>;
    using Float = BundleLayout<float, N>;
    if constexpr (std::is_same_v<T, double>) {
        switch (m) {
        case 2:
            return run(std::integral_constant<int, 2>(),
                       [](const double* a, const Double& b, long c, auto& d, auto& e) {
                           _qoracle_internal_calc1_double<N>(a, b, c, d, e);
                       });
        case 1:
            return run(std::integral_constant<int, 1>(),
                       [](const double* a, const Double& b, long c, auto& d, auto& e) {
                           _qoracle_internal_calc2_double<N>(a, b, c, d, e);
                       });
        default:
            return run(std::integral_constant<int, 0>(),
                       [](const double* a, const Double& b, long c, auto& d, auto& e) {
                           _qoracle_internal_calc3_double<N>(a, b, c, d, e);
                       });
        }
    } else {
        switch (m) {
        case 3:
            return run(std::integral_constant<int, 3>(), [](const float* a, const Float& b, long c, auto& d, auto& e) {
                _qoracle_internal_calc1_float<N>(a, b, c, d, e);
            });
        case 2:
            return run(std::integral_constant<int, 2>(), [](const float* a, const Float& b, long c, auto& d, auto& e) {
                _qoracle_internal_calc2_float<N>(a, b, c, d, e);
            });
        case 1:
            return run(std::integral_constant<int, 1>(), [](const float* a, const Float& b, long c, auto& d, auto& e) {
                _qoracle_internal_calc3_float<N>(a, b, c, d, e);
            });
        default:
            return run(std::integral_constant<int, 0>(), [](const float* a, const Float& b, long c, auto& d, auto& e) {
                _qoracle_internal_calc4_float<N>(a, b, c, d, e);
            });
        }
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
    cpu_engine::check_state_size(n, state.size());
    cpu_engine::check_target_count(targets.size(), N);
    cpu_engine::check_targets(targets, n);
    cpu_engine::check_entries(matrix.size(), static_cast<size_t>(D) * D);
    // Every control entry but the last N counts.
    const size_t counted = controls.size() > static_cast<size_t>(N) ? controls.size() - N : 0;
    cpu_engine::check_below(controls.data(), counted, n, "control");
    std::uint64_t control_mask = 0;
    for (size_t i = 0; i < counted; ++i)
        control_mask |= std::uint64_t{1} << controls[i];

    size_t* const t = targets.data();
    sort_targets(t, N);
    std::uint64_t target_mask = 0;
    for (int f = 0; f < N; ++f)
        target_mask |= std::uint64_t{1} << t[f];
    if (control_mask & target_mask)
        return; // a control on a target leaves no group to act on

    alignas(32) T local[2 * D * D];
    make_local_matrix<T, D>(matrix.data(), dagger, local);
    run_variant<T, N>(reinterpret_cast<T*>(state.data()), n, t, local, control_mask);
}

} // namespace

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

#else

// Built without AVX2 (another processor family): is_supported_avx2() is false
// there, so the engine never calls these.
namespace {
[[noreturn]] void refuse_without_avx2()
{
    throw std::logic_error("CPUAvx2: this build has no AVX2 kernels");
}
} // namespace

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_three_qubit_gate_simd(Amplitudes&, std::vector<size_t>&, Matrix&, bool, size_t,
                                                    const std::vector<size_t>&)
{
    refuse_without_avx2();
}

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_four_qubit_gate_simd(Amplitudes&, std::vector<size_t>&, Matrix&, bool, size_t,
                                                   const std::vector<size_t>&)
{
    refuse_without_avx2();
}

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_five_qubit_gate_simd(Amplitudes&, std::vector<size_t>&, Matrix&, bool, size_t,
                                                   const std::vector<size_t>&)
{
    refuse_without_avx2();
}

#endif

template class CPUAvx2<std::vector<std::complex<double>>, double>;
template class CPUAvx2<std::vector<std::complex<float>>, float>;

} // namespace Zorvex3
