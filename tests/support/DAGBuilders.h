#pragma once
// Circuit DAGs for transpiler tests, made from gate lists, and the parameter
// record of a run on a chip.
#include <string>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Transpiler/Framework/DAGQCircuit.h"
#include "Transpiler/Framework/TranspilationParameter.h"

namespace tavrin_test {

/// The gates in order as nodes 0 to n-1, edges not built.
inline Zorvex3::DAGQCircuit unbuilt_dag(const std::vector<Zorvex3::QGate>& gates)
{
    Zorvex3::DAGQCircuit dag;
    for (const auto& gate : gates)
        dag.append(gate);
    return dag;
}

inline Zorvex3::DAGQCircuit built_dag(const std::vector<Zorvex3::QGate>& gates)
{
    auto dag = unbuilt_dag(gates);
    dag.build();
    return dag;
}

/// A CNOT as the gate factory makes it: both qubits targets, control first.
inline Zorvex3::QGate cnot(size_t control, size_t target)
{
    return Zorvex3::QGate(Zorvex3::CNOT, {control, target}, {});
}

/// The parameter of a run on the chip: its coupling graph with distances,
/// neighbour lists and largest component, and the routing heuristic.
inline Zorvex3::TranspilationParameter parameter_for(const std::vector<std::vector<int>>& topology,
                                                     const std::string& routing_method = "default")
{
    return Zorvex3::TranspilationParameter(topology, "default", "default", routing_method, "default", "default",
                                           "default", 1, {});
}

} // namespace tavrin_test
