#pragma once
// Unitaries for basis-translation tests: of a gate list through the circuit
// model's QCircuit::matrix, and of a source gate, including the unnamed
// singly-controlled kinds 40 to 54, which have no matrix of their own.
#include <cstddef>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace tavrin_test {

/// The unitary of the gates in order over the qubits 0 .. qubits-1 (qubit q
/// is bit q), whatever qubits the gates use. Gates without a unitary
/// (BARRIER, Measure, ECHO, IDLE) are left out.
inline Eigen::MatrixXcd unitary_of(const std::vector<Zorvex3::QGate>& gates, size_t qubits)
{
    Zorvex3::QCircuit circuit(qubits);
    for (const auto& gate : gates)
        if (gate.gate_type() <= Zorvex3::LAST_SINGLY_CONTROLLED_KIND)
            circuit << gate;
    return circuit.matrix();
}

/// The unitary of a program's gates over the qubits 0 .. qubits-1.
inline Eigen::MatrixXcd unitary_of(const Zorvex3::QProg& program, size_t qubits)
{
    return unitary_of(program.gate_operations(false), qubits);
}

/// The gate the circuit model can take a matrix of: a gate of kind 40 to 54
/// becomes its one-qubit kind, keeping its control.
inline Zorvex3::QGate with_named_kind(Zorvex3::QGate gate)
{
    const int kind = gate.gate_type();
    if (kind >= Zorvex3::FIRST_SINGLY_CONTROLLED_KIND && kind <= Zorvex3::LAST_SINGLY_CONTROLLED_KIND)
        gate.set_gate_type(Zorvex3::controlled_kind_base(kind));
    return gate;
}

/// The unitaries of source gates, each through with_named_kind.
inline Eigen::MatrixXcd source_unitary(const std::vector<Zorvex3::QGate>& gates, size_t qubits)
{
    std::vector<Zorvex3::QGate> named;
    for (const auto& gate : gates)
        named.push_back(with_named_kind(gate));
    return unitary_of(named, qubits);
}

} // namespace tavrin_test
