/*
 * Bundles the topology, method names, level and basic gates that every pass reads, and builds the
 * coupling-graph tables only for a chip.
 */
#include "Transpiler/Framework/TranspilationParameter.h"

namespace Zorvex3 {

TranspilationParameter::TranspilationParameter(std::vector<std::vector<int>> topology, const std::string& init_method,
                                               const std::string& layout_method, const std::string& routing_method,
                                               const std::string& translation_method,
                                               const std::string& optimization_method,
                                               const std::string& scheduling_method, int level,
                                               const std::vector<GateType>& basic_gate_types)
    : coupling_graph(topology), init_method(init_method), layout_method(layout_method), routing_method(routing_method),
      translation_method(translation_method), optimization_method(optimization_method),
      scheduling_method(scheduling_method), optimization_level(level), basic_gate_types(basic_gate_types)
{
    // No topology means no chip, so no graph tables are built.
    if (topology.empty())
        return;
    // Distances are found from the edge list, so this may come first.
    coupling_graph.dijkstra();
    coupling_graph.generate_adj_mat();
    // Needs the adjacency lists: on an empty table it returns without finding a component.
    coupling_graph.largest_connected_component();
}

} // namespace Zorvex3
