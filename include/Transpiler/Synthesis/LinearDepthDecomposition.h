#pragma once
// A gate with control qubits as one- and two-qubit gates, built without
// ancillas from singly-controlled roots: U on the last of s qubits controlled
// by the others is
//   Qn^dagger  PnU^dagger  Qn  C-U^(1/2^(s-2)) (q0 -> target)  PnU
// where PnU is the ladder of U^(1/2^(s-1-i)) controlled by q_i (i = 1 .. s-2)
// and Qn the X-like gates RX(pi) on q_(j-1) controlled by q0 .. q_(j-2), for
// j = 2 .. s-1, each built the same way with roots of RX(pi). The list has
// 2 * 3^(s-2) - 1 gates: 1, 5, 17, 53, 161 for s = 2 to 6.
//
// A qubit list q0 .. qm names the controls first and the target last; it must
// hold at least two and at most 32 qubits (the root orders are 32-bit), all
// distinct, else std::invalid_argument. The members return circuits whose
// elements are gates and nested circuits; with `dagger` set the finished
// circuit is daggered (flattened: reversed, every gate daggered). Roots are
// principal roots, and every list equals its controlled gate exactly, global
// phase included.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

class LinearDepthDecomposition {
public:
    /// The gate, with its controls, as a flat list of gates on at most two
    /// qubits, in application order; exact with its phase for the one-qubit
    /// kinds X to S and RX to U4 (as U, or U^dagger when daggered), CNOT and CZ
    /// (dagger flag not read), CU, CP, ISWAP, SQISWAP and SWAP (the list
    /// inverted when daggered). I and BARRIER give an empty list; a one-qubit
    /// kind without controls gives the gate itself. Every other kind (P, MS,
    /// the two-qubit rotations, ORACLE, TOFFOLI, ...) goes to the quantum
    /// Shannon decomposition of matrix(true) over its qubits in ascending
    /// order, which is exact only up to a global phase and fails as it does.
    /// A repeated qubit, or a one- or two-qubit kind with another number of
    /// targets, throws std::invalid_argument.
    std::vector<QGate> decompose(const QGate& gate) const;

    /// U on qm controlled by q0 .. q(m-1).
    QCircuit CnU(const std::vector<size_t>& qubits, const Eigen::Matrix2cd& U, bool dagger) const;
    /// root_matrix(qm, qi, U, 2^(m-i)) for i = 1 .. m-1; empty for two qubits.
    QCircuit PnU(const std::vector<size_t>& qubits, const Eigen::Matrix2cd& U, bool dagger) const;
    /// CnRx of every prefix q0 .. q(j-1), j = 2 .. s-1, shortest first, each as
    /// one nested circuit; empty for two qubits. U is not read.
    QCircuit Qn(const std::vector<size_t>& qubits, const Eigen::Matrix2cd& U, bool dagger) const;
    /// RX(pi) on qm controlled by q0 .. q(m-1). U is not read.
    QCircuit CnRx(const std::vector<size_t>& qubits, const Eigen::Matrix2cd& U) const;
    /// RX(pi / 2^(m-i)) on qm controlled by qi for i = 1 .. m-1; empty for two
    /// qubits. U is not read.
    QCircuit PnRx(const std::vector<size_t>& qubits, const Eigen::Matrix2cd& U, bool dagger) const;
};

} // namespace Zorvex3

/// The principal k-th root of U (principal_power(U, 1/k)) as a "U4" gate on
/// `target` controlled by `control`, its phase included. U is taken as
/// unitary without a check. k below 1, or control equal to target, throws
/// std::invalid_argument.
Zorvex3::QGate root_matrix(size_t target, size_t control, const Eigen::Matrix2cd& U, std::int32_t k);
