#pragma once
// A subgraph search for an initial layout: the circuit's interaction graph
// (one vertex per logical qubit up to the highest one used, an edge between
// the first two qubits of every gate on two or more) is matched into the
// coupling graph's largest component, where routing places qubits too. It
// can also search graphs widened to join every pair of physical qubits within
// a distance k (k = 2, 4, 8 ... up to max_distance) and then try to give back
// the extra edges a match needed.
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Transpiler/Framework/DAGQCircuit.h"
#include "Transpiler/Layout/CouplingGraph.h"

namespace Zorvex3 {

/// Logical qubit to physical qubit; empty when no layout was found.
using InitialLayout = std::unordered_map<int, int>;
/// Neighbours per logical qubit.
using InteractionGraph = std::vector<std::set<int>>;
using QubitPairs = std::set<std::pair<int, int>>;

struct SabrePreLayout {
    /// A copy of the coupling graph with its derived tables; each search runs
    /// on a graph of its own, made from it and cut to its largest component.
    DAG coupling_graph;
    /// The largest distance for which a widened graph is tried; 0 or less
    /// tries nothing.
    int max_distance = 1;
    /// Whether a match in a widened graph goes through minimize_extra_edges.
    bool minimize = false;

    /// A layout of every logical qubit from 0 to the highest the DAG's gates
    /// use onto the largest component, or an empty one when the circuit has
    /// no gate, is wider than that component or no search found one within
    /// its time budget.
    InitialLayout run(DAGQCircuit& dag);
    /// A graph whose neighbour lists join every pair of physical qubits at
    /// coupling distance at most k; k = 1 gives the coupling edges.
    DAG add_extra_edges(int k) const;
    /// A match of the graph into the coupling edges plus the kept and the
    /// extra pairs, on the largest component, or none.
    std::optional<InitialLayout> find_layout(const InteractionGraph& graph,
                                             const std::vector<std::pair<int, int>>& coupling_edges,
                                             const QubitPairs& kept_edges, const QubitPairs& extra_edges) const;
    /// The physical pairs (smaller first) on which the layout puts an
    /// interaction edge whose ends are not coupled.
    QubitPairs get_extra_edges_used(const InteractionGraph& graph, const InitialLayout& layout) const;
    /// A layout of the same graph that needs no more extra edges than the
    /// given one: each extra edge in turn is given up when a layout without
    /// it exists.
    InitialLayout minimize_extra_edges(const InteractionGraph& graph, const InitialLayout& layout) const;
};

} // namespace Zorvex3
