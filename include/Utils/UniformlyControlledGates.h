#pragma once
// Uniformly controlled (multiplexed) operations as circuits of one-qubit gates
// and CNOTs: rotations about Y or Z, diagonal unitaries and arbitrary
// one-qubit gates, one block per value of the controls.
//
// Bit order: the b-th qubit of a control or qubit list, in the caller's order
// (never sorted), is bit b of the multiplexer or diagonal index, so the first
// control is the least significant bit; a diagonal over (target, controls) has
// the target as bit 0. ucry_circuit alone sorts its controls and takes the
// smallest qubit as the most significant bit. No circuit records a global
// phase. Every result lists its elements in the order in which they act.
//
// Argument lists are checked before anything is read: a list of angles or
// blocks that is not 2^n long for n controls, a qubit list too short for a
// diagonal, a repeated qubit or a non-finite angle throw std::invalid_argument.
#include <complex>
#include <cstddef>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QCircuit.h"

/// The 2^n Gray codes i XOR (i >> 1), n in 0 .. 30.
std::vector<int> _gray_code(int n);

/// Entry (a, b) of the angle transform: (-1) to the number of set bits of
/// a AND gray(b); +1 when that is zero or negative.
int _matrix_M_entry(int a, int b);

/// theta[i] = sum over j, in index order, of _matrix_M_entry(j, i) * alpha[j],
/// divided by 2^floor(log2 N) for N angles: the rotation angles of the
/// Gray-code steps of a uniformly controlled rotation.
std::vector<double> _compute_theta(std::vector<double> alpha);

/// Demultiplexes 2^k unitary 2x2 blocks into the 2^k one-qubit matrices of
/// the circuit (`list`, in circuit order) and the diagonal of 2^(k+1) entries
/// over (target, control 0, ..., control k-1) that must follow it. Blocks that
/// are not 2x2, or a count that is not a power of two, are refused.
void _dec_uc_sqg(const std::vector<Eigen::MatrixXcd>& matrices, std::vector<Eigen::MatrixXcd>& list,
                 Eigen::VectorXcd& diagonal);

namespace Zorvex3 {

/// RY(angles[j]) on `target` when the controls hold j, exactly (no phase left
/// over): at most 2^n RY gates and 2^n CNOTs for n controls. Angles of
/// magnitude 1e-10 or less give no gate.
QCircuit ucry_decomposition(std::vector<size_t> controls, size_t target, std::vector<double> angles);

/// As ucry_decomposition, with RZ rotations.
QCircuit ucrz_decomposition(std::vector<size_t> controls, size_t target, std::vector<double> angles);

/// The plain construction of a uniformly controlled RY: for every control
/// pattern p, X gates on the controls that are 0 in p (one nested circuit,
/// appended even when empty), RY(angles[p]) controlled by all controls, and
/// the X circuit again: 3 * 2^n elements. The controls are sorted and the
/// smallest is the most significant bit of p.
QCircuit ucry_circuit(std::vector<size_t> controls, size_t target, std::vector<double> angles);

/// The diagonal unitary diag(diagonal) over the first log2(size) qubits
/// (qubits[b] is bit b of the index) times e^(-i * mean phase): one nested
/// uniformly controlled RZ circuit per qubit, the first on target qubits[0].
/// A size that is not a power of two throws std::runtime_error "diag size
/// must be 2^k"; an entry whose modulus differs from 1 by more than 1e-10
/// writes the error report line and throws std::runtime_error "val error".
QCircuit diagonal_decomposition(std::vector<size_t> qubits, std::vector<std::complex<double>> diagonal);

/// The uniformly controlled one-qubit gate that applies matrices[j] to
/// `target` when the controls hold j: 2^k "U4" gates on the target with a
/// CNOT between each two, then, unless `up_to_diagonal`, the diagonal circuit
/// on (target, controls) as one nested element. With `up_to_diagonal` the
/// circuit equals the gate up to a diagonal gate that follows it. Errors
/// (std::runtime_error): "need power of 2", "not correspond  ctrl qubits size",
/// and, after the error report line, "uc_circuit not valid matrix!" for a block
/// that is not a 2x2 unitary within 1e-6.
QCircuit uc_decomposition(std::vector<size_t> controls, size_t target, const std::vector<Eigen::MatrixXcd>& matrices,
                          bool up_to_diagonal);

} // namespace Zorvex3
