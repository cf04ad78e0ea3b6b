#pragma once
// A dense gate split into the tensor factors it is a product of. Gate fusion
// merges neighbouring gates into one dense gate even where they act on
// disjoint qubits (gates 3-7 and 12 make one three-qubit gate); its factors,
// one per group of qubits that the gate really entangles, are cheaper to
// apply and can be regrouped with the gates around them.
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

/// The "ORACLE" gate as "ORACLE" gates on disjoint, ascending lists of its
/// qubits whose product it is, each factor split no further; in any order,
/// as they commute. A factor is taken only where the product matches every
/// entry of the gate's matrix within 1e-12, so the factors act as the gate
/// does up to rounding. Gates of other kinds, and gates of one qubit, more
/// than five qubits or a qubit named twice, come back as they are.
std::vector<QGate> tensor_factors(const QGate& gate);

} // namespace Zorvex3
