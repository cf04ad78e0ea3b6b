#pragma once
// The checks of a caller's initial mapping (logical qubit -> physical qubit)
// before the public transpile forms store it in the circuit DAG. Routing
// relies on what they establish: every used logical qubit has a place, no
// place is given twice, and every place lies in one connected part of the
// chip, so a SWAP path joins any two of them.
#include <unordered_map>
#include <vector>

#include "Core/QuantumCircuit/QProg.h"

namespace Zorvex3 {

/// The topology-and-gate-names form: one entry per qubit the program uses;
/// each physical qubit on the chip ("The physical qubit {} in init_mapping
/// are not in the chip_topology") and each logical qubit used by the program
/// ("The logic qubit {} in init_mapping are not in the prog"), entry by entry;
/// then one-to-one and in one connected component.
void check_public_init_mapping(const QProg& prog, const std::vector<std::vector<int>>& topology,
                               const std::unordered_map<int, int>& init_mapping);

/// The chip-description form: one entry per qubit number up to the
/// program's highest; every key and value a qubit of the chip ("The qubits
/// in init_mapping  are not in the chip_topology"); then one-to-one, every
/// used qubit mapped, all in one connected component. Entries of qubits the
/// program does not use keep their places.
void check_chip_init_mapping(const QProg& prog, const std::vector<std::vector<int>>& topology,
                             const std::unordered_map<int, int>& init_mapping);

} // namespace Zorvex3
