#pragma once
// The replacement of one gate on more than two qubits by gates on at most two,
// shared by both forms of unroll_quantum_circuit.
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

/// The gates that replace `gate` in a circuit DAG, by its kind: the
/// controlled-synthesis routines for the named kinds, the Shannon
/// decomposition for an ORACLE, the two-qubit decomposer for any other kind
/// on two targets. Exact, phase included, wherever the gate has controls.
std::vector<QGate> unrolled_gate(const QGate& gate);

/// The Shannon decomposition of the gate's matrix(true) over its qubits in
/// ascending order, as a flat list (equal up to a global phase).
std::vector<QGate> shannon_gates(const QGate& gate);

} // namespace Zorvex3
