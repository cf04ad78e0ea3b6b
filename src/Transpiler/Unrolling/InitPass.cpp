// The unrolling pass and its two forms, on a circuit DAG and on a circuit.
#include "Transpiler/Unrolling/InitPass.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "GateUnrolling.h"
#include "Transpiler/Synthesis/LinearDepthDecomposition.h"

namespace Zorvex3 {
namespace {

/// BARRIER, Measure, ECHO and IDLE have no unitary to unroll and stay.
bool needs_unrolling(const QGate& gate)
{
    return gate.qubits_num() > 2 && is_unitary_kind(gate.gate_type());
}

QGate plain(GateType kind, size_t qubit)
{
    return QGateImplementation::getInstance().implement(kind, {qubit}, {}, {});
}

QGate cnot(size_t control, size_t target)
{
    return QGateImplementation::getInstance().implement(CNOT, {control, target}, {}, {});
}

/// The TOFFOLI kind flips its smallest qubit where the other two are |1>:
/// the 15-gate network with a and b the other two in the gate's order.
std::vector<QGate> toffoli_network(const QGate& gate)
{
    std::vector<size_t> qubits = gate.qubits();
    const auto smallest = std::min_element(qubits.begin(), qubits.end());
    const size_t t = *smallest;
    qubits.erase(smallest);
    const size_t a = qubits[0];
    const size_t b = qubits[1];
    const QGate t_dagger = plain(T, t).dagger();
    return {plain(H, t), cnot(b, t),  t_dagger,    cnot(a, t), plain(T, t), cnot(b, t),           t_dagger,  cnot(a, t),
            plain(T, b), plain(T, t), plain(H, t), cnot(a, b), plain(T, a), plain(T, b).dagger(), cnot(a, b)};
}

/// The circuit form's replacement: a smaller rule set than the DAG form's.
std::vector<QGate> unrolled_in_circuit(const QGate& gate)
{
    if (gate.gate_type() == ORACLE)
        return shannon_gates(gate);
    if (gate.gate_type() == TOFFOLI && gate.control_qubits().empty())
        return toffoli_network(gate);
    return LinearDepthDecomposition().decompose(gate);
}

} // namespace

void InitPass::operate(DAGQCircuit& dag, const TranspilationParameter&) const
{
    unroll_quantum_circuit(dag);
}

DAGQCircuit InitPass::operate(const QCircuit& circuit, const TranspilationParameter&) const
{
    DAGQCircuit dag;
    dag.from_circuit(unroll_quantum_circuit(circuit), false);
    return dag;
}

void unroll_quantum_circuit(DAGQCircuit& dag)
{
    std::map<size_t, std::vector<QGate>> replacements;
    std::vector<size_t> replaced;
    for (const DAGNode& node : dag.node_list()) {
        if (!needs_unrolling(node.gate))
            continue;
        replacements.emplace(node.index, unrolled_gate(node.gate));
        replaced.push_back(node.index);
    }
    dag.batch_insert(replacements);
    dag.remove_vertexs_need_build(replaced);
    dag.reallocate_index();
    dag.build();
}

QCircuit unroll_quantum_circuit(const QCircuit& circuit)
{
    QCircuit result(circuit);
    result.clear();
    result.clear_control();
    for (const QGate& gate : circuit.gate_operations(false)) {
        if (!needs_unrolling(gate)) {
            result << gate;
            continue;
        }
        for (QGate& part : unrolled_in_circuit(gate))
            result << std::move(part);
    }
    return result;
}

} // namespace Zorvex3
