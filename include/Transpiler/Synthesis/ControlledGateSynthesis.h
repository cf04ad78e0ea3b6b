#pragma once
// A gate with any number of control qubits as a list of one- and two-qubit
// gates (at most one control each) that equals it exactly, global phase
// included: the multi-controlled X, the multi-controlled phase gate and the
// multi-controlled one-qubit unitary.
//
// All three take the gate, the controls (in order, c0 first) and the target,
// and read of the gate only what their comment names, never its own qubit
// lists. A list is in application order, element 0 first. When the gate's
// dagger flag is set the list for the gate without it is inverted: its order
// reversed and every gate's dagger flag flipped.
//
// A qubit used twice among the controls and the target throws
// std::invalid_argument before any gate is made.
#include <cstddef>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

/// X on `target` controlled by `controls`; of the gate only its dagger flag is
/// read. Two controls: the 15-gate Toffoli network of H, T, T^dagger and CNOT;
/// three: the 31 gates of synth_c3x; any other count: H on the target, the
/// u1_p_syn list of P(pi), H on the target.
std::vector<QGate> x_syn(const QGate& gate, const std::vector<size_t>& controls, size_t target);

/// P(theta) on `target` controlled by `controls`, theta the gate's first
/// parameter, as a cascade resting on P(theta) = e^(i theta/2) RZ(theta):
/// RZ(theta) on the target controlled by all controls, then the leftover
/// controlled phase as RZ(theta/2) on the last control controlled by the
/// others, and so on down to RZ(theta/2^(n-1)) on c1 controlled by c0, closed
/// by P(theta/2^n) on c0 (P(theta) on the target without controls). Each
/// controlled RZ comes from mcsu2_real_diagonal; the halvings are exact.
/// A gate without parameters throws std::invalid_argument.
std::vector<QGate> u1_p_syn(const QGate& gate, const std::vector<size_t>& controls, size_t target);

/// The gate's own 2x2 unitary (matrix_expanded()) on `target` controlled by
/// `controls`. With M = e^(i phi) RZ(alpha) RY(theta) RZ(beta) (the U4
/// parameters of M): the controlled phase as the u1_p_syn list of P(2 phi)
/// then a controlled RZ(-2 phi), and the controlled RZ(beta), RY(theta),
/// RZ(alpha) from mcsu2_real_diagonal. An item whose angle is not above 1e-8
/// in magnitude (or is NaN) is left out, so the identity gives an empty list.
/// A gate whose matrix is not 2x2 throws std::invalid_argument; a kind without
/// a matrix fails as matrix_expanded() does.
std::vector<QGate> single_unitary_syn(const QGate& gate, const std::vector<size_t>& controls, size_t target);

} // namespace Zorvex3
