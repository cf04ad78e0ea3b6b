// Read-only analyses of a circuit DAG: layers and depth, a longest chain, runs
// of gates, two-qubit blocks and the per-qubit node lists.
//
// Every walk here is iterative and bounded by the nodes and edges it visits,
// so neither a long circuit nor edges added by hand into a cycle can exhaust
// the call stack or make a walk endless.
#include "Transpiler/Framework/DAGQCircuit.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace Zorvex3 {
namespace {

std::vector<int> indices_of(const std::vector<const DAGNode*>& nodes)
{
    std::vector<int> indices;
    indices.reserve(nodes.size());
    for (const DAGNode* node : nodes)
        indices.push_back(static_cast<int>(node->index));
    return indices;
}

bool contains(const std::vector<size_t>& list, size_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

[[noreturn]] void refuse_cycle(const char* operation)
{
    throw std::runtime_error(std::string(operation) + ": the edges form a cycle");
}

/// May a two-qubit successor of a block's node join the block? Only as the
/// single successor, on the block's pair, with every input inside the block.
bool joins_block(const DAGNode& successor, size_t successor_count, const Block2q& block)
{
    if (successor_count != 1)
        return false;
    for (const auto qubit : successor.gate.qubits())
        if (!contains(block.qubits, qubit))
            return false;
    return std::all_of(successor.pre_nodes.begin(), successor.pre_nodes.end(),
                       [&block](const DAGNode* input) { return contains(block.nodes, input->index); });
}

} // namespace

// ---------------------------------------------------------------- layers

std::vector<std::vector<int>> DAGQCircuit::layers() const
{
    require_fresh_edges("layers");
    // Kahn's layering: a node joins the layer after the one holding its last
    // predecessor. Counting the predecessor entries still waiting gives the
    // same layers as peeling the front off a copy of the DAG, without the copy.
    std::vector<long> waiting(m_index_table.size(), 0);
    std::vector<const DAGNode*> front;
    for (const auto& node : m_nodes) {
        waiting[node.index] = static_cast<long>(node.pre_nodes.size());
        if (node.pre_nodes.empty())
            front.push_back(&node);
    }
    std::vector<std::vector<int>> result;
    std::vector<const DAGNode*> next;
    while (!front.empty()) {
        result.push_back(indices_of(front));
        next.clear();
        for (const DAGNode* node : front) {
            for (const DAGNode* successor : node->post_nodes)
                if (waiting[successor->index] == 1)
                    next.push_back(successor);
            for (const DAGNode* successor : node->post_nodes)
                --waiting[successor->index];
        }
        front.swap(next);
    }
    return result;
}

size_t DAGQCircuit::get_depth() const
{
    return layers().size();
}

// ---------------------------------------------------------------- longest path

std::vector<int> DAGQCircuit::longest_path() const
{
    require_fresh_edges("longest_path");
    if (m_nodes.empty())
        return {};
    // length[i]: the most nodes on a chain ending at node i, settled in a
    // topological order so that every predecessor is settled first.
    std::vector<size_t> length(m_index_table.size(), 0);
    std::vector<size_t> waiting(m_index_table.size(), 0);
    std::vector<const DAGNode*> order;
    order.reserve(m_nodes.size());
    for (const auto& node : m_nodes) {
        waiting[node.index] = node.pre_nodes.size();
        if (node.pre_nodes.empty())
            order.push_back(&node);
    }
    for (size_t head = 0; head < order.size(); ++head) {
        const DAGNode* node = order[head];
        size_t longest_input = 0;
        for (const DAGNode* predecessor : node->pre_nodes)
            longest_input = std::max(longest_input, length[predecessor->index]);
        length[node->index] = longest_input + 1;
        for (const DAGNode* successor : node->post_nodes)
            if (--waiting[successor->index] == 0)
                order.push_back(successor);
    }
    if (order.size() != m_nodes.size())
        refuse_cycle("DAGQCircuit::longest_path");

    const DAGNode* end = order.front();
    for (const DAGNode* node : order) {
        const auto l = length[node->index];
        if (l > length[end->index] || (l == length[end->index] && node->index < end->index))
            end = node;
    }
    std::vector<int> path{static_cast<int>(end->index)};
    for (const DAGNode* node = end; !node->pre_nodes.empty();) {
        const auto wanted = length[node->index] - 1;
        node = *std::find_if(node->pre_nodes.begin(), node->pre_nodes.end(),
                             [&](const DAGNode* predecessor) { return length[predecessor->index] == wanted; });
        path.push_back(static_cast<int>(node->index));
    }
    std::reverse(path.begin(), path.end());
    return path;
}

void longest_path_dfs(DAGQCircuit& dag, int node, std::vector<int>& marks, std::vector<int>& path,
                      std::vector<int>& best)
{
    if (dag.edges_stale())
        throw std::runtime_error("longest_path_dfs: edges still name removed nodes; call build() first");
    if (node < 0)
        throw std::runtime_error("longest_path_dfs: no node with index " + std::to_string(node));
    if (marks.size() < dag.next_index())
        throw std::runtime_error("longest_path_dfs: the marks need one entry per index slot");
    const DAGNode& end = dag.node(static_cast<size_t>(node));

    // The working chain grows backwards from the end node, one predecessor
    // entry at a time in list order; each stack entry remembers the next
    // predecessor to try.
    using Step = std::pair<const DAGNode*, std::list<DAGNode*>::const_iterator>;
    std::vector<Step> stack;
    std::vector<bool> on_chain(dag.next_index(), false);
    const auto enter = [&](const DAGNode* chain_node) {
        path.push_back(static_cast<int>(chain_node->index));
        on_chain[chain_node->index] = true;
        stack.emplace_back(chain_node, chain_node->pre_nodes.begin());
        if (chain_node->pre_nodes.empty()) {
            marks[chain_node->index] = 1;
            if (path.size() > best.size())
                best = path;
        }
    };
    enter(&end);
    while (!stack.empty()) {
        auto& [chain_node, next_input] = stack.back();
        if (next_input == chain_node->pre_nodes.end()) {
            on_chain[chain_node->index] = false;
            path.pop_back();
            stack.pop_back();
            continue;
        }
        const DAGNode* input = *next_input++;
        if (on_chain[input->index])
            refuse_cycle("longest_path_dfs");
        enter(input);
    }
}

// ---------------------------------------------------------------- runs

std::vector<std::vector<int>> DAGQCircuit::collect_runs(bool single_qubit) const
{
    return collect_runs_of([single_qubit](const QGate& gate) { return (gate.qubits_num() == 1) == single_qubit; });
}

std::vector<std::vector<int>> DAGQCircuit::collect_runs(std::set<GateType> kinds) const
{
    return collect_runs_of([&kinds](const QGate& gate) { return kinds.count(gate.gate_type()) != 0; });
}

std::vector<std::vector<int>> DAGQCircuit::collect_runs_of(const std::function<bool(const QGate&)>& of_kind) const
{
    require_fresh_edges("collect_runs");
    std::vector<bool> seen(m_index_table.size(), false);
    std::vector<std::vector<int>> runs;
    for (const auto& start : m_nodes) {
        if (!of_kind(start.gate))
            continue;
        std::vector<int> run;
        // Stopping at a node seen before changes nothing: from it on, the walk
        // that saw it went the same way, as each step has only one way to go.
        for (const DAGNode* node = &start; !seen[node->index];) {
            run.push_back(static_cast<int>(node->index));
            seen[node->index] = true;
            if (node->post_nodes.size() != 1)
                break;
            node = node->post_nodes.front();
            if (!of_kind(node->gate))
                break;
        }
        if (!run.empty())
            runs.push_back(std::move(run));
    }
    return runs;
}

// ---------------------------------------------------------------- two-qubit blocks

std::vector<Block2q> DAGQCircuit::collect_2q_blocks() const
{
    require_fresh_edges("collect_2q_blocks");
    std::vector<Block2q> blocks;
    std::vector<bool> seen(m_index_table.size(), false);
    // walked[i] holds the number (from 1) of the block whose forward walk went
    // through node i, so no walk passes a node twice.
    std::vector<size_t> walked(m_index_table.size(), 0);
    std::deque<const DAGNode*> queue;
    const auto claim = [&](const DAGNode* node, Block2q& block) {
        if (!seen[node->index]) {
            block.nodes.push_back(node->index);
            seen[node->index] = true;
        }
    };

    for (const auto& start : m_nodes) {
        const auto& gate = start.gate;
        if (!is_unitary_kind(gate.gate_type())) {
            seen[start.index] = true;
            continue;
        }
        if (seen[start.index] || gate.qubits_num() != 2)
            continue;
        Block2q block{gate.qubits(), {}};
        block.nodes.reserve(32);

        // Backwards: the unclaimed one-qubit gates leading into the start.
        queue.push_back(&start);
        while (!queue.empty()) {
            const DAGNode* node = queue.front();
            queue.pop_front();
            claim(node, block);
            for (const DAGNode* input : node->pre_nodes) {
                if (!is_unitary_kind(input->gate.gate_type()))
                    seen[input->index] = true;
                else if (!seen[input->index] && input->gate.qubits_num() == 1)
                    queue.push_back(input);
            }
        }
        std::reverse(block.nodes.begin(), block.nodes.end());

        // Forwards: one-qubit gates after it and two-qubit gates on the same pair.
        const size_t number = blocks.size() + 1;
        const auto walk_through = [&](const DAGNode* node) {
            if (walked[node->index] != number) {
                walked[node->index] = number;
                queue.push_back(node);
            }
        };
        walk_through(&start);
        while (!queue.empty()) {
            const DAGNode* node = queue.front();
            queue.pop_front();
            claim(node, block);
            const auto successor_count = node->post_nodes.size();
            for (const DAGNode* successor : node->post_nodes) {
                const auto qubit_count = successor->gate.qubits_num();
                if (!is_unitary_kind(successor->gate.gate_type()))
                    seen[successor->index] = true;
                else if (qubit_count == 1)
                    walk_through(successor);
                else if (qubit_count != 2)
                    throw std::runtime_error("collect_2q_blocks not support more then 2q gate.");
                else if (joins_block(*successor, successor_count, block))
                    walk_through(successor);
            }
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// ---------------------------------------------------------------- wires

std::vector<std::list<int>> DAGQCircuit::to_qubits_dag() const
{
    std::vector<std::list<int>> wires;
    for (const auto& node : m_nodes) {
        for (const auto qubit : node.gate.qubits()) {
            if (qubit >= wires.size())
                wires.resize(qubit + 1);
            wires[qubit].push_back(static_cast<int>(node.index));
        }
    }
    return wires;
}

} // namespace Zorvex3
