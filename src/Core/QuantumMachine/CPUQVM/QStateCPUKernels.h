/*
 * Holds the one- and two-target gate kernels that update the amplitude vector m_state in place,
 * and the helpers they share. Named kernels change only the amplitudes their gate moves, each
 * through for_each_pair or for_each_quad with a small lambda. The generic kernels
 * conjugate-transpose the matrix for a dagger, convert it to the amplitude type and pass it to
 * apply_small_matrix, which picks an AVX-512, AVX2 or portable route. Each kernel with a body
 * calls check_gate before it touches the matrix, and a dagger edits the caller's matrix in place.
 * U1 and P build their diagonal matrix from an angle.
 */
#pragma once
// The one- and two-target kernels of QStateCPU<T>. Included only by
// QStateCPU.cpp, which instantiates them for float and double.
//
// A one-target kernel on qubit q updates the pairs (a0, a1) = (a[b], a[b + 2^q]),
// a two-target kernel on (q0, q1) the quads x0 = a[b], x1 = a[b + 2^q0],
// x2 = a[b + 2^q1], x3 = a[b + 2^q0 + 2^q1], b running over the base indices with
// zero target bits and every control bit set. Every kernel is one parallel loop
// whose body is fixed before the loop starts; the plain forms are the control
// forms with no controls.
#include <complex>
#include <utility>
#include <vector>

#include "AmplitudeLoops.h"
#include "ComplexProducts.h"
#include "Core/QuantumMachine/CPUQVM/Avx2Support.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "GateArgumentChecks.h"
#include "QStateCPUAvx2.h"
#include "QStateCPUAvx512.h"

namespace Zorvex3 {
namespace cpu_engine {

/// 1/sqrt(2) rounded to nearest: what sqrt(0.5) gives (1.0 / sqrt(2.0) is one
/// unit lower); as float it rounds to 0.70710677f, the float nearest 1/sqrt(2).
constexpr double INV_SQRT2 = 0.7071067811865476;

/// The complex product written out, so the hot loops carry no NaN-recovery call.
template <typename T>
[[gnu::always_inline]] inline std::complex<T> mul(const std::complex<T>& x, const std::complex<T>& y)
{
    // (a + bi)(c + di) = (ac - bd) + (ad + bc)i; for example (1 + 2i)(3 + 4i) = (3 - 8) + (4 + 6)i
    // = -5 + 10i.
    return {x.real() * y.real() - x.imag() * y.imag(), x.real() * y.imag() + x.imag() * y.real()};
}

/// row[0] y0 + row[1] y1 + row[2] y2 + row[3] y3, summed in that order.
template <typename T>
[[gnu::always_inline]] inline std::complex<T> row_product(const std::complex<T>* row, const std::complex<T>& y0,
                                                          const std::complex<T>& y1, const std::complex<T>& y2,
                                                          const std::complex<T>& y3)
{
    return mul(row[0], y0) + mul(row[1], y1) + mul(row[2], y2) + mul(row[3], y3);
}

// Works on the double-precision GateMatrix entries, so each dagger is taken before convert()
// narrows the matrix to T.
inline void negate_imag(std::complex<double>& z)
{
    z.imag(-z.imag());
}

/// The conjugate transpose of a row-major side x side matrix, in place.
inline void conjugate_transpose_in_place(GateMatrix& m, size_t side)
{
    // The first pass swaps each entry above the diagonal with its mirror; for side 2 only entries
    // 1 and 2 trade places, and the diagonal stays.
    for (size_t r = 0; r < side; ++r)
        for (size_t c = r + 1; c < side; ++c)
            std::swap(m[r * side + c], m[c * side + r]);
    // The second pass conjugates all side * side entries, diagonal included; together the passes
    // give the conjugate transpose, so running it twice restores the matrix.
    for (size_t i = 0; i < side * side; ++i)
        negate_imag(m[i]);
}

/// The row-major matrix w of side 2^count (count 1 or 2; bit f of its index is
/// qubits[f]) applied where every qubit of control_mask is 1, on the widest
/// route the processor allows. Every route gives the same bits: each product
/// rounded, the products of a row summed in column order.
template <typename T>
void apply_small_matrix(std::vector<std::complex<T>>& state, size_t n, const size_t* qubits, int count,
                        std::uint64_t control_mask, const std::complex<T>* w)
{
    std::complex<T>* const a = state.data();
    // vector_route reports the widest instruction set the processor offers.
    const VectorRoute route = vector_route();
    // The AVX-512 helper can decline a case by returning false; the code then falls through to the
    // AVX2 or portable route instead of failing.
    if (route == VectorRoute::AVX512 && apply_matrix_avx512(a, n, qubits, count, control_mask, w))
        return;
    // With one target m1 is 0, so the mask passed to ItemSet holds only qubit q's bit.
    const std::uint64_t m0 = bit(qubits[0]), m1 = count == 2 ? bit(qubits[1]) : 0;
    // The set holds the bases with every target bit clear and every control bit set; with n = 3,
    // target 0 and control 2 it holds bases 4 and 6.
    const ItemSet items(n, m0 | m1, control_mask);
    // The AVX2 route splits the item count into ranges that run in parallel; each range applies
    // the 2x2 or 4x4 matrix to its own bases.
    if (route != VectorRoute::PORTABLE)
        return parallel_ranges(items.count(), [&](std::uint64_t begin, std::uint64_t end, int) {
            if (count == 1)
                apply_2x2_avx2(items, begin, end, a, m0, w);
            else
                apply_4x4_avx2(items, begin, end, a, m0, m1, w);
        });
    // The portable route prepares the 4 entries once, then walks the bases as runs given by first
    // index, length and stride; apply_in_widths hands each piece to apply_2x2 with a compile-time
    // width.
    if (count == 1) {
        PreparedEntry<T> m[4];
        prepare(w, m);
        // Returning this void call ends the one-target case here, so the 16-entry path below
        // serves only count 2.
        return for_each_run(items, [a, m0, &m](std::uint64_t first, std::uint64_t length, std::uint64_t stride) {
            apply_in_widths(a + first, length, stride,
                            [&](auto width, std::complex<T>* p) { apply_2x2<decltype(width)::value>(p, m0, m); });
        });
    }
    // Two targets use all 16 entries of the 4x4 matrix, prepared once before the walk.
    PreparedEntry<T> m[16];
    prepare(w, m);
    for_each_run(items, [a, m0, m1, &m](std::uint64_t first, std::uint64_t length, std::uint64_t stride) {
        apply_in_widths(a + first, length, stride,
                        [&](auto width, std::complex<T>* p) { apply_4x4<decltype(width)::value>(p, m0, m1, m); });
    });
}

/// update(a0, a1) for every pair of qubit q under the controls.
template <typename T, typename Update>
void for_each_pair(std::vector<std::complex<T>>& state, size_t n, size_t q, const std::vector<size_t>& controls,
                   Update update)
{
    std::complex<T>* const a = state.data();
    const std::uint64_t m = bit(q);
    // The lambda gets references, so each update writes straight into the state: a[b] has q's bit
    // clear and a[b + m] has it set.
    for_each_item(ItemSet(n, m, mask_of(controls)), [a, m, update](std::uint64_t b) { update(a[b], a[b + m]); });
}

/// update(x0, x1, x2, x3) for every quad of (q0, q1) under the controls.
template <typename T, typename Update>
void for_each_quad(std::vector<std::complex<T>>& state, size_t n, size_t q0, size_t q1,
                   const std::vector<size_t>& controls, Update update)
{
    std::complex<T>* const a = state.data();
    const std::uint64_t m0 = bit(q0), m1 = bit(q1);
    // Because each base has both target bits clear, b + m0 + m1 equals b | m0 | m1, the amplitude
    // with both targets set.
    for_each_item(ItemSet(n, m0 | m1, mask_of(controls)),
                  [a, m0, m1, update](std::uint64_t b) { update(a[b], a[b + m0], a[b + m1], a[b + m0 + m1]); });
}

} // namespace cpu_engine

// ---- generic kernels ----

template <typename T>
void QStateCPU<T>::_single_qubit_normal_unitary(size_t q, std::vector<size_t>& controls, GateMatrix& matrix,
                                                bool dagger)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q}, controls, matrix.size(), 4);
    // The dagger conjugate-transposes the caller's matrix, so the caller sees the changed matrix
    // after the call.
    if (dagger)
        cpu_engine::conjugate_transpose_in_place(matrix, 2);
    const size_t qubits[] = {q};
    // The temporary from convert lives until apply_small_matrix returns, so its data pointer stays
    // valid for the whole call.
    cpu_engine::apply_small_matrix(m_state, m_qubit_num, qubits, 1, cpu_engine::mask_of(controls),
                                   convert(matrix).data());
}

template <typename T>
void QStateCPU<T>::_double_qubit_normal_unitary(size_t q0, size_t q1, std::vector<size_t>& controls, GateMatrix& matrix,
                                                bool dagger)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q0, q1}, controls, matrix.size(), 16);
    if (dagger)
        cpu_engine::conjugate_transpose_in_place(matrix, 4);
    const size_t qubits[] = {q0, q1};
    cpu_engine::apply_small_matrix(m_state, m_qubit_num, qubits, 2, cpu_engine::mask_of(controls),
                                   convert(matrix).data());
}

// ---- named one-target kernels ----

template <typename T> void QStateCPU<T>::_X(size_t q, std::vector<size_t>& controls)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q}, controls, 0, 0);
    // Under controls only the bases with all control bits set exchange amplitudes; the rest are
    // never visited.
    cpu_engine::for_each_pair(m_state, m_qubit_num, q, controls,
                              [](Amplitude& a0, Amplitude& a1) { std::swap(a0, a1); });
}

template <typename T> void QStateCPU<T>::_Y(size_t q, std::vector<size_t>& controls)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q}, controls, 0, 0);
    cpu_engine::for_each_pair(m_state, m_qubit_num, q, controls, [](Amplitude& a0, Amplitude& a1) {
        // a0 is copied first because it is overwritten before the new a1 needs its old value.
        const Amplitude x0 = a0;
        a0 = Amplitude(a1.imag(), -a1.real()); // -i a1
        a1 = Amplitude(-x0.imag(), x0.real()); // i a0
    });
}

template <typename T> void QStateCPU<T>::_Z(size_t q, std::vector<size_t>& controls)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q}, controls, 0, 0);
    // a0 is left as it is and only the amplitude with q set changes sign, which is diag(1, -1).
    cpu_engine::for_each_pair(m_state, m_qubit_num, q, controls, [](Amplitude&, Amplitude& a1) { a1 = -a1; });
}

template <typename T> void QStateCPU<T>::_S(size_t q, bool dagger, std::vector<size_t>& controls)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q}, controls, 0, 0);
    // Without the dagger the amplitude with q set is multiplied by i: (x + yi) i = -y + xi; the
    // dagger multiplies by -i, giving y - xi.
    if (dagger)
        cpu_engine::for_each_pair(m_state, m_qubit_num, q, controls,
                                  [](Amplitude&, Amplitude& a1) { a1 = Amplitude(a1.imag(), -a1.real()); });
    else
        cpu_engine::for_each_pair(m_state, m_qubit_num, q, controls,
                                  [](Amplitude&, Amplitude& a1) { a1 = Amplitude(-a1.imag(), a1.real()); });
}

template <typename T> void QStateCPU<T>::_U1(size_t q, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q}, controls, matrix.size(), 4);
    // The dagger conjugates only entry 3, turning e^{iθ} into e^{-iθ}; entry 0 is never read and
    // acts as 1.
    if (dagger)
        cpu_engine::negate_imag(matrix[3]);
    // convert narrows the whole matrix once; the loop captures only entry 3 by value.
    const Amplitude m3 = convert(matrix)[3];
    cpu_engine::for_each_pair(m_state, m_qubit_num, q, controls,
                              [m3](Amplitude&, Amplitude& a1) { a1 = cpu_engine::mul(m3, a1); });
}

template <typename T> void QStateCPU<T>::_P(size_t q, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls)
{
    // P runs the U1 kernel unchanged; both gates are diag(1, e^{iθ}), as U1() and P() below build
    // them.
    _U1(q, matrix, dagger, controls);
}

template <typename T> void QStateCPU<T>::_RZ(size_t q, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q}, controls, matrix.size(), 4);
    // The kernel reads only the diagonal entries 0 and 3, so the dagger conjugates just those two
    // and off-diagonal entries are ignored.
    if (dagger) {
        cpu_engine::negate_imag(matrix[0]);
        cpu_engine::negate_imag(matrix[3]);
    }
    const Amplitudes w = convert(matrix);
    const Amplitude m0 = w[0], m3 = w[3];
    cpu_engine::for_each_pair(m_state, m_qubit_num, q, controls, [m0, m3](Amplitude& a0, Amplitude& a1) {
        a0 = cpu_engine::mul(m0, a0);
        a1 = cpu_engine::mul(m3, a1);
    });
}

template <typename T> void QStateCPU<T>::_H(size_t q, GateMatrix& matrix, std::vector<size_t>& controls)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q}, controls, matrix.size(), 0);
    // The matrix entries are never read; the fixed constant gives (x0 + x1)/sqrt(2) and (x0 -
    // x1)/sqrt(2) part by part, so x0 = 1, x1 = 0 yields 0.7071067811865476 in both amplitudes for
    // double.
    const T c = static_cast<T>(cpu_engine::INV_SQRT2);
    cpu_engine::for_each_pair(m_state, m_qubit_num, q, controls, [c](Amplitude& a0, Amplitude& a1) {
        const Amplitude x0 = a0, x1 = a1;
        a0 = Amplitude((x0.real() + x1.real()) * c, (x0.imag() + x1.imag()) * c);
        a1 = Amplitude((x0.real() - x1.real()) * c, (x0.imag() - x1.imag()) * c);
    });
}

// ---- named two-target kernels: q0 is bit 1 of the matrix index ----

template <typename T> void QStateCPU<T>::_CNOT(size_t q0, size_t q1, std::vector<size_t>& controls)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q0, q1}, controls, 0, 0);
    // Only the amplitudes with q0 set move: q0 joins the controls and the loop
    // visits just those pairs of q1. A control on either target still means no change.
    const std::uint64_t control_mask = cpu_engine::mask_of(controls);
    if (control_mask & (cpu_engine::bit(q0) | cpu_engine::bit(q1)))
        return;
    Amplitude* const a = m_state.data();
    const std::uint64_t m1 = cpu_engine::bit(q1);
    // Bases have q1 clear and q0 plus every control set; with n = 2, q0 = 0, q1 = 1 the only base
    // is 1, so a[1] and a[3] swap.
    cpu_engine::for_each_item(cpu_engine::ItemSet(m_qubit_num, m1, control_mask | cpu_engine::bit(q0)),
                              [a, m1](std::uint64_t b) { std::swap(a[b], a[b + m1]); });
}

template <typename T> void QStateCPU<T>::_CZ(size_t q0, size_t q1, std::vector<size_t>& controls)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q0, q1}, controls, 0, 0);
    // Only x3, with both targets set, changes sign, so CZ acts the same whichever target is named
    // q0.
    cpu_engine::for_each_quad(m_state, m_qubit_num, q0, q1, controls,
                              [](Amplitude&, Amplitude&, Amplitude&, Amplitude& x3) { x3 = -x3; });
}

template <typename T> void QStateCPU<T>::_SWAP(size_t q0, size_t q1, std::vector<size_t>& controls)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q0, q1}, controls, 0, 0);
    // x1 (only q0 set) and x2 (only q1 set) trade places; x0 and x3 are left untouched.
    cpu_engine::for_each_quad(m_state, m_qubit_num, q0, q1, controls,
                              [](Amplitude&, Amplitude& x1, Amplitude& x2, Amplitude&) { std::swap(x1, x2); });
}

template <typename T>
void QStateCPU<T>::_CP(size_t q0, size_t q1, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q0, q1}, controls, matrix.size(), 16);
    // The dagger conjugates entry 15, the phase on the amplitude with both targets set; no other
    // entry is read.
    if (dagger)
        cpu_engine::negate_imag(matrix[15]);
    const Amplitude m15 = convert(matrix)[15];
    cpu_engine::for_each_quad(
        m_state, m_qubit_num, q0, q1, controls,
        [m15](Amplitude&, Amplitude&, Amplitude&, Amplitude& x3) { x3 = cpu_engine::mul(m15, x3); });
}

template <typename T>
void QStateCPU<T>::_CR(size_t q0, size_t q1, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls)
{
    // _CR runs the CP kernel unchanged.
    _CP(q0, q1, matrix, dagger, controls);
}

template <typename T>
void QStateCPU<T>::_CU(size_t q0, size_t q1, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q0, q1}, controls, matrix.size(), 16);
    // The dagger conjugate-transposes the lower-right 2x2 block, rows and columns 2 and 3 where q0
    // is set: swapping off-diagonal entries 11 and 14, then conjugating all four. The other twelve
    // entries are never read.
    if (dagger) {
        std::swap(matrix[11], matrix[14]);
        for (const int k : {10, 11, 14, 15})
            cpu_engine::negate_imag(matrix[k]);
    }
    const Amplitudes w = convert(matrix);
    const Amplitude m10 = w[10], m11 = w[11], m14 = w[14], m15 = w[15];
    // x1 (q0 set, q1 clear) is matrix index 2 and x3 is index 3, so the block acts on q1 only
    // where q0 is 1; x0 and x2 stay as they are.
    cpu_engine::for_each_quad(m_state, m_qubit_num, q0, q1, controls,
                              [=](Amplitude&, Amplitude& x1, Amplitude&, Amplitude& x3) {
                                  using cpu_engine::mul;
                                  const Amplitude y1 = x1, y3 = x3;
                                  x1 = mul(m10, y1) + mul(m11, y3);
                                  x3 = mul(m14, y1) + mul(m15, y3);
                              });
}

template <typename T>
void QStateCPU<T>::_iSWAP(size_t q0, size_t q1, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q0, q1}, controls, matrix.size(), 16);
    // The dagger writes -i into entries 6 and 9 whatever the caller passed, the conjugate of the i
    // that iSWAP places there.
    if (dagger)
        matrix[6] = matrix[9] = std::complex<double>(0, -1);
    const Amplitudes w = convert(matrix);
    const Amplitude m6 = w[6], m9 = w[9];
    cpu_engine::for_each_quad(m_state, m_qubit_num, q0, q1, controls,
                              [m6, m9](Amplitude&, Amplitude& x1, Amplitude& x2, Amplitude&) {
                                  const Amplitude y1 = x1;
                                  x1 = cpu_engine::mul(m9, x2);
                                  x2 = cpu_engine::mul(m6, y1);
                              });
}

template <typename T>
void QStateCPU<T>::_iSWAP_theta(size_t q0, size_t q1, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls)
{
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q0, q1}, controls, matrix.size(), 16);
    // The dagger conjugates only the off-diagonal entries 6 and 9; the diagonal entries 5 and 10
    // are used as given.
    if (dagger) {
        cpu_engine::negate_imag(matrix[6]);
        cpu_engine::negate_imag(matrix[9]);
    }
    const Amplitudes w = convert(matrix);
    const Amplitude m5 = w[5], m6 = w[6], m9 = w[9], m10 = w[10];
    cpu_engine::for_each_quad(m_state, m_qubit_num, q0, q1, controls,
                              [=](Amplitude&, Amplitude& x1, Amplitude& x2, Amplitude&) {
                                  using cpu_engine::mul;
                                  // Row 1 (entries 4 to 7) gives x2, index 1, and row 2 (entries 8
                                  // to 11) gives x1, index 2; the copies keep both inputs until
                                  // both outputs are written.
                                  const Amplitude y1 = x1, y2 = x2;
                                  x2 = mul(m5, y2) + mul(m6, y1);
                                  x1 = mul(m9, y2) + mul(m10, y1);
                              });
}

// ---- plain forms ----

template <typename T> void QStateCPU<T>::_single_qubit_normal_unitary(size_t q, GateMatrix& matrix, bool dagger)
{
    std::vector<size_t> none;
    _single_qubit_normal_unitary(q, none, matrix, dagger);
}

template <typename T>
void QStateCPU<T>::_double_qubit_normal_unitary(size_t q0, size_t q1, GateMatrix& matrix, bool dagger)
{
    std::vector<size_t> none;
    _double_qubit_normal_unitary(q0, q1, none, matrix, dagger);
}

template <typename T> void QStateCPU<T>::_X(size_t q)
{
    std::vector<size_t> none;
    _X(q, none);
}

template <typename T> void QStateCPU<T>::_Y(size_t q)
{
    std::vector<size_t> none;
    _Y(q, none);
}

template <typename T> void QStateCPU<T>::_Z(size_t q)
{
    std::vector<size_t> none;
    _Z(q, none);
}

template <typename T> void QStateCPU<T>::_S(size_t q, bool dagger)
{
    std::vector<size_t> none;
    _S(q, dagger, none);
}

template <typename T> void QStateCPU<T>::_U1(size_t q, GateMatrix& matrix, bool dagger)
{
    std::vector<size_t> none;
    _U1(q, matrix, dagger, none);
}

template <typename T> void QStateCPU<T>::_P(size_t q, GateMatrix& matrix, bool dagger)
{
    std::vector<size_t> none;
    _P(q, matrix, dagger, none);
}

template <typename T> void QStateCPU<T>::_RZ(size_t q, GateMatrix& matrix, bool dagger)
{
    std::vector<size_t> none;
    _RZ(q, matrix, dagger, none);
}

template <typename T> void QStateCPU<T>::_H(size_t q, GateMatrix& matrix)
{
    std::vector<size_t> none;
    _H(q, matrix, none);
}

template <typename T> void QStateCPU<T>::_CNOT(size_t q0, size_t q1)
{
    std::vector<size_t> none;
    _CNOT(q0, q1, none);
}

template <typename T> void QStateCPU<T>::_CZ(size_t q0, size_t q1)
{
    std::vector<size_t> none;
    _CZ(q0, q1, none);
}

template <typename T> void QStateCPU<T>::_SWAP(size_t q0, size_t q1)
{
    std::vector<size_t> none;
    _SWAP(q0, q1, none);
}

template <typename T> void QStateCPU<T>::_CR(size_t q0, size_t q1, GateMatrix& matrix, bool dagger)
{
    std::vector<size_t> none;
    _CR(q0, q1, matrix, dagger, none);
}

template <typename T> void QStateCPU<T>::_CP(size_t q0, size_t q1, GateMatrix& matrix, bool dagger)
{
    std::vector<size_t> none;
    _CP(q0, q1, matrix, dagger, none);
}

template <typename T> void QStateCPU<T>::_iSWAP(size_t q0, size_t q1, GateMatrix& matrix, bool dagger)
{
    std::vector<size_t> none;
    _iSWAP(q0, q1, matrix, dagger, none);
}

template <typename T> void QStateCPU<T>::_iSWAP_theta(size_t q0, size_t q1, GateMatrix& matrix, bool dagger)
{
    std::vector<size_t> none;
    _iSWAP_theta(q0, q1, matrix, dagger, none);
}

template <typename T> void QStateCPU<T>::_CU(size_t q0, size_t q1, GateMatrix& matrix, bool dagger)
{
    std::vector<size_t> none;
    _CU(q0, q1, matrix, dagger, none);
}

template <typename T> void QStateCPU<T>::U1(size_t q, double angle, bool dagger)
{
    // Builds diag(1, e^{iθ}); for angle π, entry 3 comes out as about (-1, 1.2e-16), since sin(π)
    // is not exactly 0 in double.
    GateMatrix matrix = {1, 0, 0, std::complex<double>(std::cos(angle), std::sin(angle))};
    _U1(q, matrix, dagger);
}

template <typename T> void QStateCPU<T>::P(size_t q, double angle, bool dagger)
{
    GateMatrix matrix = {1, 0, 0, std::complex<double>(std::cos(angle), std::sin(angle))};
    // P builds the same matrix as U1 and calls _U1 directly, not _P.
    _U1(q, matrix, dagger);
}

} // namespace Zorvex3
