#pragma once
// The transpiler's working form of one circuit: the gates as a list of nodes in
// circuit order and, on demand, the dependency edges between them. An edge runs
// from a node to the next node that acts on one of its qubits.
//
// Edges are not kept up to date by most edits. Making nodes (from_circuit,
// from_qprog, append, insert, batch_insert) never creates edges; only
// remove_vertex removes a node and leaves the remaining edges consistent. A
// caller that edits otherwise calls build() before it reads edges again.
//
// Edge rules of build(), in node-list order:
//  - a gate of kind up to 54 on one qubit follows the last node on that qubit;
//  - a gate of kind up to 54 on two qubits follows the last node on its first
//    target and the last node on its first control (its second target when it
//    has no control), in that order; one edge only when both are one node;
//  - a gate of kind above 54 (BARRIER, Measure, ECHO, IDLE) or on three or more
//    qubits gets no edge and cuts every wire: no later node gets an edge to any
//    node before it;
//  - a gate of kind up to 54 without qubits is refused.
//
// Edges are plain node pointers. Removing nodes with remove_vertexs_need_build
// or remove_back leaves other nodes' edge lists naming the removed nodes: the
// edges are then stale, and every operation that reads edges (the edge
// queries, the analyses, remove_vertex, copying) refuses to run until build()
// has recomputed them.
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

/// Kinds up to 54 have a unitary; those above (BARRIER, Measure, ECHO, IDLE)
/// do not, and in a circuit DAG they cut every wire.
constexpr bool is_unitary_kind(GateType kind)
{
    return kind <= LAST_SINGLY_CONTROLLED_KIND;
}

/// One node of a circuit DAG, owned by the DAG's node list.
struct DAGNode {
    DAGNode(size_t node_index, QGate node_gate) : index(node_index), gate(std::move(node_gate)) {}

    /// Removes the first predecessor entry whose node has that index; the
    /// other side of the edge is left to the caller.
    void remove_pre_node(size_t node_index);
    /// Removes the first successor entry whose node has that index.
    void remove_post_node(size_t node_index);
    /// Removes every entry of this node from its predecessors' successor lists
    /// and its successors' predecessor lists; its own lists stay as they are.
    void remove_edges();

    size_t index;
    QGate gate;
    /// One entry per edge, in the order the edges were made.
    std::list<DAGNode*> pre_nodes;
    std::list<DAGNode*> post_nodes;
};

/// A block of gates around two qubits (see collect_2q_blocks).
struct Block2q {
    /// The qubits of the two-qubit gate that started the block, controls first.
    std::vector<size_t> qubits;
    /// The node indices of the block, in a topological order.
    std::vector<size_t> nodes;
};

class DAGQCircuit {
public:
    /// An empty DAG with room for 5000 index slots.
    DAGQCircuit();
    /// The same indices, gates, edges, next index, mapping and cache; the copy
    /// starts with no measurement list and a clear layout flag.
    DAGQCircuit(const DAGQCircuit& other);
    /// Takes over everything, measurement list and layout flag included.
    DAGQCircuit(DAGQCircuit&& other) noexcept;
    /// Takes over the nodes, index table, next index, cache and mapping; this
    /// DAG's measurement list and layout flag stay as they were. The source is
    /// left empty.
    DAGQCircuit& operator=(DAGQCircuit&& other) noexcept;
    DAGQCircuit& operator=(const DAGQCircuit&) = delete;
    ~DAGQCircuit() = default;

    // ---- conversion ----
    /// Replaces the content by the circuit's gates (gate_operations(flag));
    /// gates of kind above 54 are dropped. No edges.
    void from_circuit(const QCircuit& circuit, bool flag);
    /// Replaces the content by the program's gates and measurements, in order;
    /// a measurement becomes a Measure gate (target: the qubit, parameters: the
    /// classical-bit index and any read-out table; measure_gate). The first
    /// flag has no effect; with check_controls a gate with more than 5
    /// controls is refused. Kraus-operator nodes and branch or loop programs
    /// have no place in a DAG and are refused by name. On failure the DAG is
    /// left empty; measurements met before the failing element stay in the
    /// measurement list. No edges.
    void from_qprog(const QProg& program, bool flag, bool check_controls);
    /// A new program of the node gates in list order, Measure gates turned back
    /// into measurements.
    QProg to_qprog() const;
    /// The node gates in list order as a circuit, rebuilt only after a change;
    /// valid until the next change.
    QCircuit& circuit();
    /// Drops every node; the measurement list, mapping and layout flag stay.
    void clear();

    // ---- editing ----
    /// One new node at the end, without edges.
    void append(QGate gate);
    /// New nodes right after the node with that index, in the given order.
    /// The index must name a live node other than the last one.
    void insert(size_t index, const std::vector<QGate>& gates);
    /// For each key in ascending order, new nodes right after the node with
    /// that index (the last node included). A key naming no node stops the
    /// call with an error; the keys before it stay inserted.
    void batch_insert(std::map<size_t, std::vector<QGate>>& gates_after);
    /// Removes one node, joining each of its predecessors to the successor
    /// that next acts on a qubit they share, so the edges stay consistent.
    void remove_vertex(DAGNode* node);
    void remove_vertex(size_t index);
    /// Removes the nodes with these indices (repeats count once); every index
    /// is checked before anything is removed. Edges are left for build().
    void remove_vertexs_need_build(const std::vector<size_t>& indices);
    /// Removes the last node, if any. Edges are left for build().
    void remove_back();
    /// Numbers the nodes 0 to n-1 in list order and returns n.
    size_t reallocate_index();
    /// Recomputes every edge from the node order (rules above).
    void build();
    /// Room for `slots` index-table slots, for callers that refill the DAG.
    void reserve(size_t slots);

    /// One edge from a to b, without a check for an existing one. The pointer
    /// form takes nodes of this DAG.
    void add_edge(DAGNode* a, DAGNode* b);
    void add_edge(size_t a, size_t b);
    /// Removes every edge from a to b.
    void remove_edge(DAGNode* a, DAGNode* b);
    void remove_edge(size_t a, size_t b);

    // ---- queries (an index must name a live node) ----
    size_t get_num_gates() const { return m_nodes.size(); }
    /// The index the next new node gets; also the size of the index table.
    size_t next_index() const { return m_index_table.size(); }
    bool edges_stale() const { return m_edges_stale; }
    /// The live node with that index.
    const DAGNode& node(size_t index) const;
    DAGNode& node(size_t index);
    /// The nodes in circuit order.
    const std::list<DAGNode>& node_list() const { return m_nodes; }
    /// Every measurement from_qprog met, as Measure gates, in program order.
    const std::vector<QGate>& measure_gates() const { return m_measure_gates; }

    size_t in_degree(size_t index) const;
    size_t out_degree(size_t index) const;
    std::vector<size_t> in_neighbors(size_t index) const;
    std::vector<size_t> out_neighbors(size_t index) const;
    /// {predecessor, node} per predecessor entry.
    std::vector<std::vector<size_t>> in_edges(size_t index) const;
    /// {node, successor} per successor entry.
    std::vector<std::vector<size_t>> out_edges(size_t index) const;
    /// (node, successor) for every node in list order and every successor entry.
    std::vector<std::pair<int, int>> edges() const;
    std::vector<int> nodes() const;
    std::vector<QGate> gates() const;
    std::vector<QGate> gate_list() const;
    /// The gates on exactly two qubits (controls counted), and their indices.
    std::vector<QGate> two_qubit_gates() const;
    std::vector<int> two_qubit_gate_nodes() const;
    /// The gates of the nodes without predecessors.
    std::vector<QGate> get_initial_front_layer_gates() const;

    // ---- analyses (edges consistent; they change nothing) ----
    /// Topological layers: every node joins the layer after that of its last
    /// predecessor; nodes without edges stand in the first layer.
    std::vector<std::vector<int>> layers() const;
    size_t get_depth() const;
    /// One longest dependency chain, first node first: the chain ending at the
    /// lowest index among the longest, traced back through the first
    /// predecessor entry on a longest chain at each step.
    std::vector<int> longest_path() const;
    /// Chains in which each next node is the only successor of the one before:
    /// of one-qubit gates (true) or of gates not on one qubit (false).
    std::vector<std::vector<int>> collect_runs(bool single_qubit) const;
    /// The same for gates whose kind is in the set.
    std::vector<std::vector<int>> collect_runs(std::set<GateType> kinds) const;
    /// Blocks around each unclaimed two-qubit gate: the one-qubit gates before
    /// it on its qubits, then the one-qubit gates and the two-qubit gates on
    /// the same pair after it whose inputs all lie inside the block.
    std::vector<Block2q> collect_2q_blocks() const;
    /// Per qubit number, the indices of the nodes acting on it in list order.
    std::vector<std::list<int>> to_qubits_dag() const;

    /// Logical qubit to physical qubit: set by the driver from the caller's
    /// initial mapping or by the layout pass; read by routing and optimisation.
    std::unordered_map<int, int> m_qubit_mapping;
    /// Set by the layout pass when it computed a non-empty mapping.
    bool m_layout_generated = false;

private:
    using NodePosition = std::list<DAGNode>::iterator;
    /// A node's address and its place in the list; a removed node leaves a
    /// slot without address.
    struct IndexSlot {
        DAGNode* node;
        NodePosition position;
    };

    /// A new node with the next index, placed before `before`.
    DAGNode& make_node(NodePosition before, QGate gate);
    /// One program element other than a plain program, as nodes at the end.
    void append_element(const ProgElement& element, bool check_controls);
    void insert_after(NodePosition position, const std::vector<QGate>& gates);
    /// Unlinks and destroys a node; its edges become stale when it had any.
    void erase_node(DAGNode& node);
    const IndexSlot* live_slot(size_t index) const;
    /// The live node with that index, or an error naming the operation.
    DAGNode& live_node(size_t index, const char* operation) const;
    /// Refuses a pointer that is not a live node of this DAG.
    void require_own_node(const DAGNode* node, const char* operation) const;
    /// Refuses to read edges that may name removed nodes.
    void require_fresh_edges(const char* operation) const;
    void mark_changed() { m_circuit_stale = true; }
    std::vector<std::vector<int>> collect_runs_of(const std::function<bool(const QGate&)>& of_kind) const;

    std::vector<QGate> m_measure_gates;
    std::list<DAGNode> m_nodes;
    /// Slot i holds the node with index i; its size is the next index.
    std::vector<IndexSlot> m_index_table;
    QCircuit m_circuit;
    bool m_circuit_stale = true;
    bool m_edges_stale = false;
};

/// The step of longest_path for one end node, by enumeration: explores the
/// chains ending at `node` backwards depth-first in predecessor order and
/// replaces `best` by each chain strictly longer than it, stored end node
/// first. `path` comes back as it came in; `marks` (one entry per index slot)
/// gets 1 at every chain start reached. Cost grows with the number of chains.
void longest_path_dfs(DAGQCircuit& dag, int node, std::vector<int>& marks, std::vector<int>& path,
                      std::vector<int>& best);

} // namespace Zorvex3
