#pragma once
// Bringing routed qubits back to a layout: the SWAP gates that move every
// logical qubit from where routing left it to where a layout places it, so
// that the next piece of a program (a branch arm, a loop body's next
// iteration) finds each qubit where it was routed from.
#include <unordered_map>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

/// SWAP gates on coupled physical qubits that take every logical qubit of
/// `target` from its position in `current` to its position in `target`
/// (both logical -> physical). Positions that `target` leaves free end up
/// holding whatever `current` had there or elsewhere outside `target`.
/// Every position involved must lie in one connected component of the
/// topology, and `current` must place every logical qubit of `target`.
/// At most n(n-1)/2 SWAPs for a component of n qubits.
std::vector<QGate> swaps_to_layout(const std::unordered_map<int, int>& current,
                                   const std::unordered_map<int, int>& target,
                                   const std::vector<std::vector<int>>& topology);

} // namespace Zorvex3
