#pragma once
// The unrolling pass: every gate on more than two qubits (controls counted)
// becomes gates on at most two qubits, so that the later passes, whose DAG
// links only one- and two-qubit gates, can work on the result. Gates on two
// qubits or fewer, and gates without a unitary (BARRIER, Measure, ECHO,
// IDLE), stay as they are.
//
// Every replacement equals its gate's matrix(true) exactly wherever the gate
// has controls: a synthesis that is right only up to a global phase gets the
// controlled phase that restores it (see ControlledPhase.h). Without controls
// a replacement may differ from its gate by a global phase.
#include <vector>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Transpiler/Framework/DAGQCircuit.h"
#include "Transpiler/Framework/TranspilationParameter.h"
#include "Transpiler/Framework/TranspilationPass.h"

namespace Zorvex3 {

class InitPass : public TranspilationPass {
public:
    InitPass(const std::string& name, int pass_level) : TranspilationPass(name, pass_level) {}

    /// unroll_quantum_circuit(dag); the parameter is not read.
    void operate(DAGQCircuit& dag, const TranspilationParameter& param) const override;
    /// The DAG of unroll_quantum_circuit(circuit); the parameter is not read.
    DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter& param) const override;
};

/// Rewrites the DAG in place: each replaced node's gates take its place, then
/// the nodes are numbered 0 .. n-1 and every edge is rebuilt. All
/// replacements are built before the DAG is touched, so a failure (a TOFFOLI
/// given as three targets fails with "Expected a 4x4 matrix for target.")
/// leaves it as it was.
void unroll_quantum_circuit(DAGQCircuit& dag);

/// A copy of the circuit (name and register) whose operations are its
/// flattened gates, controls and dagger runs applied, each gate on more than
/// two qubits unrolled; the argument is not changed. A TOFFOLI on three
/// targets, which flips its smallest qubit, becomes the 15-gate network of H,
/// T, T^dagger and CNOT.
QCircuit unroll_quantum_circuit(const QCircuit& circuit);

/// Translates every gate of the DAG through the standard equivalence rules
/// towards CU, CZ, CP, ORACLE, CNOT, TOFFOLI, H, I, RX, RY, RZ, U1 to U4, X,
/// X1, Y, Y1, Z, Z1, S, P, T, Measure and BARRIER. A controlled gate is
/// translated without its controls, which every output gate then takes; the
/// phase the rules leave is restored on the controls. Above 2000 gates the
/// list is cut into ten chunks translated on threads of their own and joined
/// in order. The new nodes have no edges.
void pre_handle(DAGQCircuit& dag);

} // namespace Zorvex3
