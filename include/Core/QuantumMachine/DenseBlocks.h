#pragma once
// Regrouping of a gate list into dense blocks, for the CPU virtual machine.
//
// Every gate is a pass over the whole state; a dense block of gates on a few
// qubits is one pass too, dearer the more qubits it spans. The gates are
// grouped into blocks of at most w qubits for each width w from 2 to 5, each
// block stays dense only where the engine applies its matrix faster than its
// member gates one by one, and the width whose grouping costs least is taken;
// all by the engine's measured costs (KernelCosts.h).
//
// Grouping walks the gates in order. A gate joins the latest block among
// those holding its qubits when that block stays within w qubits, taking the
// qubits it brings from earlier blocks; otherwise it starts a block of its
// own. Qubits only pass to later blocks, so the blocks apply whole in the
// order they began. Gates of any width up to w join blocks, so dense gates the
// engine applies directly (a fused program's) are never unrolled; those that
// are tensor products enter as their factors (TensorFactors.h). A list of
// one- and two-qubit gates is also grouped as QProg::collect_nq_blocks groups
// it, which layers the circuit first, and the cheaper grouping is taken.
#include <cstddef>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Core/QuantumMachine/KernelCosts.h"

namespace Zorvex3 {

struct DenseBlockPlan {
    /// The gates to apply, in order: dense blocks as "ORACLE" gates on their
    /// ascending qubits, every other gate as it was.
    std::vector<QGate> gates;
    /// The width taken (0 when no block of two or more gates pays).
    size_t width = 0;
    /// The number of dense blocks among the gates.
    size_t dense_blocks = 0;
    /// The estimated cost of the plan and of the gates one by one, in the
    /// costs' unit.
    double cost = 0;
    double cost_alone = 0;
};

/// The plan of least estimated cost for `gates` (a program's flattened gates,
/// applied from the first). Gates without a state change ("BARRIER", "ECHO",
/// "IDLE" and the like) are dropped; gates without a matrix or with a qubit
/// listed twice stay as they are, in order, so that the state driver refuses
/// them as it would have.
DenseBlockPlan plan_dense_blocks(const std::vector<QGate>& gates, const KernelCosts& costs);

} // namespace Zorvex3
