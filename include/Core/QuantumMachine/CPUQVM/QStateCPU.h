#pragma once
// The CPU state-vector engine: the 2^n complex amplitudes of an n-qubit register
// in single (float) or double precision, changed in place by gates and
// measurements in OpenMP loops. Bit q of an amplitude's index is qubit q.
//
// Member bodies live in src/Core/QuantumMachine/CPUQVM/ and are compiled once,
// for float and double, in one unit; this header only declares them.
//
// Qubit order of gate matrices (row-major, double precision, see StateEngine.h):
// - the generic two-target kernel takes its first qubit argument as bit 0 of the
//   matrix index, the named two-target kernels (CNOT, CZ, SWAP, CU, CP, CR,
//   iSWAP) take it as bit 1, so a gate's own matrix applies with its targets in
//   the gate's order in both cases;
// - apply_gate, apply_control_gate and the three- to five-target kernels take
//   the targets in ascending order as bits 0, 1, ...
//
// Where the processor allows AVX-512 or AVX2 (Avx2Support.h), dense gates on
// three to five targets take the fused multiply-add kernels of CPUAvx512.h or
// CPUAvx2.h (the same bits on both), and the generic one- and two-target
// kernels run in 512-bit or 256-bit registers with the bits of their portable
// form.
//
// Every operation checks its qubits and matrix once, before anything changes,
// and refuses bad ones with std::invalid_argument. A control qubit that is also
// a target makes a gate change nothing.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/GateType.h"
#include "Core/QuantumMachine/CPUQVM/AmplitudeIndex.h"
#include "Core/QuantumMachine/StateEngine.h"

namespace Zorvex3 {

template <typename T> class QStateCPU {
public:
    using Amplitude = std::complex<T>;
    using Amplitudes = std::vector<Amplitude>;

    /// No qubit count and no amplitudes yet; both flags clear.
    QStateCPU() = default;
    /// The qubit count n; the amplitudes come with init_state().
    explicit QStateCPU(size_t n) : m_qubit_num(n) {}
    ~QStateCPU();
    QStateCPU(const QStateCPU&) = default;
    QStateCPU& operator=(const QStateCPU&) = default;
    QStateCPU(QStateCPU&&) noexcept = default;
    QStateCPU& operator=(QStateCPU&&) noexcept = default;

    // ---- the amplitude store ----

    size_t qubits_num() const { return m_qubit_num; }
    /// Sets the qubit count and nothing else.
    void set_qubits_num(size_t n) { m_qubit_num = n; }
    /// Loads the held initial state when one is held, else |0...0> of the qubit
    /// count. A held state longer than 2^n raises the qubit count to match it; a
    /// shorter one is refused ("init_state qubits num error.").
    void init_state();
    /// Sets the qubit count to n. An empty state gives |0...0> and stops holding
    /// an initial state; otherwise the state (2^n amplitudes, else "Error:
    /// init_state size." with the held state, its flag and the amplitudes as
    /// they were) is held and loaded. Amplitudes are not normalised.
    void init_state(size_t n, const GateMatrix& state);
    /// Stops restoring the held initial state; the held vector stays.
    void disable_holding_init_state() { m_hold_init_state = false; }
    /// v in the engine's precision, entry by entry.
    Amplitudes convert(const GateMatrix& v) const;
    /// The amplitude vector itself, for reading and writing in place.
    Amplitudes& current_state() { return m_state; }
    const Amplitudes& current_state() const { return m_state; }
    /// A copy of the amplitudes in double precision.
    GateMatrix get_state_vector() const;
    /// In unitary mode every incoming gate matrix is first replaced by its transpose.
    void is_calc_unitary(bool on) { m_calc_unitary = on; }
    /// The transpose of a flat square matrix, as unitary mode applies it.
    GateMatrix vectorize_matrix(const GateMatrix& m) const;
    /// Throws "Error: init_state state." unless v has squared norm 1 within 1e-10.
    void _verify_state(const GateMatrix& v) const;

    // ---- index rules (see AmplitudeIndex.h) ----

    static int _omp_thread_num(size_t count) { return Zorvex3::_omp_thread_num(count); }
    static long _insert(long i, size_t p) { return Zorvex3::_insert(i, p); }
    static long _insert(long i, size_t p, size_t q) { return Zorvex3::_insert(i, p, q); }
    static long _insert(long i, size_t p0, size_t p1, size_t p2) { return Zorvex3::_insert(i, p0, p1, p2); }
    static long _insert(long i, size_t p0, size_t p1, size_t p2, size_t p3)
    {
        return Zorvex3::_insert(i, p0, p1, p2, p3);
    }
    static long _insert(long i, size_t p0, size_t p1, size_t p2, size_t p3, size_t p4)
    {
        return Zorvex3::_insert(i, p0, p1, p2, p3, p4);
    }
    static long _insert(long i, std::vector<size_t>& positions) { return Zorvex3::_insert(i, positions); }
    static long _insert(std::vector<size_t>& positions, int count, long i)
    {
        return Zorvex3::_insert(positions, count, i);
    }
    static void load_index(long base, int k, long* out, size_t count, const std::vector<size_t>& qubits)
    {
        Zorvex3::load_index(base, k, out, count, qubits);
    }

    // ---- gates by kind: one or two targets ----

    /// Chooses the kernel by kind; kinds I, BARRIER and ECHO change nothing, a
    /// kind without a one-target kernel throws "Error: gate type: <kind>".
    void apply_single_gate(size_t q, GateMatrix& matrix, bool dagger, GateType type);
    void apply_single_gate_with_control(size_t q, std::vector<size_t>& controls, GateMatrix& matrix, bool dagger,
                                        GateType type);
    /// Kinds 24 to 38 only; any other throws "Error: gate type: <kind>".
    void apply_double_gate(size_t q0, size_t q1, GateMatrix& matrix, bool dagger, GateType type);
    void apply_double_gate_with_control(size_t q0, size_t q1, std::vector<size_t>& controls, GateMatrix& matrix,
                                        bool dagger, GateType type);

    // ---- dense gates on any number of targets ----

    /// Applies the d x d matrix (conjugate-transposed when dagger) to the targets,
    /// which it sorts in place; bit f of the matrix index is the f-th smallest
    /// target. Three to five targets take the AVX-512 or AVX2 kernels where the
    /// processor allows them (CPUAvx512.h, CPUAvx2.h), the portable kernels below
    /// elsewhere; these agree to rounding, not bit for bit.
    void apply_gate(std::vector<size_t>& targets, GateMatrix& matrix, bool dagger);
    /// The same, only where every control qubit is 1; always on the portable kernels.
    void apply_control_gate(std::vector<size_t>& targets, const std::vector<size_t>& controls, GateMatrix& matrix,
                            bool dagger);
    /// The portable kernels for exactly three, four and five targets; an empty
    /// control list means no control. Unitary mode is not applied here.
    void _three_qubit_gate(std::vector<size_t>& targets, GateMatrix& matrix, bool dagger,
                           const std::vector<size_t>& controls);
    void _four_qubit_gate(std::vector<size_t>& targets, GateMatrix& matrix, bool dagger,
                          const std::vector<size_t>& controls);
    void _five_qubit_gate(std::vector<size_t>& targets, GateMatrix& matrix, bool dagger,
                          const std::vector<size_t>& controls);

    // ---- the engine as a matrix accumulator for gate fusion ----
    // An engine of 2m qubits holds a 2^m x 2^m matrix U, entry (r, c) at amplitude
    // r * 2^m + c. The gate operations act on column qubits q < m and replace U by
    // U G (a multiplication from the right); the caller's matrix is not changed.

    /// With v empty: n qubits holding the identity (for an odd n, ones at
    /// i (d + 1) for i < d = floor(sqrt(2^n))). With v not empty: nothing changes.
    void init_matrix_state(size_t n, const GateMatrix& v);
    /// U G for the 2x2 matrix on qubit q.
    void single_qubit_gate_fusion(size_t q, GateMatrix& matrix);
    /// U G for the 4x4 matrix on (a, b), a as bit 0 of its index.
    void double_qubit_gate_fusion(size_t a, size_t b, GateMatrix& matrix);
    /// As double_qubit_gate_fusion with the two qubits in ascending order.
    void triple_qubit_gate_fusion(size_t a, size_t b, GateMatrix& matrix);

    // ---- kernels; the control forms act only where every control qubit is 1 ----
    // With dagger set, a kernel that reads the matrix leaves the caller's matrix
    // holding the edited (conjugate-transposed) entries it applied.

    /// m0 a0 + m1 a1, m2 a0 + m3 a1.
    void _single_qubit_normal_unitary(size_t q, GateMatrix& matrix, bool dagger);
    void _single_qubit_normal_unitary(size_t q, std::vector<size_t>& controls, GateMatrix& matrix, bool dagger);
    /// q0 is bit 0 of the 4x4 matrix index, q1 bit 1.
    void _double_qubit_normal_unitary(size_t q0, size_t q1, GateMatrix& matrix, bool dagger);
    void _double_qubit_normal_unitary(size_t q0, size_t q1, std::vector<size_t>& controls, GateMatrix& matrix,
                                      bool dagger);

    void _X(size_t q);
    void _X(size_t q, std::vector<size_t>& controls);
    void _Y(size_t q);
    void _Y(size_t q, std::vector<size_t>& controls);
    void _Z(size_t q);
    void _Z(size_t q, std::vector<size_t>& controls);
    void _S(size_t q, bool dagger);
    void _S(size_t q, bool dagger, std::vector<size_t>& controls);
    /// Phase m3 on the 1 amplitude; m0, m1, m2 are not read.
    void _U1(size_t q, GateMatrix& matrix, bool dagger);
    void _U1(size_t q, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls);
    void _P(size_t q, GateMatrix& matrix, bool dagger);
    void _P(size_t q, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls);
    /// Phases m0 and m3; m1 and m2 are not read.
    void _RZ(size_t q, GateMatrix& matrix, bool dagger);
    void _RZ(size_t q, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls);
    /// The Hadamard, exact in the engine's precision; the matrix is not read.
    void _H(size_t q, GateMatrix& matrix);
    void _H(size_t q, GateMatrix& matrix, std::vector<size_t>& controls);

    /// q0 controls, q1 is flipped.
    void _CNOT(size_t q0, size_t q1);
    void _CNOT(size_t q0, size_t q1, std::vector<size_t>& controls);
    void _CZ(size_t q0, size_t q1);
    void _CZ(size_t q0, size_t q1, std::vector<size_t>& controls);
    void _SWAP(size_t q0, size_t q1);
    void _SWAP(size_t q0, size_t q1, std::vector<size_t>& controls);
    /// Phase m15 where both qubits are 1.
    void _CR(size_t q0, size_t q1, GateMatrix& matrix, bool dagger);
    void _CR(size_t q0, size_t q1, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls);
    void _CP(size_t q0, size_t q1, GateMatrix& matrix, bool dagger);
    void _CP(size_t q0, size_t q1, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls);
    /// Entries m6 and m9 exchange the 01 and 10 amplitudes; with dagger both become -i.
    void _iSWAP(size_t q0, size_t q1, GateMatrix& matrix, bool dagger);
    void _iSWAP(size_t q0, size_t q1, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls);
    /// Entries m5, m6, m9 and m10 mix the 01 and 10 amplitudes.
    void _iSWAP_theta(size_t q0, size_t q1, GateMatrix& matrix, bool dagger);
    void _iSWAP_theta(size_t q0, size_t q1, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls);
    /// The block of rows and columns 2 and 3 acts on q1 where q0 is 1.
    void _CU(size_t q0, size_t q1, GateMatrix& matrix, bool dagger);
    void _CU(size_t q0, size_t q1, GateMatrix& matrix, bool dagger, std::vector<size_t>& controls);

    /// diag(1, e^{i angle}) on q (e^{-i angle} with dagger).
    void U1(size_t q, double angle, bool dagger);
    void P(size_t q, double angle, bool dagger);

    // ---- measurement ----

    /// Collapses qubit q with one draw of random_generator19937 and returns the
    /// outcome (true = 1).
    bool apply_measure(size_t q);
    /// Measures the qubits one after another in list order; one outcome each.
    std::vector<std::uint64_t> apply_measure(std::vector<size_t> qubits);
    /// The collapse of apply_measure(q) for a given draw in [0, 1): outcome 0
    /// when draw <= P0 and P0 > 0, else 1.
    bool _measure_with_draw(size_t q, double draw);
    /// Leaves qubit q in 0: a measurement, then X on an outcome 1.
    void reset(size_t q);
    /// Adds the probabilities of the 2^k values of the listed qubits (listed
    /// qubit t is bit t of the value) onto probs, resized to 2^k; no collapse.
    void pmeasure(std::vector<size_t>& qubits, std::vector<double>& probs);
    /// <psi|M^dagger M|psi> for M on one or two qubits (the first listed qubit is
    /// bit 0 of M's index); the state is unchanged.
    double get_expectation_value(std::vector<size_t> qubits, GateMatrix& matrix);

private:
    size_t m_qubit_num = 0;
    bool m_calc_unitary = false;
    bool m_hold_init_state = false;
    Amplitudes m_state;
    Amplitudes m_init_state;
};

extern template class QStateCPU<double>;
extern template class QStateCPU<float>;

} // namespace Zorvex3
