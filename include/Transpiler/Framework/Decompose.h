#pragma once
// Rewriting a program, a circuit or a unitary matrix into a set of basic gates
// without a chip: no topology, layout or routing. Each call builds its own
// passes (so it loads the standard equivalence rules) and changes none of its
// arguments. A basic gate name that the gate-name table does not know throws
// "<name> not supported by the basic_gates" before anything else is checked.
#include <cstddef>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"

namespace Zorvex3 {

/// Unrolling, then translation of the program's gates into the basic gates.
QProg decompose(const QProg& prog, std::vector<std::string> basic_gates);

/// Unrolling, level-2 resynthesis of two-qubit blocks, then translation with
/// one-qubit runs merged.
QCircuit decompose(const QCircuit& circuit, std::vector<std::string> basic_gates);

/// The quantum Shannon synthesis of a 2^k x 2^k unitary on `qubits` (sorted
/// ascending, the first the least significant index bit; 0 .. k-1 when the
/// list is empty), translated into the basic gates; equal to the matrix up to
/// a global phase.
QCircuit decompose(const Eigen::MatrixXcd& matrix, std::vector<size_t> qubits,
                   const std::vector<std::string>& basic_gates);

} // namespace Zorvex3
