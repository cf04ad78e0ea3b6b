#include "Transpiler/Layout/SabrePreLayout.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace Zorvex3 {
namespace {

/// Neighbours per logical qubit 0 .. n-1: the first two qubits of every gate
/// on two or more qubits are joined; one-qubit gates add nothing.
InteractionGraph interaction_graph(const std::vector<QGate>& gates, size_t n)
{
    InteractionGraph graph(n);
    for (const auto& gate : gates) {
        const auto qubits = gate.qubits();
        if (qubits.size() < 2)
            continue;
        const auto a = static_cast<int>(qubits[0]);
        const auto b = static_cast<int>(qubits[1]);
        graph[qubits[0]].insert(b);
        graph[qubits[1]].insert(a);
    }
    return graph;
}

/// The highest qubit plus one; 0 without qubits.
size_t qubit_span(const std::vector<size_t>& qubits)
{
    return qubits.empty() ? 0 : *std::max_element(qubits.begin(), qubits.end()) + 1;
}

/// The order in which the search should place the qubits: breadth-first
/// through each connected part of the graph, from its qubit with the most
/// neighbours and taking neighbours by falling degree, so that every qubit
/// after a part's first meets an already placed neighbour, which pins it to
/// that neighbour's neighbours; qubits without neighbours come last. Placing
/// qubits in the order of their (arbitrary) numbers instead leaves the search
/// without that pruning, and a chip of twenty qubits can then outlast its
/// time budget.
std::vector<int> placement_order(const InteractionGraph& graph)
{
    const auto degree = [&graph](int v) { return graph[static_cast<size_t>(v)].size(); };
    const auto more_neighbours_first = [&degree](int a, int b) {
        return degree(a) != degree(b) ? degree(a) > degree(b) : a < b;
    };
    std::vector<int> by_degree(graph.size());
    std::iota(by_degree.begin(), by_degree.end(), 0);
    std::sort(by_degree.begin(), by_degree.end(), more_neighbours_first);
    std::vector<char> placed(graph.size(), 0);
    std::vector<int> order;
    order.reserve(graph.size());
    for (const int root : by_degree) {
        if (placed[static_cast<size_t>(root)] || degree(root) == 0)
            continue;
        placed[static_cast<size_t>(root)] = 1;
        order.push_back(root);
        for (size_t head = order.size() - 1; head < order.size(); ++head) {
            const auto& neighbours = graph[static_cast<size_t>(order[head])];
            std::vector<int> next(neighbours.begin(), neighbours.end());
            std::sort(next.begin(), next.end(), more_neighbours_first);
            for (const int v : next) {
                if (placed[static_cast<size_t>(v)])
                    continue;
                placed[static_cast<size_t>(v)] = 1;
                order.push_back(v);
            }
        }
    }
    for (size_t v = 0; v < graph.size(); ++v)
        if (!placed[v])
            order.push_back(static_cast<int>(v));
    return order;
}

/// The neighbour lists of the component's vertices alone, the others left
/// empty: the search assigns no vertex without neighbours, so every qubit,
/// with or without a two-qubit gate, lands on the component.
DAG on_component(const DAG& chip, const std::vector<size_t>& component)
{
    DAG kept;
    kept.m_adj_mat.resize(chip.m_adj_mat.size());
    for (const size_t vertex : component)
        if (vertex < chip.m_adj_mat.size())
            kept.m_adj_mat[vertex] = chip.m_adj_mat[vertex];
    return kept;
}

/// A match of the graph in `chip` restricted to `component`, the search
/// placing qubits in placement_order. A failed search is no error: the
/// search's vertex set is bounded, and a chip beyond it only makes the search
/// come back empty.
std::optional<InitialLayout> search_in(const DAG& chip, const std::vector<size_t>& component,
                                       const InteractionGraph& graph)
{
    DAG searched = on_component(chip, component);
    const auto order = placement_order(graph);
    std::vector<int> position(graph.size());
    for (size_t i = 0; i < order.size(); ++i)
        position[static_cast<size_t>(order[i])] = static_cast<int>(i);
    InteractionGraph renumbered(graph.size());
    for (size_t v = 0; v < graph.size(); ++v)
        for (const int u : graph[v])
            renumbered[static_cast<size_t>(position[v])].insert(position[static_cast<size_t>(u)]);
    std::optional<InitialLayout> match;
    try {
        match = searched.vf2_subgraph_isomorphism(renumbered);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
    if (!match)
        return std::nullopt;
    InitialLayout layout;
    for (size_t i = 0; i < order.size(); ++i)
        layout[order[i]] = match->at(static_cast<int>(i));
    return layout;
}

/// The largest finite distance of the graph: widening beyond it adds no edge.
int largest_finite_distance(const std::vector<std::vector<int>>& distances)
{
    int largest = 0;
    for (const auto& row : distances)
        for (const int d : row)
            if (d != UNREACHABLE_DISTANCE)
                largest = std::max(largest, d);
    return largest;
}

std::pair<int, int> ordered(int a, int b)
{
    return {std::min(a, b), std::max(a, b)};
}

} // namespace

InitialLayout SabrePreLayout::run(DAGQCircuit& dag)
{
    // Every gate counts: a circuit of one-qubit gates still needs its qubits placed.
    const auto& circuit = dag.circuit();
    const auto gates = circuit.gate_operations(false);
    if (gates.empty())
        return {};
    const size_t span = qubit_span(circuit.qubits());
    // Qubits are placed on the largest component only, and widening adds
    // edges, never qubits: a circuit wider than that component has no
    // layout, and its graph need not be built.
    const auto& component = coupling_graph.m_largest_component;
    if (max_distance <= 0 || span > component.size())
        return {};
    const auto graph = interaction_graph(gates, span);
    if (auto match = search_in(coupling_graph, component, graph))
        return *match;
    const int widest = largest_finite_distance(coupling_graph.m_distances);
    for (long long k = 2; k <= max_distance; k *= 2) {
        auto widened = add_extra_edges(static_cast<int>(k));
        if (auto match = search_in(widened, component, graph))
            return minimize ? minimize_extra_edges(graph, *match) : *match;
        if (k >= widest)
            break; // every larger k widens to this same graph
    }
    return {};
}

DAG SabrePreLayout::add_extra_edges(int k) const
{
    const auto& distances = coupling_graph.m_distances;
    DAG widened;
    widened.m_adj_mat.resize(coupling_graph.m_vertices.empty() ? 0 : *coupling_graph.m_vertices.rbegin() + 1);
    for (size_t u = 0; u < distances.size(); ++u) {
        for (size_t v = u + 1; v < distances[u].size(); ++v) {
            const int d = distances[u][v];
            if (d == UNREACHABLE_DISTANCE || d > k)
                continue;
            widened.m_adj_mat[u].push_back(static_cast<int>(v));
            widened.m_adj_mat[v].push_back(static_cast<int>(u));
        }
    }
    return widened;
}

std::optional<InitialLayout> SabrePreLayout::find_layout(const InteractionGraph& graph,
                                                         const std::vector<std::pair<int, int>>& coupling_edges,
                                                         const QubitPairs& kept_edges,
                                                         const QubitPairs& extra_edges) const
{
    std::vector<std::vector<int>> edges;
    edges.reserve(coupling_edges.size() + kept_edges.size() + extra_edges.size());
    for (const auto& [a, b] : coupling_edges)
        edges.push_back({a, b});
    for (const auto& [a, b] : kept_edges)
        edges.push_back({a, b});
    for (const auto& [a, b] : extra_edges)
        edges.push_back({a, b});
    DAG searched(edges);
    if (!edges.empty())
        searched.generate_adj_mat();
    return search_in(searched, coupling_graph.m_largest_component, graph);
}

QubitPairs SabrePreLayout::get_extra_edges_used(const InteractionGraph& graph, const InitialLayout& layout) const
{
    const auto& distances = coupling_graph.m_distances;
    QubitPairs used;
    for (size_t u = 0; u < graph.size(); ++u) {
        const auto at_u = layout.find(static_cast<int>(u));
        if (at_u == layout.end())
            continue;
        for (const int v : graph[u]) {
            const auto at_v = layout.find(v);
            if (static_cast<int>(u) >= v || at_v == layout.end())
                continue;
            const int a = at_u->second;
            const int b = at_v->second;
            if (distances[static_cast<size_t>(a)][static_cast<size_t>(b)] > 1)
                used.insert(ordered(a, b));
        }
    }
    return used;
}

InitialLayout SabrePreLayout::minimize_extra_edges(const InteractionGraph& graph, const InitialLayout& layout) const
{
    std::vector<std::pair<int, int>> coupling_edges;
    for (size_t u = 0; u < coupling_graph.m_adj_mat.size(); ++u)
        for (const int v : coupling_graph.m_adj_mat[u])
            coupling_edges.emplace_back(static_cast<int>(u), v);
    // The best layout so far needs only pairs of the kept and the remaining. Each round
    // takes one pair out of remaining for good: dropped when a layout without
    // it exists, kept otherwise; so the loop ends and never needs more pairs.
    InitialLayout best = layout;
    QubitPairs remaining = get_extra_edges_used(graph, layout);
    QubitPairs kept;
    while (!remaining.empty()) {
        const auto pair = *remaining.begin();
        remaining.erase(remaining.begin());
        if (auto found = find_layout(graph, coupling_edges, kept, remaining))
            best = std::move(*found);
        else
            kept.insert(pair);
    }
    return best;
}

} // namespace Zorvex3
