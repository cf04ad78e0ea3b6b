/*
 * Maps a gate kind to one of the QStateCPU kernels and runs it on one or two target qubits,
 * optionally under extra control qubits. Each entry point picks a kernel, refuses a kind with no
 * kernel, checks the qubits, controls and matrix size, and only then rewrites the matrix or the
 * state. m_calc_unitary switches both paths to the generic matrix kernels, so the kind tables
 * choose the kernel only when it is off. The plain forms forward an empty control list.
 */
#pragma once
// The choice of kernel by gate kind for gates on one or two targets. Included
// only by QStateCPU.cpp, which instantiates it for float and double.
//
// Each table row names the kinds that share a kernel. A kind that no row names
// is refused with "Error: gate type: <kind>" before anything changes; the
// refusal writes no report line. In unitary mode every matrix is transposed and
// applied by a generic kernel, whatever its kind (CNOT excepted).
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "GateArgumentChecks.h"

namespace Zorvex3 {
namespace cpu_engine {

// The message carries the enumerator's integer value, not its name; a kind whose value is 57 gives
// "Error: gate type: 57".
[[noreturn]] inline void refuse_gate_type(GateType type)
{
    throw std::runtime_error("Error: gate type: " + std::to_string(static_cast<int>(type)));
}

/// The one-target kernels, by kind.
enum class SingleKernel { X, Y, Z, S, U1, P, RZ, H, GENERIC, NOTHING, REFUSED };

// clang-format off
inline SingleKernel single_kernel(GateType type)
{
    switch (type) {
    case GateType::X: return SingleKernel::X;
    case GateType::Y: return SingleKernel::Y;
    case GateType::Z: return SingleKernel::Z;
    // Z1 and RZ share the kernel that scales both amplitudes by matrix entries 0 and 3; T and U1
    // share the one that scales only the amplitude with the target set, by entry 3.
    case GateType::Z1: case GateType::RZ: return SingleKernel::RZ;
    case GateType::H: return SingleKernel::H;
    case GateType::T: case GateType::U1: return SingleKernel::U1;
    case GateType::S: return SingleKernel::S;
    case GateType::P: return SingleKernel::P;
    case GateType::P0: case GateType::P1: case GateType::X1: case GateType::Y1: case GateType::RX:
    case GateType::RY: case GateType::RPHI: case GateType::U2: case GateType::U3: case GateType::U4:
    case GateType::ORACLE: return SingleKernel::GENERIC;
    // These kinds leave the state unchanged, but the caller still runs the argument check first,
    // so bad qubits are reported for them too.
    case GateType::I: case GateType::BARRIER: case GateType::ECHO: return SingleKernel::NOTHING;
    // Every kind not listed is refused here, two-target kinds such as CNOT included.
    default: return SingleKernel::REFUSED;
    }
}

/// The two-target kernels, by kind.
enum class DoubleKernel { CNOT, CZ, CU, CP, ISWAP, SQISWAP, SWAP, GENERIC, REFUSED };

// ORACLE appears in both tables, so an oracle reaches whichever generic kernel matches the number
// of targets the caller passes.
inline DoubleKernel double_kernel(GateType type)
{
    switch (type) {
    case GateType::CNOT: return DoubleKernel::CNOT;
    case GateType::CZ: return DoubleKernel::CZ;
    case GateType::CU: return DoubleKernel::CU;
    case GateType::CP: return DoubleKernel::CP;
    case GateType::ISWAP: return DoubleKernel::ISWAP;
    case GateType::SQISWAP: return DoubleKernel::SQISWAP;
    case GateType::SWAP: return DoubleKernel::SWAP;
    case GateType::P00: case GateType::P11: case GateType::MS: case GateType::RYY: case GateType::RXX:
    case GateType::RZZ: case GateType::RZX: case GateType::ORACLE: return DoubleKernel::GENERIC;
    default: return DoubleKernel::REFUSED;
    }
}
// clang-format on

} // namespace cpu_engine

template <typename T>
void QStateCPU<T>::apply_single_gate_with_control(size_t q, std::vector<size_t>& controls, GateMatrix& matrix,
                                                  bool dagger, GateType type)
{
    using cpu_engine::SingleKernel;
    // In unitary mode the table is not consulted, so every kind, even one single_kernel would
    // refuse, reaches the generic kernel.
    const SingleKernel kernel = m_calc_unitary ? SingleKernel::GENERIC : cpu_engine::single_kernel(type);
    if (kernel == SingleKernel::REFUSED)
        cpu_engine::refuse_gate_type(type);
    // The refusal comes first, so an unknown kind is reported whatever its qubits; 4 matrix
    // entries are demanded for every kind, including X, Y, Z and S, whose kernels read no matrix.
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q}, controls, matrix.size(), 4);
    // vectorize_matrix rewrites the caller's own matrix, and only after the checks have run.
    if (m_calc_unitary)
        matrix = vectorize_matrix(matrix);

    switch (kernel) {
    case SingleKernel::X:
        return _X(q, controls);
    case SingleKernel::Y:
        return _Y(q, controls);
    case SingleKernel::Z:
        return _Z(q, controls);
    case SingleKernel::S:
        // X, Y, Z and H get no dagger flag; each of these gates is its own inverse. S uses the
        // flag to choose between multiplying by i and by -i.
        return _S(q, dagger, controls);
    case SingleKernel::U1:
        return _U1(q, matrix, dagger, controls);
    case SingleKernel::P:
        return _P(q, matrix, dagger, controls);
    case SingleKernel::RZ:
        return _RZ(q, matrix, dagger, controls);
    case SingleKernel::H:
        return _H(q, matrix, controls);
    case SingleKernel::GENERIC:
        return _single_qubit_normal_unitary(q, controls, matrix, dagger);
    case SingleKernel::NOTHING:
        return;
    // Not reached: refuse_gate_type is [[noreturn]], so a refused kind has already left by
    // throwing.
    case SingleKernel::REFUSED:
        return;
    }
}

template <typename T>
void QStateCPU<T>::apply_double_gate_with_control(size_t q0, size_t q1, std::vector<size_t>& controls,
                                                  GateMatrix& matrix, bool dagger, GateType type)
{
    using cpu_engine::DoubleKernel;
    DoubleKernel kernel = cpu_engine::double_kernel(type);
    // In unitary mode only CNOT keeps its named kernel; every other kind, one the table refuses
    // included, becomes GENERIC.
    if (m_calc_unitary)
        kernel = type == GateType::CNOT ? DoubleKernel::CNOT : DoubleKernel::GENERIC;
    if (kernel == DoubleKernel::REFUSED)
        cpu_engine::refuse_gate_type(type);
    // 16 entries are demanded for every kind, including CNOT, CZ and SWAP, whose kernels read no
    // matrix.
    cpu_engine::check_gate(m_qubit_num, m_state.size(), {q0, q1}, controls, matrix.size(), 16);
    // CNOT in unitary mode skips vectorize_matrix because _CNOT reads no matrix; its swap acts on
    // the held amplitudes directly.
    if (m_calc_unitary && kernel == DoubleKernel::GENERIC)
        matrix = vectorize_matrix(matrix);

    switch (kernel) {
    case DoubleKernel::CNOT:
        return _CNOT(q0, q1, controls);
    case DoubleKernel::CZ:
        return _CZ(q0, q1, controls);
    case DoubleKernel::CU:
        return _CU(q0, q1, matrix, dagger, controls);
    case DoubleKernel::CP:
        return _CP(q0, q1, matrix, dagger, controls);
    case DoubleKernel::ISWAP:
        return _iSWAP(q0, q1, matrix, dagger, controls);
    case DoubleKernel::SQISWAP:
        return _iSWAP_theta(q0, q1, matrix, dagger, controls);
    case DoubleKernel::SWAP:
        return _SWAP(q0, q1, controls);
    case DoubleKernel::GENERIC:
        return _double_qubit_normal_unitary(q0, q1, controls, matrix, dagger);
    case DoubleKernel::REFUSED:
        return;
    }
}

template <typename T> void QStateCPU<T>::apply_single_gate(size_t q, GateMatrix& matrix, bool dagger, GateType type)
{
    // An empty control list makes the kernel act on every pair of the target qubit.
    std::vector<size_t> none;
    apply_single_gate_with_control(q, none, matrix, dagger, type);
}

template <typename T>
void QStateCPU<T>::apply_double_gate(size_t q0, size_t q1, GateMatrix& matrix, bool dagger, GateType type)
{
    std::vector<size_t> none;
    apply_double_gate_with_control(q0, q1, none, matrix, dagger, type);
}

} // namespace Zorvex3
