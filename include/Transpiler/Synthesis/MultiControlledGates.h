#pragma once
// Gates with many control qubits written as one- and two-qubit gates, with no
// clean ancilla: an X with three controls, an X with any number of controls
// that borrows other qubits as dirty ancillas (restoring whatever state they
// were in), and a multi-controlled one-qubit special unitary with a real
// diagonal, whose two halves of controls serve each other as those ancillas.
//
// Every circuit equals its multi-controlled gate exactly, global phase
// included. CNOT(c, t) is a CNOT gate with the target list [c, t].
#include <cstddef>
#include <vector>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

/// X on qubits[3] controlled by qubits[0], qubits[1] and qubits[2]: 31 gates
/// (H, U1(+-pi/8), CNOT, H). Entries after the fourth are not read. Fewer than
/// four qubits, or a qubit repeated among the four, throw std::invalid_argument.
QCircuit synth_c3x(const std::vector<size_t>& qubits);

/// X on `target` controlled by every qubit of `controls`: one CNOT for one
/// control, the 15-gate Toffoli network for two, synth_c3x as one nested
/// circuit for three; from four controls on, two identical sweeps of
/// 24 + 10 (k - 3) gates over the first k - 2 ancillas, which may hold any
/// state and get it back.
/// Errors: num_controls other than the length of `controls` throws
/// std::runtime_error "Decompose error!!!!!!!!"; no control, too few ancillas,
/// or a qubit used twice among controls, target and used ancillas throw
/// std::invalid_argument.
QCircuit synth_mcx_n_dirty_i15(int num_controls, const std::vector<size_t>& controls,
                               const std::vector<size_t>& ancillas, size_t target);

/// The one-qubit unitary of `gate` on `target`, controlled by the first
/// num_controls qubits of `controls`, as a flat gate list. Of the gate only its
/// kind, and its first parameter (RX, RY, RZ) or its 2x2 matrix(false) (any
/// other kind, which must be special unitary with a real diagonal or a real
/// anti-diagonal) are read. Fewer than two controls return the gate unchanged.
/// Errors (std::runtime_error): "Unitary must have determinant 1.", "Matrix
/// must have one real diagonal."; a matrix that is not 2x2, a control list
/// shorter than num_controls, or a qubit used twice among the controls and
/// the target throw std::invalid_argument.
std::vector<QGate> mcsu2_real_diagonal(const QGate& gate, int num_controls, const std::vector<size_t>& controls,
                                       size_t target);

} // namespace Zorvex3
