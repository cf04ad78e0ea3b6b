#pragma once
// Restoring the global phase of a synthesis before it is put under controls.
//
// A synthesis that equals its unitary V only up to a global phase, V' =
// e^(i phi) V, becomes a wrong gate once every one of its gates is controlled:
// the phase turns into the relative phase e^(i phi) on the states where every
// control is |1>. Appending phase_on_controls(controls, -phi) takes it back,
// since that diagonal acts on the controls alone and commutes with the rest.
#include <cstddef>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

/// The unitary of `gates` in application order over `qubits`, qubits[k] being
/// bit k of the row and column index. Each gate acts through matrix(true), so
/// its controls and dagger flag count. A gate on a qubit outside the list, or
/// a kind without a matrix, throws.
Eigen::MatrixXcd gate_list_unitary(const std::vector<QGate>& gates, const std::vector<size_t>& qubits);

/// phi with actual ~ e^(i phi) expected: the phase of tr(expected^dagger actual).
double global_phase_between(const Eigen::MatrixXcd& actual, const Eigen::MatrixXcd& expected);

/// The gates of e^(i phi) on the states where every control is |1>: P(phi) on
/// the last control under the others, through u1_p_syn, so exact. Empty when
/// there is no control or phi is a whole number of turns (within 1e-12).
std::vector<QGate> phase_on_controls(const std::vector<size_t>& controls, double phi);

} // namespace Zorvex3
