#pragma once
// SABRE routing: rewrites a circuit DAG of one- and two-qubit gates so that
// every two-qubit gate acts on two physical qubits joined by a coupling edge,
// inserting SWAP gates chosen by a heuristic search. The parameter's
// routing_method names the heuristic: "lookahead", "decay" or anything else
// ("default"), which scores the front layer alone.
//
// Three ways of working, chosen from the DAG's state:
//  - the layout pass placed every interacting pair on a coupling edge (layout
//    flag set, mapping present): every gate is relabelled through the
//    mapping and nothing is inserted;
//  - the DAG carries a starting mapping: one routing run from it, on the
//    calling thread;
//  - no mapping: two trials race on two threads, each refining its starting
//    layout by a forward and a backward run over the circuit before routing;
//    the first to finish wins and stops the other.
// On return the DAG holds the routed gates on physical qubits, without edges,
// and its mapping gives every logical qubit's position at the end of the
// routed circuit. Barriers are dropped by a search run.
//
// Qubit numbers are size_t in gates and int inside the search.
#include <atomic>
#include <cstddef>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Transpiler/Framework/TranspilationPass.h"
#include "Transpiler/Routing/SabreGateQueues.h"
#include "Transpiler/Routing/SabreScoring.h"

namespace Zorvex3 {

/// Logical qubit to physical qubit.
using QubitLayout = std::unordered_map<int, int>;

class RoutingPass : public TranspilationPass {
public:
    using TranspilationPass::TranspilationPass;

    /// Routes the DAG in place; an empty topology leaves it as it is. Every
    /// error is thrown before the DAG changes.
    void operate(DAGQCircuit& dag, const TranspilationParameter& param) const override;
    /// Deprecated: always throws.
    DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter& param) const override;

    /// One search run over a gate list (forward or reversed) with its per-gate
    /// qubit lists, from the layout in `mapping` (an empty one is drawn at
    /// random on the largest component). A layout run (`layout_run`) emits
    /// nothing; a routing run returns the routed gates. On return `mapping`
    /// gives every logical qubit's final position. A starting layout that
    /// leaves a used qubit out, puts two qubits on one position, leaves the
    /// topology or separates two qubits that share a gate is refused.
    /// `queues` and `single_gates` are consumed. A raised `stop` ends the run
    /// at its next step with nothing more emitted.
    DAGQCircuit sabre_mapping(const std::vector<QGate>& gates, const std::vector<std::vector<size_t>>& gate_qubits,
                              const std::vector<size_t>& used_qubits, const std::vector<size_t>& spare_numbers,
                              GateQueues queues, std::set<size_t> single_gates, const DAG& coupling_graph,
                              QubitLayout& mapping, std::atomic<bool>& stop, const std::string& heuristic,
                              bool layout_run) const;

    // ---- gate queues and scoring ----
    /// The per-qubit queues from entries (first qubit, second qubit, gate
    /// index) in gate order; one queue more than the largest qubit listed.
    GateQueues get_q2_gates_layers_list(const std::vector<std::vector<size_t>>& two_qubit_gates) const;
    /// Appends, for each position whose entry in `partners` is not -1, one
    /// candidate per neighbour of that partner: (partner, neighbour).
    void get_gate_swap_candidate_list(const std::vector<int>& partners, const std::vector<std::vector<int>>& adjacency,
                                      std::vector<ScoredSWAP>& out) const;
    /// Walks the queues of the front qubits (those whose position has a
    /// partner) sweep by sweep, one upcoming gate per qubit and sweep, noting
    /// each gate's partner positions in `extended`, until a sweep ends with
    /// more than 19 entries or adds none. Returns (half the distance sum,
    /// rounded down; the entry count). A gate between two front qubits is met
    /// from both sides and counts twice.
    std::pair<int, int> get_extended_set(const GateQueues& queues, const std::vector<int>& v2p,
                                         const std::vector<int>& partners, const DistanceMatrix& distances,
                                         std::vector<std::vector<int>>& extended,
                                         const std::vector<size_t>& indices) const;
    /// The change of the front distance by swapping a and b, weighted by the
    /// larger decay of the two.
    double basic_cost_function(int a, int b, const DistanceMatrix& distances, const std::vector<int>& partners,
                               const std::vector<double>& decay) const;
    /// The front distance after the swap per front gate, plus 0.1 times the
    /// extended set's distance after the swap per entry (sums undivided when
    /// a count is 0).
    double lookahead_cost_function(int a, int b, int front_size, int extended_count, int front_distance,
                                   int extended_distance, const DistanceMatrix& distances,
                                   const std::vector<int>& partners,
                                   const std::vector<std::vector<int>>& extended) const;
    /// The lookahead cost weighted by the larger decay of a and b.
    double decay_cost_function(int a, int b, int front_size, int extended_count, int front_distance,
                               int extended_distance, const DistanceMatrix& distances, const std::vector<int>& partners,
                               const std::vector<std::vector<int>>& extended, const std::vector<double>& decay) const;
    /// Every decay back to 1.0.
    void reset_qubit_decay(std::vector<double>& decay) const;
};

} // namespace Zorvex3
