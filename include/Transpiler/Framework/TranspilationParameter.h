#pragma once
// What every pass of one transpiler run receives. The coupling graph's
// distances, neighbour lists and largest component are computed here, once per
// run, and shared by the layout and routing passes.
#include <string>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/GateType.h"
#include "Transpiler/Layout/CouplingGraph.h"

namespace Zorvex3 {

struct TranspilationParameter {
    /// Builds the coupling graph of the topology and, when the topology is not
    /// empty, its distances, neighbour lists and largest component.
    TranspilationParameter(std::vector<std::vector<int>> topology, const std::string& init_method,
                           const std::string& layout_method, const std::string& routing_method,
                           const std::string& translation_method, const std::string& optimization_method,
                           const std::string& scheduling_method, int level,
                           const std::vector<GateType>& basic_gate_types);

    /// True when the run was given no chip topology: layout and routing then
    /// leave the DAG as it is. Decided per run, so concurrent runs that share
    /// pass objects never see each other's chip.
    bool topology_empty() const { return coupling_graph.m_edges.empty(); }

    /// Read by the layout and routing passes.
    DAG coupling_graph;
    std::string init_method;
    std::string layout_method;
    /// Names the routing heuristic: "default", "lookahead" or "decay".
    std::string routing_method;
    std::string translation_method;
    std::string optimization_method;
    std::string scheduling_method;
    /// Read by the optimisation pass.
    int optimization_level;
    /// Read by the basis translation pass.
    std::vector<GateType> basic_gate_types;
};

} // namespace Zorvex3
