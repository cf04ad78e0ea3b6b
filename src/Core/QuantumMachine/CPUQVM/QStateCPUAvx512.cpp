// The AVX-512 route of dense gates: the fused multiply-add kernels for three to
// five targets (CPUAvx512.h), whose 256-bit neighbour is QStateCPUAvx2.cpp, and
// the generic one- and two-target kernels (QStateCPUAvx512.h), whose portable
// neighbours are in QStateCPUKernels.h and ComplexProducts.h.
//
// This is the only unit compiled with -mavx512f. Nothing in it may become code
// that other units link in place of their own: its helpers have internal
// linkage, and the header code it uses is either inlined or a template over its
// own local types. A test (cmake/CheckVectorUnitSymbols.cmake) holds it to that.
//
// Layout. A 512-bit register holds W = 8 doubles or 16 floats. A run is the W
// consecutive amplitudes from a multiple of W: two registers as stored, and
// once split, one register of real parts and one of imaginary parts. The split
// and its inverse stay within 128-bit quarters (shuffles that do not compete
// with the multiplications), so lane l holds amplitude amplitude_in_lane(l) of
// the run, the same for every run. The lane qubits (0 to 2 for double, 0 to 3
// for float) select the lane. A gate on N targets, M of them lane qubits, is
// applied block by block: a block is the W * 2^N amplitudes that agree on
// every qubit but the lane qubits, the targets and M partners, the lowest
// qubits above the lane qubits that are neither targets nor controls. Its 2^N
// runs are numbered p = h * 2^M + s, h the values of the targets above the
// lane qubits and s those of the partners. Exchanging the values of lane target
// i and partner i within the block, for every i, turns run p into a register
// pair whose W lanes hold member h * 2^M + s (in target order) of W different
// groups; so every product fills every lane, and exchanging back after the
// rows restores the runs.
#include "Core/QuantumMachine/CPUQVM/CPUAvx512.h"

#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "Core/QuantumMachine/CPUQVM/CPUAvx2.h"
#include "QStateCPUAvx512.h"
#include "SimdDenseGate.h"

#if defined(__AVX512F__) && defined(__FMA__)
#include <immintrin.h>

#include "AmplitudeLoops.h"
#endif

namespace Zorvex3 {

#if defined(__AVX512F__) && defined(__FMA__)
namespace {

// ---- registers of one precision ----

template <typename T> struct Zmm;

template <> struct Zmm<double> {
    using Vec = __m512d;
    using Mask = __mmask8;
    using Index = std::int64_t;
    static constexpr int WIDTH = 8, LANE_QUBITS = 3;

    static Vec load(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, Mask lanes, Vec v) { _mm512_mask_storeu_pd(p, lanes, v); }
    /// The amplitude of a run in lane l once split: lane 2j + b of each
    /// 128-bit quarter j holds amplitude j + 4b.
    static constexpr int amplitude_in_lane(int l) { return (l >> 1) + 4 * (l & 1); }
    /// The real and imaginary parts of a run as stored (low: amplitudes 0-3,
    /// high: 4-7, parts interleaved), and back; within 128-bit quarters.
    static Vec real_parts(Vec low, Vec high) { return unpack_low(low, high); }
    static Vec imag_parts(Vec low, Vec high) { return unpack_high(low, high); }
    static Vec low_half(Vec re, Vec im) { return unpack_low(re, im); }
    static Vec high_half(Vec re, Vec im) { return unpack_high(re, im); }
    // The all-lanes masked forms are the plain instructions; the plain
    // intrinsics make GCC 12 warn of the undefined lanes they pass along.
    static Vec unpack_low(Vec a, Vec b) { return _mm512_mask_unpacklo_pd(a, 0xff, a, b); }
    static Vec unpack_high(Vec a, Vec b) { return _mm512_mask_unpackhi_pd(a, 0xff, a, b); }
    /// x takes the low 64 bits of each quarter of x and of y, y the high ones.
    static void swap_pairs(Vec& x, Vec& y)
    {
        const Vec low = unpack_low(x, y);
        y = unpack_high(x, y);
        x = low;
    }
    /// x takes the low 256 bits of x and of y, y the high ones.
    static void swap_halves(Vec& x, Vec& y)
    {
        const Vec low = _mm512_mask_shuffle_f64x2(x, 0xff, x, y, 0x44);
        y = _mm512_mask_shuffle_f64x2(y, 0xff, x, y, 0xee);
        x = low;
    }
    /// Lane l takes lane from[l] of a, or lane from[l] - WIDTH of b.
    static Vec pick(Vec a, __m512i from, Vec b) { return _mm512_permutex2var_pd(a, from, b); }
    static Vec broadcast(const double* p) { return _mm512_set1_pd(*p); }
    static Vec mul(Vec a, Vec b) { return _mm512_mul_pd(a, b); }
    static Vec add(Vec a, Vec b) { return _mm512_add_pd(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm512_sub_pd(a, b); }
    /// a b + c, rounded once.
    static Vec fmadd(Vec a, Vec b, Vec c) { return _mm512_fmadd_pd(a, b, c); }
    /// c - a b, rounded once.
    static Vec fnmadd(Vec a, Vec b, Vec c) { return _mm512_fnmadd_pd(a, b, c); }
};

template <> struct Zmm<float> {
    using Vec = __m512;
    using Mask = __mmask16;
    using Index = std::int32_t;
    static constexpr int WIDTH = 16, LANE_QUBITS = 4;

    static Vec load(const float* p) { return _mm512_loadu_ps(p); }
    static void store(float* p, Mask lanes, Vec v) { _mm512_mask_storeu_ps(p, lanes, v); }
    /// Lane 4j + c of each 128-bit quarter j holds amplitude 2j + (c & 1) +
    /// 8 (c >> 1).
    static constexpr int amplitude_in_lane(int l) { return 2 * (l >> 2) + (l & 1) + 8 * ((l >> 1) & 1); }
    static Vec real_parts(Vec low, Vec high) { return _mm512_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)); }
    static Vec imag_parts(Vec low, Vec high) { return _mm512_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)); }
    // All-lanes masked forms, as for double.
    static Vec low_half(Vec re, Vec im) { return _mm512_mask_unpacklo_ps(re, 0xffff, re, im); }
    static Vec high_half(Vec re, Vec im) { return _mm512_mask_unpackhi_ps(re, 0xffff, re, im); }
    /// As for double: the pieces are bits, whatever they hold.
    static void swap_pairs(Vec& x, Vec& y) { as_doubles(x, y, Zmm<double>::swap_pairs); }
    static void swap_halves(Vec& x, Vec& y) { as_doubles(x, y, Zmm<double>::swap_halves); }
    template <typename Swap> static void as_doubles(Vec& x, Vec& y, Swap swap)
    {
        __m512d a = _mm512_castps_pd(x), b = _mm512_castps_pd(y);
        swap(a, b);
        x = _mm512_castpd_ps(a);
        y = _mm512_castpd_ps(b);
    }
    static Vec pick(Vec a, __m512i from, Vec b) { return _mm512_permutex2var_ps(a, from, b); }
    static Vec broadcast(const float* p) { return _mm512_set1_ps(*p); }
    static Vec mul(Vec a, Vec b) { return _mm512_mul_ps(a, b); }
    static Vec add(Vec a, Vec b) { return _mm512_add_ps(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm512_sub_ps(a, b); }
    static Vec fmadd(Vec a, Vec b, Vec c) { return _mm512_fmadd_ps(a, b, c); }
    static Vec fnmadd(Vec a, Vec b, Vec c) { return _mm512_fnmadd_ps(a, b, c); }
};

/// A pick index from one source lane per lane.
template <typename T, typename Source> __m512i pick_index(Source source)
{
    typename Zmm<T>::Index lanes[Zmm<T>::WIDTH];
    for (int l = 0; l < Zmm<T>::WIDTH; ++l)
        lanes[l] = static_cast<typename Zmm<T>::Index>(source(l));
    return _mm512_loadu_si512(lanes);
}

/// A store mask from a flag per scalar.
template <typename T, typename Flag> typename Zmm<T>::Mask lane_mask(Flag flag)
{
    unsigned mask = 0;
    for (int e = 0; e < Zmm<T>::WIDTH; ++e)
        if (flag(e))
            mask |= 1u << e;
    return static_cast<typename Zmm<T>::Mask>(mask);
}

/// The lane that holds amplitude a of a run once split.
template <typename T> int lane_of(int a)
{
    int l = 0;
    while (Zmm<T>::amplitude_in_lane(l) != a)
        ++l;
    return l;
}

// ---- where a block's amplitudes lie ----

/// How the first lane target is exchanged with its partner: by the layout's
/// picks, or, where its lane bit selects 64-bit or 256-bit pieces, by the
/// shuffle that exchanges those pieces, the same lanes in a cheaper way (it is
/// its own inverse too).
enum class Exchange { PICK, PAIRS, HALVES };

/// Everything an update of one block needs besides its base, fixed per gate.
template <typename T, int N> struct BlockLayout {
    static constexpr int D = 1 << N;
    /// M, the count of targets among the lane qubits.
    int lane_targets = 0;
    /// Run p starts at the block's base + run_offset[p].
    std::int64_t run_offset[D];
    /// After the exchange, register pair j holds member j of every group (j in
    /// the caller's order of the targets), except that with `swapped` pairs 1
    /// and 2 hold members 2 and 1: that happens only on two targets, the first
    /// above the lane qubits and the second among them.
    bool swapped = false;
    /// Exchange i of lane target i with partner i: for the runs x (partner 0)
    /// and y (partner 1) of a pair, x becomes pick(x, to_low[i], y) and y
    /// becomes pick(x, to_high[i], y). Done twice it restores the runs.
    __m512i to_low[Zmm<T>::LANE_QUBITS], to_high[Zmm<T>::LANE_QUBITS];
    /// How lane target 0 is exchanged: by the picks above or by a shuffle.
    Exchange first_exchange = Exchange::PICK;
    /// The scalars of a run's two registers whose control qubits among the lane
    /// qubits are all 1: the only ones stored.
    typename Zmm<T>::Mask low_lanes, high_lanes;
    /// Block bases: the bits of a block counter spread over free_mask, with
    /// every control above the lane qubits set.
    std::uint64_t free_mask = 0, fixed_bits = 0, blocks = 0;
};

std::uint64_t bit(size_t qubit)
{
    return std::uint64_t{1} << qubit;
}

/// The bits of i, from the lowest up, placed at the set bits of `positions`.
std::uint64_t spread_bits(std::uint64_t i, std::uint64_t positions)
{
    std::uint64_t out = 0;
    for (; positions != 0 && i != 0; positions &= positions - 1, i >>= 1)
        if (i & 1)
            out |= positions & (~positions + 1);
    return out;
}

/// The base of the block after `base`: the free bits counted up by one.
[[gnu::always_inline]] inline std::uint64_t next_base(std::uint64_t base, std::uint64_t free_mask,
                                                      std::uint64_t fixed_bits)
{
    return (((base | ~free_mask) + 1) & free_mask) | fixed_bits;
}

/// The layout of a gate on the targets qubits[0 .. N) (bit f of the matrix
/// index is qubits[f]) in an n-qubit state under the controls of
/// control_mask, none of them a target. False when the state has too few
/// qubits for the lane qubits and the partners.
template <typename T, int N>
bool make_layout(size_t n, const size_t* qubits, std::uint64_t control_mask, BlockLayout<T, N>& layout)
{
    using Z = Zmm<T>;
    constexpr int L = Z::LANE_QUBITS, W = Z::WIDTH, D = 1 << N;
    if (n < static_cast<size_t>(L) || n >= 64)
        return false;
    std::uint64_t target_mask = 0;
    int lane_target[N], high_target[N], m = 0, highs = 0;
    for (int f = 0; f < N; ++f) {
        target_mask |= bit(qubits[f]);
        if (qubits[f] < static_cast<size_t>(L))
            lane_target[m++] = f;
        else
            high_target[highs++] = f;
    }
    size_t partner[L] = {};
    int partners = 0;
    for (size_t q = L; q < n && partners < m; ++q)
        if (!((target_mask | control_mask) & bit(q)))
            partner[partners++] = q;
    if (partners < m)
        return false;

    layout.lane_targets = m;
    std::uint64_t partner_mask = 0;
    for (int i = 0; i < m; ++i)
        partner_mask |= bit(partner[i]);
    for (int p = 0; p < D; ++p) {
        std::int64_t offset = 0;
        for (int i = 0; i < highs; ++i)
            if (((p >> m) >> i) & 1)
                offset += static_cast<std::int64_t>(bit(qubits[high_target[i]]));
        for (int i = 0; i < m; ++i)
            if ((p >> i) & 1)
                offset += static_cast<std::int64_t>(bit(partner[i]));
        layout.run_offset[p] = offset;
    }
    // Pair h * C + c holds the member whose targets above the lane qubits read
    // h and whose lane targets read c, each in the caller's order: member j
    // itself unless a lane target follows a target above the lane qubits.
    layout.swapped = m > 0 && lane_target[0] > 0;
    for (int i = 0; i < m; ++i) {
        const int t = 1 << qubits[lane_target[i]];
        layout.to_low[i] = pick_index<T>([t](int l) {
            const int a = Z::amplitude_in_lane(l);
            return a & t ? W + lane_of<T>(a ^ t) : l;
        });
        layout.to_high[i] = pick_index<T>([t](int l) {
            const int a = Z::amplitude_in_lane(l);
            return a & t ? W + l : lane_of<T>(a | t);
        });
    }
    if (m > 0) {
        const size_t piece = sizeof(T) * static_cast<size_t>(lane_of<T>(1 << qubits[lane_target[0]]));
        layout.first_exchange = piece == 8 ? Exchange::PAIRS : piece == 32 ? Exchange::HALVES : Exchange::PICK;
    }

    const std::uint64_t lane_bits = (std::uint64_t{1} << L) - 1, lane_controls = control_mask & lane_bits;
    const auto acts = [lane_controls](int amplitude) {
        return (static_cast<std::uint64_t>(amplitude) & lane_controls) == lane_controls;
    };
    layout.low_lanes = lane_mask<T>([&](int e) { return acts(e / 2); });
    layout.high_lanes = lane_mask<T>([&](int e) { return acts(W / 2 + e / 2); });

    const std::uint64_t all = (std::uint64_t{1} << n) - 1;
    layout.free_mask = all & ~(lane_bits | target_mask | partner_mask | control_mask);
    layout.fixed_bits = control_mask & ~lane_bits;
    layout.blocks = std::uint64_t{1} << __builtin_popcountll(layout.free_mask);
    return true;
}

// ---- one block ----

/// The exchange of the first lane target by a shuffle of pieces.
template <Exchange E, typename T>
[[gnu::always_inline]] inline void exchange_pieces(typename Zmm<T>::Vec& x, typename Zmm<T>::Vec& y)
{
    if constexpr (E == Exchange::PAIRS)
        Zmm<T>::swap_pairs(x, y);
    else
        Zmm<T>::swap_halves(x, y);
}

/// Exchanges lane target i with partner i, for every i < M, among the C = 2^M
/// register pairs of one value of the targets above the lane qubits: runs in,
/// inputs out; and, done twice being no change, rows in, runs out.
template <int M, Exchange E, typename T, int N>
[[gnu::always_inline]] inline void exchange(typename Zmm<T>::Vec* re, typename Zmm<T>::Vec* im,
                                            const BlockLayout<T, N>& layout)
{
    using Z = Zmm<T>;
#pragma GCC unroll 4
    for (int i = 0; i < M; ++i)
#pragma GCC unroll 16
        for (int p = 0; p < (1 << M); ++p)
            if (!((p >> i) & 1)) {
                const int q = p | (1 << i);
                if (i == 0 && E != Exchange::PICK) {
                    exchange_pieces<E, T>(re[p], re[q]);
                    exchange_pieces<E, T>(im[p], im[q]);
                    continue;
                }
                const typename Z::Vec xr = re[p], yr = re[q], xi = im[p], yi = im[q];
                re[p] = Z::pick(xr, layout.to_low[i], yr);
                re[q] = Z::pick(xr, layout.to_high[i], yr);
                im[p] = Z::pick(xi, layout.to_low[i], yi);
                im[q] = Z::pick(xi, layout.to_high[i], yi);
            }
}

/// New amplitudes by the chain of CPUAvx2.h: re = Re m Re a, then re -= Im m
/// Im a fused; im = Im m Re a, then im += Re m Im a fused; then four fused
/// steps per further column.
struct FusedChain {
    template <typename Z, typename Vec, typename T>
    [[gnu::always_inline]] static void first(const T* e, Vec ar, Vec ai, Vec& re, Vec& im)
    {
        const Vec mr = Z::broadcast(e), mi = Z::broadcast(e + 1);
        re = Z::fnmadd(mi, ai, Z::mul(mr, ar));
        im = Z::fmadd(mr, ai, Z::mul(mi, ar));
    }
    template <typename Z, typename Vec, typename T>
    [[gnu::always_inline]] static void next(const T* e, Vec ar, Vec ai, Vec& re, Vec& im)
    {
        const Vec mr = Z::broadcast(e), mi = Z::broadcast(e + 1);
        re = Z::fnmadd(mi, ai, Z::fmadd(mr, ar, re));
        im = Z::fmadd(mr, ai, Z::fmadd(mi, ar, im));
    }
};

/// New amplitudes as the portable kernels form them: each product's parts
/// from rounded products (Re m Re a - Im m Im a, Re m Im a + Im m Re a), the
/// products added in column order.
struct ProductSums {
    template <typename Z, typename Vec, typename T>
    [[gnu::always_inline]] static void first(const T* e, Vec ar, Vec ai, Vec& re, Vec& im)
    {
        const Vec mr = Z::broadcast(e), mi = Z::broadcast(e + 1);
        re = Z::sub(Z::mul(mr, ar), Z::mul(mi, ai));
        im = Z::add(Z::mul(mr, ai), Z::mul(mi, ar));
    }
    template <typename Z, typename Vec, typename T>
    [[gnu::always_inline]] static void next(const T* e, Vec ar, Vec ai, Vec& re, Vec& im)
    {
        const Vec mr = Z::broadcast(e), mi = Z::broadcast(e + 1);
        re = Z::add(re, Z::sub(Z::mul(mr, ar), Z::mul(mi, ai)));
        im = Z::add(im, Z::add(Z::mul(mr, ai), Z::mul(mi, ar)));
    }
};

/// The rows formed at a time: eight keep sixteen independent sums in flight,
/// more than the latency of a multiply-add times its two ports.
template <int N> constexpr int ROWS_AT_ONCE = (1 << N) < 8 ? (1 << N) : 8;

/// Rows r to r + R of the local matrix m (D x D, interleaved) times the
/// inputs, each lane on its own.
template <typename Rows, int R, typename T, int D>
[[gnu::always_inline]] inline void matrix_rows(const T* m, int r, const typename Zmm<T>::Vec* in_re,
                                               const typename Zmm<T>::Vec* in_im, typename Zmm<T>::Vec* out_re,
                                               typename Zmm<T>::Vec* out_im)
{
    using Z = Zmm<T>;
    using Vec = typename Z::Vec;
    const T* rows = m + 2 * r * D;
    Vec re[R], im[R];
#pragma GCC unroll 8
    for (int q = 0; q < R; ++q)
        Rows::template first<Z>(rows + 2 * q * D, in_re[0], in_im[0], re[q], im[q]);
    for (int k = 1; k < D; ++k)
#pragma GCC unroll 8
        for (int q = 0; q < R; ++q)
            Rows::template next<Z>(rows + 2 * (q * D + k), in_re[k], in_im[k], re[q], im[q]);
#pragma GCC unroll 8
    for (int q = 0; q < R; ++q) {
        out_re[q] = re[q];
        out_im[q] = im[q];
    }
}

/// Exchanges register pairs 1 and 2 (see BlockLayout::swapped).
template <typename Vec> [[gnu::always_inline]] inline void swap_members(Vec* v)
{
    const Vec held = v[1];
    v[1] = v[2];
    v[2] = held;
}

/// Loads the runs p to p + count of the block, splits them and exchanges the
/// lane targets with their partners; count is a multiple of 2^M.
template <int M, Exchange E, typename T, int N>
[[gnu::always_inline]] inline void load_runs(const T* block, const BlockLayout<T, N>& layout, int p, int count,
                                             typename Zmm<T>::Vec* re, typename Zmm<T>::Vec* im)
{
    using Z = Zmm<T>;
    constexpr int C = 1 << M;
#pragma GCC unroll 32
    for (int i = 0; i < count; ++i) {
        const T* run = block + 2 * layout.run_offset[p + i];
        const typename Z::Vec low = Z::load(run), high = Z::load(run + Z::WIDTH);
        re[i] = Z::real_parts(low, high);
        im[i] = Z::imag_parts(low, high);
    }
#pragma GCC unroll 32
    for (int h = 0; h < count; h += C)
        exchange<M, E>(re + h, im + h, layout);
}

/// Exchanges the runs p to p + count of the block back and stores them, only
/// the scalars whose lane controls are all 1; count is a multiple of 2^M.
template <int M, Exchange E, typename T, int N>
[[gnu::always_inline]] inline void store_runs(T* block, const BlockLayout<T, N>& layout, int p, int count,
                                              typename Zmm<T>::Vec* re, typename Zmm<T>::Vec* im)
{
    using Z = Zmm<T>;
    constexpr int C = 1 << M;
#pragma GCC unroll 32
    for (int h = 0; h < count; h += C)
        exchange<M, E>(re + h, im + h, layout);
    const typename Z::Mask low_lanes = layout.low_lanes, high_lanes = layout.high_lanes;
#pragma GCC unroll 32
    for (int i = 0; i < count; ++i) {
        T* run = block + 2 * layout.run_offset[p + i];
        Z::store(run, low_lanes, Z::low_half(re[i], im[i]));
        Z::store(run + Z::WIDTH, high_lanes, Z::high_half(re[i], im[i]));
    }
}

/// Loads the runs of the block at `base`, computes every row and stores the
/// runs back. Every load is made before the first store, so the update is in
/// place. Used for gates on up to three targets, where exchanged runs span
/// more than one set of rows, and for the swapped members of two targets.
template <typename Rows, int M, Exchange E, bool SWAPPED, typename T, int N>
[[gnu::always_inline]] inline void update_block(T* state, const BlockLayout<T, N>& layout, std::uint64_t base,
                                                const T* m)
{
    using Vec = typename Zmm<T>::Vec;
    constexpr int D = 1 << N, R = ROWS_AT_ONCE<N>;
    T* const block = state + 2 * static_cast<std::int64_t>(base);
    Vec in_re[D], in_im[D], out_re[D], out_im[D];
    load_runs<M, E>(block, layout, 0, D, in_re, in_im);
    if constexpr (SWAPPED) {
        swap_members(in_re);
        swap_members(in_im);
    }
    for (int r = 0; r < D; r += R)
        matrix_rows<Rows, R, T, D>(m, r, in_re, in_im, out_re + r, out_im + r);
    if constexpr (SWAPPED) {
        swap_members(out_re);
        swap_members(out_im);
    }
    store_runs<M, E>(block, layout, 0, D, out_re, out_im);
}

/// How many blocks ahead a thread asks for the runs it will need: about 4 KiB
/// (a block is 2^N runs of 128 bytes), into the first-level cache; a pipeline
/// asks that far beyond the block it loads next. Measured on the development
/// machine, that did better than no fetching, than leaving any line of a run
/// to the processor's own prefetching, than fetching 16 or 64 KiB ahead into
/// the second-level cache, and than adding such a far request to the near one.
template <int N> constexpr std::uint64_t FETCH_AHEAD = (32 >> N) > 1 ? (32 >> N) : 1;

/// Asks for the lines of the runs p to p + count of the block at `base`. A
/// run is 128 bytes but need not start on a line (the amplitude vector is
/// aligned to 16 bytes), so it may touch three lines.
template <typename T, int N>
[[gnu::always_inline]] inline void fetch_runs(const T* state, const BlockLayout<T, N>& layout, std::uint64_t base,
                                              int p, int count)
{
    const char* const block = reinterpret_cast<const char*>(state + 2 * static_cast<std::int64_t>(base));
#pragma GCC unroll 32
    for (int i = p; i < p + count; ++i) {
        const char* run = block + 2 * sizeof(T) * layout.run_offset[i];
        _mm_prefetch(run, _MM_HINT_T0);
        _mm_prefetch(run + 64, _MM_HINT_T0);
        _mm_prefetch(run + 127, _MM_HINT_T0);
    }
}

/// Updates the blocks begin to end one after the other, asking for the runs
/// of the block FETCH_AHEAD further on before each.
template <typename Rows, int M, Exchange E, bool SWAPPED, typename T, int N>
void update_one_by_one(T* state, const BlockLayout<T, N>& layout, const T* m, std::uint64_t begin, std::uint64_t end)
{
    const std::uint64_t free_mask = layout.free_mask, fixed_bits = layout.fixed_bits;
    std::uint64_t base = spread_bits(begin, free_mask) | fixed_bits;
    std::uint64_t ahead = spread_bits(begin + FETCH_AHEAD<N>, free_mask) | fixed_bits;
    for (std::uint64_t b = begin; b < end; ++b) {
        fetch_runs(state, layout, ahead, 0, 1 << N);
        update_block<Rows, M, E, SWAPPED>(state, layout, base, m);
        base = next_base(base, free_mask, fixed_bits);
        ahead = next_base(ahead, free_mask, fixed_bits);
    }
}

/// Updates the blocks begin to end as a pipeline, for layouts whose exchanged
/// runs lie within one set of rows. While a block's rows are formed, set by
/// set, the runs of the same set of the next block are loaded, the finished
/// runs stored, and the same runs of the block FETCH_AHEAD beyond the next
/// asked for. So the loads have a set of rows' products to arrive in, the
/// stores overlap the next products, and the lines asked for come a few at a
/// time: a whole block asked for at once fills the few first-level cache sets
/// its runs share, evicting the matrix and the inputs. Measured on the
/// development machine, one-thread dense gates on 4 and 5 targets at 26 qubits
/// ran 10-17 % faster than block by block. On up to three targets a block has
/// too few products to pay for the second input buffer: they ran 5-15 %
/// slower. Blocks are disjoint, so loading the next block early leaves the
/// update in place.
template <typename Rows, int M, Exchange E, typename T, int N>
void update_pipelined(T* state, const BlockLayout<T, N>& layout, const T* m, std::uint64_t begin, std::uint64_t end)
{
    using Vec = typename Zmm<T>::Vec;
    constexpr int D = 1 << N, R = ROWS_AT_ONCE<N>;
    if (begin == end)
        return; // the first block would be another thread's
    const std::uint64_t free_mask = layout.free_mask, fixed_bits = layout.fixed_bits;
    std::uint64_t base = spread_bits(begin, free_mask) | fixed_bits;
    std::uint64_t ahead = spread_bits(begin + FETCH_AHEAD<N> + 1, free_mask) | fixed_bits;
    Vec in_re[2][D], in_im[2][D];
    load_runs<M, E>(state + 2 * static_cast<std::int64_t>(base), layout, 0, D, in_re[0], in_im[0]);
    int now = 0;
    for (std::uint64_t b = begin; b < end; ++b) {
        const std::uint64_t next = next_base(base, free_mask, fixed_bits);
        T* const block = state + 2 * static_cast<std::int64_t>(base);
        const bool more = b + 1 < end;
        for (int r = 0; r < D; r += R) {
            fetch_runs(state, layout, ahead, r, R);
            if (more)
                load_runs<M, E>(state + 2 * static_cast<std::int64_t>(next), layout, r, R, in_re[now ^ 1] + r,
                                in_im[now ^ 1] + r);
            Vec out_re[R], out_im[R];
            matrix_rows<Rows, R, T, D>(m, r, in_re[now], in_im[now], out_re, out_im);
            store_runs<M, E>(block, layout, r, R, out_re, out_im);
        }
        now ^= 1;
        base = next;
        ahead = next_base(ahead, free_mask, fixed_bits);
    }
}

/// The fewest targets whose blocks are updated as a pipeline.
constexpr int PIPELINED_FROM = 4;

/// Updates every block, on a team sized by the count of groups, each thread
/// walking its blocks in order.
template <typename Rows, int M, Exchange E, bool SWAPPED, typename T, int N>
void update_blocks(T* state, const BlockLayout<T, N>& layout, const T* m, std::uint64_t groups)
{
    constexpr bool PIPELINED = N >= PIPELINED_FROM && !SWAPPED && (1 << M) <= ROWS_AT_ONCE<N>;
    cpu_engine::parallel_ranges_on(_omp_thread_num(groups), layout.blocks,
                                   [&](std::uint64_t begin, std::uint64_t end, int) {
                                       if constexpr (PIPELINED)
                                           update_pipelined<Rows, M, E>(state, layout, m, begin, end);
                                       else
                                           update_one_by_one<Rows, M, E, SWAPPED>(state, layout, m, begin, end);
                                   });
}

/// update_blocks for one lane target, by the layout's way of exchanging it.
template <typename Rows, bool SWAPPED, typename T, int N>
void update_one_lane_target(T* state, const BlockLayout<T, N>& layout, const T* m, std::uint64_t groups)
{
    switch (layout.first_exchange) {
    case Exchange::PAIRS:
        return update_blocks<Rows, 1, Exchange::PAIRS, SWAPPED>(state, layout, m, groups);
    case Exchange::HALVES:
        return update_blocks<Rows, 1, Exchange::HALVES, SWAPPED>(state, layout, m, groups);
    case Exchange::PICK:
        return update_blocks<Rows, 1, Exchange::PICK, SWAPPED>(state, layout, m, groups);
    }
}

/// update_blocks for the layout's count of lane targets.
template <typename Rows, typename T, int N>
void update_all(T* state, const BlockLayout<T, N>& layout, const T* m, std::uint64_t groups)
{
    constexpr int MOST = N < Zmm<T>::LANE_QUBITS ? N : Zmm<T>::LANE_QUBITS;
    if constexpr (N == 2) {
        if (layout.swapped)
            return update_one_lane_target<Rows, true>(state, layout, m, groups);
    }
    switch (layout.lane_targets) {
    case 0:
        return update_blocks<Rows, 0, Exchange::PICK, false>(state, layout, m, groups);
    case 1:
        return update_one_lane_target<Rows, false>(state, layout, m, groups);
    case 2:
        if constexpr (MOST >= 2)
            return update_blocks<Rows, 2, Exchange::PICK, false>(state, layout, m, groups);
        break;
    case 3:
        if constexpr (MOST >= 3)
            return update_blocks<Rows, 3, Exchange::PICK, false>(state, layout, m, groups);
        break;
    default:
        if constexpr (MOST >= 4)
            return update_blocks<Rows, 4, Exchange::PICK, false>(state, layout, m, groups);
        break;
    }
}

std::uint64_t target_mask_of(const size_t* qubits, int count)
{
    std::uint64_t mask = 0;
    for (int f = 0; f < count; ++f)
        mask |= bit(qubits[f]);
    return mask;
}

// ---- one gate ----

/// The AVX2 kernel for N targets, for states too small for these registers.
template <typename T, int N>
void apply_dense_avx2(std::vector<std::complex<T>>& state, std::vector<size_t>& targets,
                      std::vector<std::complex<double>>& matrix, bool dagger, size_t n,
                      const std::vector<size_t>& controls)
{
    CPUAvx2<std::vector<std::complex<T>>, T> avx2;
    if constexpr (N == 3)
        avx2._three_qubit_gate_simd(state, targets, matrix, dagger, n, controls);
    else if constexpr (N == 4)
        avx2._four_qubit_gate_simd(state, targets, matrix, dagger, n, controls);
    else
        avx2._five_qubit_gate_simd(state, targets, matrix, dagger, n, controls);
}

/// Checks, sorts, prepares the local matrix and the control mask, then updates
/// every block by the fused chain.
template <typename T, int N>
void apply_dense(std::vector<std::complex<T>>& state, std::vector<size_t>& targets,
                 std::vector<std::complex<double>>& matrix, bool dagger, size_t n, const std::vector<size_t>& controls)
{
    constexpr int D = 1 << N;
    const std::uint64_t control_mask =
        cpu_engine::prepare_dense_simd_gate(N, n, state.size(), targets, matrix.size(), controls);
    if (control_mask & target_mask_of(targets.data(), N))
        return; // a control on a target leaves no group to act on
    BlockLayout<T, N> layout;
    if (!make_layout(n, targets.data(), control_mask, layout))
        return apply_dense_avx2<T, N>(state, targets, matrix, dagger, n, controls);
    alignas(64) T local[2 * D * D];
    cpu_engine::make_local_matrix(matrix.data(), D, dagger, local);
    update_all<FusedChain>(reinterpret_cast<T*>(state.data()), layout, local, std::uint64_t{1} << (n - N));
}

template <typename T, int N>
bool apply_product_sums(std::complex<T>* a, size_t n, const size_t* qubits, std::uint64_t control_mask,
                        const std::complex<T>* m)
{
    const std::uint64_t target_mask = target_mask_of(qubits, N);
    if (control_mask & target_mask)
        return true;
    BlockLayout<T, N> layout;
    if (!make_layout(n, qubits, control_mask, layout))
        return false;
    const auto groups = std::uint64_t{1} << (n - N - static_cast<size_t>(__builtin_popcountll(control_mask)));
    update_all<ProductSums>(reinterpret_cast<T*>(a), layout, reinterpret_cast<const T*>(m), groups);
    return true;
}

} // namespace

namespace cpu_engine {

template <typename T>
bool apply_matrix_avx512(std::complex<T>* a, size_t n, const size_t* qubits, int count, std::uint64_t control_mask,
                         const std::complex<T>* m)
{
    if (count == 1)
        return apply_product_sums<T, 1>(a, n, qubits, control_mask, m);
    return apply_product_sums<T, 2>(a, n, qubits, control_mask, m);
}

} // namespace cpu_engine

#else

// Built without AVX-512 (another processor family): is_supported_avx512() is
// false there, so the engine never calls these.
namespace {

[[noreturn]] void refuse_without_avx512()
{
    throw std::logic_error("CPUAvx512: this build has no AVX-512 kernels");
}

template <typename T, int N>
void apply_dense(std::vector<std::complex<T>>&, std::vector<size_t>&, std::vector<std::complex<double>>&, bool, size_t,
                 const std::vector<size_t>&)
{
    refuse_without_avx512();
}

} // namespace

namespace cpu_engine {

template <typename T>
bool apply_matrix_avx512(std::complex<T>*, size_t, const size_t*, int, std::uint64_t, const std::complex<T>*)
{
    refuse_without_avx512();
}

} // namespace cpu_engine

#endif

namespace cpu_engine {

template bool apply_matrix_avx512<double>(std::complex<double>*, size_t, const size_t*, int, std::uint64_t,
                                          const std::complex<double>*);
template bool apply_matrix_avx512<float>(std::complex<float>*, size_t, const size_t*, int, std::uint64_t,
                                         const std::complex<float>*);

} // namespace cpu_engine

template <typename Amplitudes, typename T>
void CPUAvx512<Amplitudes, T>::_three_qubit_gate_simd(Amplitudes& state, std::vector<size_t>& targets, Matrix& matrix,
                                                      bool dagger, size_t n, const std::vector<size_t>& controls)
{
    apply_dense<T, 3>(state, targets, matrix, dagger, n, controls);
}

template <typename Amplitudes, typename T>
void CPUAvx512<Amplitudes, T>::_four_qubit_gate_simd(Amplitudes& state, std::vector<size_t>& targets, Matrix& matrix,
                                                     bool dagger, size_t n, const std::vector<size_t>& controls)
{
    apply_dense<T, 4>(state, targets, matrix, dagger, n, controls);
}

template <typename Amplitudes, typename T>
void CPUAvx512<Amplitudes, T>::_five_qubit_gate_simd(Amplitudes& state, std::vector<size_t>& targets, Matrix& matrix,
                                                     bool dagger, size_t n, const std::vector<size_t>& controls)
{
    apply_dense<T, 5>(state, targets, matrix, dagger, n, controls);
}

template class CPUAvx512<std::vector<std::complex<double>>, double>;
template class CPUAvx512<std::vector<std::complex<float>>, float>;

} // namespace Zorvex3
