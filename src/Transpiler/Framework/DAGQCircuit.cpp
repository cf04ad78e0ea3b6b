// The circuit DAG's nodes, index table and edges: construction, copies, edits,
// build() and the queries. Conversions and analyses have their own units.
#include "Transpiler/Framework/DAGQCircuit.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

namespace Zorvex3 {
namespace {

constexpr size_t initial_index_slots = 5000;
constexpr size_t initial_wire_slots = 100;

// Appends each direction so the edge lists stay symmetric. There is no duplicate check: linking
// the same pair twice lists each node twice, which is why remove_vertex asks lists_node first.
void link(DAGNode& from, DAGNode& to)
{
    from.post_nodes.push_back(&to);
    to.pre_nodes.push_back(&from);
}

bool lists_node(const std::list<DAGNode*>& entries, const DAGNode* node)
{
    return std::find(entries.begin(), entries.end(), node) != entries.end();
}

// Removes just the first entry with that index, so a pair linked twice keeps one entry. An index
// that is not listed leaves the list unchanged.
void erase_first_with_index(std::list<DAGNode*>& entries, size_t index)
{
    const auto found =
        std::find_if(entries.begin(), entries.end(), [index](const DAGNode* node) { return node->index == index; });
    if (found != entries.end())
        entries.erase(found);
}

/// Claims every qubit of `successor` that `predecessor` also acts on; true
/// when one of them was not claimed yet. Used to bridge each shared qubit once.
bool check_gate_connected(const QGate& predecessor, const QGate& successor, std::set<size_t>& claimed)
{
    const auto predecessor_qubits = predecessor.qubits();
    bool fresh = false;
    for (const auto qubit : successor.qubits()) {
        if (std::find(predecessor_qubits.begin(), predecessor_qubits.end(), qubit) != predecessor_qubits.end())
            fresh = claimed.insert(qubit).second || fresh;
    }
    // Example: predecessor on {0, 1}, successor on {1, 2}, claimed empty: qubit 1 is shared and
    // newly inserted, so the result is true. A later call for a successor on {1, 3} with the same
    // set finds 1 already claimed and returns false.
    return fresh;
}

std::vector<DAGNode*> sorted_by_index(const std::list<DAGNode*>& entries, bool highest_first)
{
    std::vector<DAGNode*> sorted(entries.begin(), entries.end());
    // A stable sort keeps list order among equal indices; highest_first gives descending order,
    // otherwise ascending.
    std::stable_sort(sorted.begin(), sorted.end(), [highest_first](const DAGNode* a, const DAGNode* b) {
        return highest_first ? a->index > b->index : a->index < b->index;
    });
    return sorted;
}

/// The last node seen on every qubit while edges are built. A gate that cuts
/// every wire starts a new epoch instead of clearing the table, so a program
/// full of measurements or barriers stays linear in its length.
class WireTails {
public:
    // Fresh slots carry epoch 0 while m_epoch starts at 1, so every slot reads as empty until
    // set_last writes it.
    WireTails() : m_tails(initial_wire_slots) {}

    DAGNode* last_on(size_t qubit)
    {
        const auto& tail = tail_of(qubit);
        // A tail written in an earlier epoch counts as empty. Example: qubit 3 set in epoch 1,
        // then cut_every_wire moves to epoch 2, and last_on(3) returns nullptr without the slot
        // being touched.
        return tail.epoch == m_epoch ? tail.node : nullptr;
    }
    void set_last(size_t qubit, DAGNode* node) { tail_of(qubit) = {node, m_epoch}; }
    void cut_every_wire() { ++m_epoch; }

private:
    struct Tail {
        DAGNode* node = nullptr;
        size_t epoch = 0;
    };
    Tail& tail_of(size_t qubit)
    {
        // Grows on demand for any qubit number; the new slots have epoch 0, which never matches
        // the current epoch.
        if (qubit >= m_tails.size())
            m_tails.resize(qubit + 1);
        return m_tails[qubit];
    }

    std::vector<Tail> m_tails;
    size_t m_epoch = 1;
};

/// The two wires a two-qubit gate joins: its first target, then its first
/// control (its second target when it has no control).
std::pair<size_t, size_t> pair_wires(const QGate& gate)
{
    const auto targets = gate.target_qubits();
    const auto controls = gate.control_qubits();
    if (targets.empty()) // two controls and no target: nothing better to follow
        return {controls[1], controls[0]};
    // Example: targets {2} and controls {5} give {2, 5}; targets {1, 4} with no controls give {1,
    // 4}. It reads a second list entry, and build() calls it only for gates with exactly two
    // qubits.
    return {targets[0], controls.empty() ? targets[1] : controls[0]};
}

} // namespace

// ---------------------------------------------------------------- nodes

void DAGNode::remove_pre_node(size_t node_index)
{
    erase_first_with_index(pre_nodes, node_index);
}

void DAGNode::remove_post_node(size_t node_index)
{
    erase_first_with_index(post_nodes, node_index);
}

// Takes this node out of every neighbour's list (list::remove drops all equal entries) but leaves
// this node's own lists as they were.
void DAGNode::remove_edges()
{
    for (DAGNode* predecessor : pre_nodes)
        predecessor->post_nodes.remove(this);
    for (DAGNode* successor : post_nodes)
        successor->pre_nodes.remove(this);
}

// ---------------------------------------------------------------- construction

DAGQCircuit::DAGQCircuit()
{
    m_index_table.reserve(initial_index_slots);
}

DAGQCircuit::DAGQCircuit(const DAGQCircuit& other)
    : m_qubit_mapping(other.m_qubit_mapping), m_circuit_stale(other.m_circuit_stale)
{
    // Stale edges would send copy_of to the null slot of a removed node, so the copy is refused
    // until build() runs.
    other.require_fresh_edges("copy");
    // The table matches the source's size, with null holes where the source removed nodes, so
    // every copied node keeps its index.
    m_index_table.assign(other.m_index_table.size(), IndexSlot{nullptr, {}});
    for (const auto& source : other.m_nodes) {
        // Nodes are appended in the source's list order; the second loop relies on this to walk
        // both lists in step.
        const auto position = m_nodes.emplace(m_nodes.end(), source.index, source.gate);
        m_index_table[source.index] = {&*position, position};
    }
    // Edges name nodes by address: each entry moves to the copy's node with the same index.
    const auto copy_of = [this](const DAGNode* source) { return m_index_table[source->index].node; };
    auto copied = m_nodes.begin();
    for (const auto& source : other.m_nodes) {
        std::transform(source.pre_nodes.begin(), source.pre_nodes.end(), std::back_inserter(copied->pre_nodes),
                       copy_of);
        std::transform(source.post_nodes.begin(), source.post_nodes.end(), std::back_inserter(copied->post_nodes),
                       copy_of);
        ++copied;
    }
    // The cached circuit is copied only while it is current; otherwise the copy keeps its default.
    if (!m_circuit_stale)
        m_circuit = other.m_circuit;
}

DAGQCircuit::DAGQCircuit(DAGQCircuit&& other) noexcept
    : m_qubit_mapping(std::move(other.m_qubit_mapping)), m_layout_generated(other.m_layout_generated),
      m_measure_gates(std::move(other.m_measure_gates)), m_nodes(std::move(other.m_nodes)),
      m_index_table(std::move(other.m_index_table)), m_circuit(std::move(other.m_circuit)),
      m_circuit_stale(other.m_circuit_stale), m_edges_stale(other.m_edges_stale)
{
    // Leaves the source an empty DAG with no mapping rather than with moved-from members.
    other.clear();
    other.m_qubit_mapping.clear();
}

DAGQCircuit& DAGQCircuit::operator=(DAGQCircuit&& other) noexcept
{
    if (this == &other)
        return *this;
    // Swapping lists keeps every node address and list position valid, so the
    // index table and the edges move along unchanged.
    m_nodes.clear();
    // This list was emptied just before, so the swap hands other an empty list.
    m_nodes.swap(other.m_nodes);
    m_index_table = std::move(other.m_index_table);
    m_circuit = std::move(other.m_circuit);
    m_circuit_stale = other.m_circuit_stale;
    m_edges_stale = other.m_edges_stale;
    m_qubit_mapping = std::move(other.m_qubit_mapping);
    other.clear();
    other.m_qubit_mapping.clear();
    return *this;
}

// With no nodes left, no edge can name a removed node, so the stale flag is reset.
void DAGQCircuit::clear()
{
    m_nodes.clear();
    m_index_table.clear();
    m_edges_stale = false;
    mark_changed();
}

void DAGQCircuit::reserve(size_t slots)
{
    m_index_table.reserve(slots);
}

// ---------------------------------------------------------------- slots

DAGNode& DAGQCircuit::make_node(NodePosition before, QGate gate)
{
    // The index is the table size, so indices follow creation order, not list order. Example: with
    // 5 slots, a node placed at the front still gets index 5.
    const auto position = m_nodes.emplace(before, m_index_table.size(), std::move(gate));
    m_index_table.push_back({&*position, position});
    return *position;
}

const DAGQCircuit::IndexSlot* DAGQCircuit::live_slot(size_t index) const
{
    // Null for an index past the table or for a slot whose node was removed.
    if (index >= m_index_table.size() || m_index_table[index].node == nullptr)
        return nullptr;
    return &m_index_table[index];
}

DAGNode& DAGQCircuit::live_node(size_t index, const char* operation) const
{
    const auto* slot = live_slot(index);
    if (slot == nullptr)
        throw std::runtime_error(fmt::format("DAGQCircuit::{}: no node with index {}", operation, index));
    return *slot->node;
}

const DAGNode& DAGQCircuit::node(size_t index) const
{
    return live_node(index, "node");
}

DAGNode& DAGQCircuit::node(size_t index)
{
    return live_node(index, "node");
}

// The address must match the slot's node, so a node of another DAG with the same index is
// rejected.
void DAGQCircuit::require_own_node(const DAGNode* node, const char* operation) const
{
    // A live node of this DAG is the one its index slot points to.
    if (node == nullptr || live_slot(node->index) == nullptr || m_index_table[node->index].node != node)
        throw std::runtime_error(fmt::format("DAGQCircuit::{}: the node is not in this DAG", operation));
}

void DAGQCircuit::require_fresh_edges(const char* operation) const
{
    if (m_edges_stale)
        throw std::runtime_error(
            fmt::format("DAGQCircuit::{}: edges still name removed nodes; call build() first", operation));
}

// The slot stays, with a null node, so its index is not reused until reallocate_index. The stored
// list position makes the erase constant-time. Callers mark the change.
void DAGQCircuit::erase_node(DAGNode& node)
{
    // Other nodes may list this one only if it has edges itself (edges are
    // kept symmetric), so removing an unconnected node keeps the edges fresh.
    if (!node.pre_nodes.empty() || !node.post_nodes.empty())
        m_edges_stale = true;
    auto& slot = m_index_table[node.index];
    slot.node = nullptr;
    m_nodes.erase(slot.position);
}

// ---------------------------------------------------------------- insertion

void DAGQCircuit::append(QGate gate)
{
    // The new node has no edges until build() runs.
    make_node(m_nodes.end(), std::move(gate));
    mark_changed();
}

void DAGQCircuit::insert_after(NodePosition position, const std::vector<QGate>& gates)
{
    // before stays fixed, so the gates keep their order: inserting [A, B] after X gives X, A, B,
    // with consecutive new indices.
    const auto before = std::next(position);
    for (const auto& gate : gates)
        make_node(before, gate);
}

void DAGQCircuit::insert(size_t index, const std::vector<QGate>& gates)
{
    const auto* slot = live_slot(index);
    // The node last in the list is rejected, so a gate after it goes through append().
    if (slot == nullptr || std::next(slot->position) == m_nodes.end())
        throw std::runtime_error("DAGQCircuit::insert: index out of range");
    insert_after(slot->position, gates);
    if (!gates.empty())
        mark_changed();
}

// Example: with 10 slots, {3: [A, B], 11: [C]} gives A index 10 and B index 11. Key 11 comes later
// in ascending order, so C lands after B.
void DAGQCircuit::batch_insert(std::map<size_t, std::vector<QGate>>& gates_after)
{
    // Keys go in ascending order, so new indices follow the keys; a key may
    // name a node inserted for an earlier key.
    for (const auto& [index, gates] : gates_after) {
        const auto* slot = live_slot(index);
        if (slot == nullptr)
            throw std::runtime_error("DAGQCircuit::insert: index out of range");
        insert_after(slot->position, gates);
        if (!gates.empty())
            mark_changed();
    }
    mark_changed();
}

// ---------------------------------------------------------------- removal

void DAGQCircuit::remove_vertex(DAGNode* node)
{
    require_fresh_edges("remove_vertex");
    require_own_node(node, "remove_vertex");
    // Each qubit shared by a predecessor and a successor is bridged once, by
    // the latest predecessor and the earliest successor acting on it.
    std::set<size_t> claimed;
    // Both lists are ordered so the latest predecessor and the earliest successor claim each qubit
    // first. Example: predecessors 2 and 5 and successors 8 and 9, all on qubit 0: pair 5→8 is
    // tried first, claims qubit 0 and is linked; every other pair is then refused.
    const auto successors = sorted_by_index(node->post_nodes, false);
    for (DAGNode* predecessor : sorted_by_index(node->pre_nodes, true)) {
        for (DAGNode* successor : successors) {
            // Skips a pair that is already linked, so bridging never duplicates an edge.
            if (check_gate_connected(predecessor->gate, successor->gate, claimed) &&
                !lists_node(predecessor->post_nodes, successor))
                link(*predecessor, *successor);
        }
    }
    node->remove_edges();
    // Emptying the node's own lists lets erase_node see an unconnected node and keep the edges
    // fresh.
    node->pre_nodes.clear();
    node->post_nodes.clear();
    erase_node(*node);
    mark_changed();
}

void DAGQCircuit::remove_vertex(size_t index)
{
    require_fresh_edges("remove_vertex");
    remove_vertex(&live_node(index, "remove_vertex"));
}

void DAGQCircuit::remove_vertexs_need_build(const std::vector<size_t>& indices)
{
    // Every index is checked before anything is removed, so a bad index throws with the DAG
    // unchanged.
    for (const auto index : indices)
        if (live_slot(index) == nullptr)
            throw std::runtime_error("DAGQCircuit::remove_vertexs_need_build: vertex not found.");
    // The set drops duplicate indices; a second erase would reach a null slot. Edges are left
    // naming removed nodes, so build() must follow.
    for (const auto index : std::set<size_t>(indices.begin(), indices.end()))
        erase_node(*m_index_table[index].node);
    mark_changed();
}

void DAGQCircuit::remove_back()
{
    if (m_nodes.empty())
        return;
    // Removes the last node in list order, which after inserts need not hold the highest index.
    erase_node(m_nodes.back());
    mark_changed();
}

// Renumbers nodes 0 to n-1 in list order and drops the holes. Example: indices 0, 3, 5 become 0,
// 1, 2. Edges are pointers, so they survive unchanged.
size_t DAGQCircuit::reallocate_index()
{
    m_index_table.clear();
    m_index_table.reserve(m_nodes.size());
    for (auto position = m_nodes.begin(); position != m_nodes.end(); ++position) {
        position->index = m_index_table.size();
        m_index_table.push_back({&*position, position});
    }
    return m_nodes.size();
}

// ---------------------------------------------------------------- edges

void DAGQCircuit::build()
{
    for (auto& node : m_nodes) {
        node.pre_nodes.clear();
        node.post_nodes.clear();
    }
    // Every list was just cleared, so no edge can name a removed node.
    m_edges_stale = false;
    WireTails tails;
    for (auto& node : m_nodes) {
        const auto& gate = node.gate;
        const auto qubit_count = gate.qubits_num();
        // Such a gate gets no edges, and no later gate links across it. Example: H on 0, a
        // measurement, then X on 0: X has no predecessor.
        if (!is_unitary_kind(gate.gate_type()) || qubit_count > 2) {
            tails.cut_every_wire();
            continue;
        }
        // Reached only for unitary kinds, so a unitary gate with no qubits is an error.
        if (qubit_count == 0)
            throw std::runtime_error("DAGQCircuit::build:  Only supports single and double gate");
        if (qubit_count == 1) {
            const auto qubit = gate.qubits()[0];
            if (DAGNode* last = tails.last_on(qubit))
                link(*last, node);
            tails.set_last(qubit, &node);
            continue;
        }
        const auto [first, second] = pair_wires(gate);
        DAGNode* last_first = tails.last_on(first);
        DAGNode* last_second = tails.last_on(second);
        if (last_first != nullptr)
            link(*last_first, node);
        // When the same node is last on both wires, as with two gates in a row on one pair, the
        // single edge is not added twice.
        if (last_second != nullptr && last_second != last_first)
            link(*last_second, node);
        tails.set_last(first, &node);
        tails.set_last(second, &node);
    }
}

// Both nodes must belong to this DAG; an edge that is already there is listed a second time.
void DAGQCircuit::add_edge(DAGNode* a, DAGNode* b)
{
    require_own_node(a, "add_edge");
    require_own_node(b, "add_edge");
    link(*a, *b);
}

void DAGQCircuit::add_edge(size_t a, size_t b)
{
    link(live_node(a, "add_edge"), live_node(b, "add_edge"));
}

void DAGQCircuit::remove_edge(DAGNode* a, DAGNode* b)
{
    require_own_node(a, "remove_edge");
    require_own_node(b, "remove_edge");
    // list::remove drops every entry, so a pair linked twice loses both entries.
    a->post_nodes.remove(b);
    b->pre_nodes.remove(a);
}

void DAGQCircuit::remove_edge(size_t a, size_t b)
{
    remove_edge(&live_node(a, "remove_edge"), &live_node(b, "remove_edge"));
}

// ---------------------------------------------------------------- queries

size_t DAGQCircuit::in_degree(size_t index) const
{
    require_fresh_edges("in_degree");
    // Counts list entries, so an edge added twice by add_edge counts twice.
    return live_node(index, "in_degree").pre_nodes.size();
}

size_t DAGQCircuit::out_degree(size_t index) const
{
    require_fresh_edges("out_degree");
    return live_node(index, "out_degree").post_nodes.size();
}

std::vector<size_t> DAGQCircuit::in_neighbors(size_t index) const
{
    require_fresh_edges("in_neighbors");
    std::vector<size_t> neighbours;
    for (const DAGNode* predecessor : live_node(index, "in_neighbors").pre_nodes)
        neighbours.push_back(predecessor->index);
    return neighbours;
}

std::vector<size_t> DAGQCircuit::out_neighbors(size_t index) const
{
    require_fresh_edges("out_neighbors");
    std::vector<size_t> neighbours;
    neighbours.reserve(64);
    for (const DAGNode* successor : live_node(index, "out_neighbors").post_nodes)
        neighbours.push_back(successor->index);
    return neighbours;
}

// Each edge is returned as the two-element vector {from, to}.
std::vector<std::vector<size_t>> DAGQCircuit::in_edges(size_t index) const
{
    require_fresh_edges("in_edges");
    std::vector<std::vector<size_t>> result;
    for (const DAGNode* predecessor : live_node(index, "in_edges").pre_nodes)
        result.push_back({predecessor->index, index});
    return result;
}

std::vector<std::vector<size_t>> DAGQCircuit::out_edges(size_t index) const
{
    require_fresh_edges("out_edges");
    std::vector<std::vector<size_t>> result;
    for (const DAGNode* successor : live_node(index, "out_edges").post_nodes)
        result.push_back({index, successor->index});
    return result;
}

std::vector<std::pair<int, int>> DAGQCircuit::edges() const
{
    require_fresh_edges("edges");
    std::vector<std::pair<int, int>> result;
    // Edges come in list order of their source node, with indices narrowed to int.
    for (const auto& node : m_nodes)
        for (const DAGNode* successor : node.post_nodes)
            result.emplace_back(static_cast<int>(node.index), static_cast<int>(successor->index));
    return result;
}

std::vector<int> DAGQCircuit::nodes() const
{
    std::vector<int> indices;
    indices.reserve(m_nodes.size());
    // Indices come in list order, which after inserts is not ascending.
    for (const auto& node : m_nodes)
        indices.push_back(static_cast<int>(node.index));
    return indices;
}

std::vector<QGate> DAGQCircuit::gates() const
{
    return gate_list();
}

std::vector<QGate> DAGQCircuit::gate_list() const
{
    std::vector<QGate> result;
    result.reserve(m_nodes.size());
    for (const auto& node : m_nodes)
        result.push_back(node.gate);
    return result;
}

std::vector<QGate> DAGQCircuit::two_qubit_gates() const
{
    std::vector<QGate> result;
    for (const auto& node : m_nodes)
        if (node.gate.qubits_num() == 2)
            result.push_back(node.gate);
    return result;
}

std::vector<int> DAGQCircuit::two_qubit_gate_nodes() const
{
    std::vector<int> result;
    for (const auto& node : m_nodes)
        if (node.gate.qubits_num() == 2)
            result.push_back(static_cast<int>(node.index));
    return result;
}

std::vector<QGate> DAGQCircuit::get_initial_front_layer_gates() const
{
    require_fresh_edges("get_initial_front_layer_gates");
    std::vector<QGate> result;
    for (const auto& node : m_nodes)
        if (node.pre_nodes.empty())
            result.push_back(node.gate);
    return result;
}

} // namespace Zorvex3
