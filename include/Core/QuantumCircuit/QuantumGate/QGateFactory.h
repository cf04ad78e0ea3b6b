#pragma once
// Gates made from a program-text gate name, and oracle gates from a matrix.
#include <cstddef>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

/// A gate from its program-text name (exact, case-sensitive: "H", "CNOT",
/// "CRZ", "TOFFOLI", ...). Each name reads the qubits and parameters it needs
/// from the front of the lists and ignores the rest. An unknown name, or lists
/// shorter than the name reads, throw std::runtime_error naming the gate.
QGate create_gate(const std::string& name, const std::vector<size_t>& qubits, const std::vector<double>& params);

/// How create_gate makes the gates of one name.
struct GateMaker;
/// The maker of `name`, for callers that make many gates of one name and look
/// it up once; nullptr for an unknown name. It lives as long as the process.
const GateMaker* find_gate_maker(const std::string& name);
/// create_gate for the name whose maker this is.
QGate create_gate(const GateMaker& maker, const std::vector<size_t>& qubits, const std::vector<double>& params);

/// An "ORACLE" gate on `qubits` holding `matrix`; the size is checked as by
/// the oracle constructor of QGate.
QGate QOracle(const std::vector<size_t>& qubits, const Eigen::MatrixXcd& matrix);

/// A "U4" gate on `qubit` whose matrix is the 2x2 unitary m, global phase
/// included: its parameters are u4_parameters(m).
QGate u4_gate(size_t qubit, const Eigen::Matrix2cd& m);

} // namespace Zorvex3
