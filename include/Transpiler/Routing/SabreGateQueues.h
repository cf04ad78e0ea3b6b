#pragma once
// The gate bookkeeping of the SABRE search: which one-qubit gates go out just
// before each two-qubit gate, and the relabelling of a gate through a layout.
// The per-qubit queues of two-qubit gates are built by
// RoutingPass::get_q2_gates_layers_list (RoutingPass.h).
#include <cstddef>
#include <list>
#include <utility>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

/// Per logical qubit, its two-qubit gates in gate order as (gate index, the
/// gate's other qubit). Every two-qubit gate is listed under both its qubits.
using GateQueues = std::vector<std::list<std::pair<int, int>>>;

/// For each gate of a list, given its qubits (two for a two-qubit gate, one
/// for a one-qubit gate, none for a barrier): for a two-qubit gate the indices
/// of the one-qubit gates that lie after the previous two-qubit gate on each
/// of its qubits and before it, those on its first qubit first; empty for
/// every other gate. One-qubit gates with no later two-qubit gate on their
/// qubit appear in no list.
std::vector<std::vector<size_t>> get_precessor_single_gates_map(const std::vector<std::vector<size_t>>& gate_qubits);

/// A copy of the gate with every target and control q replaced by table[q];
/// a qubit at or beyond the table's size stays as it is.
QGate remap_qgate(const QGate& gate, const std::vector<int>& table);

} // namespace Zorvex3
