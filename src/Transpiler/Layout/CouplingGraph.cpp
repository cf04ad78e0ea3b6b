#include "Transpiler/Layout/CouplingGraph.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <queue>
#include <stdexcept>
#include <string>
#include <utility>

namespace Zorvex3 {
namespace {

std::atomic<std::chrono::nanoseconds::rep> match_budget_ns{MatchBudget::designed.count()};

void check_edge(const std::vector<int>& edge)
{
    if (edge.size() < 2)
        throw std::invalid_argument("DAG: an edge needs two vertices");
    if (edge[0] < 0 || edge[1] < 0)
        throw std::invalid_argument("DAG: vertex ids must not be negative");
}

/// Neighbour lists straight from the edges, for the distance search, which
/// may run before generate_adj_mat.
std::vector<std::vector<int>> neighbours_from_edges(const std::vector<std::vector<int>>& edges, size_t rows)
{
    std::vector<std::vector<int>> neighbours(rows);
    for (const auto& edge : edges) {
        neighbours[static_cast<size_t>(edge[0])].push_back(edge[1]);
        neighbours[static_cast<size_t>(edge[1])].push_back(edge[0]);
    }
    return neighbours;
}

/// Hop distances from one source. Every edge weighs 1, so a breadth-first
/// search settles vertices in the order a shortest-path search would.
std::vector<int> hop_distances(const std::vector<std::vector<int>>& neighbours, size_t source)
{
    std::vector<int> distance(neighbours.size(), UNREACHABLE_DISTANCE);
    std::vector<size_t> queue{source};
    distance[source] = 0;
    for (size_t head = 0; head < queue.size(); ++head) {
        const size_t u = queue[head];
        for (const int v : neighbours[u]) {
            if (distance[static_cast<size_t>(v)] == UNREACHABLE_DISTANCE) {
                distance[static_cast<size_t>(v)] = distance[u] + 1;
                queue.push_back(static_cast<size_t>(v));
            }
        }
    }
    return distance;
}

/// Depth-first preorder from `start`, neighbours in list order; an explicit
/// stack keeps long chains from exhausting the call stack.
std::vector<size_t> preorder_component(const std::vector<std::vector<int>>& neighbours, size_t start,
                                       std::vector<bool>& visited)
{
    std::vector<size_t> component{start};
    visited[start] = true;
    std::vector<std::pair<size_t, size_t>> stack{{start, 0}}; // (vertex, next neighbour position)
    while (!stack.empty()) {
        auto& [vertex, next] = stack.back();
        if (next == neighbours[vertex].size()) {
            stack.pop_back();
            continue;
        }
        const auto neighbour = static_cast<size_t>(neighbours[vertex][next++]);
        if (!visited[neighbour]) {
            visited[neighbour] = true;
            component.push_back(neighbour);
            stack.emplace_back(neighbour, 0);
        }
    }
    return component;
}

bool in_list(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

void check_pattern(const MatchPattern& pattern)
{
    const auto size = static_cast<int>(pattern.size());
    for (const auto& neighbours : pattern)
        for (const int u : neighbours)
            if (u < 0 || u >= size)
                throw std::invalid_argument("DAG::vf2_subgraph_isomorphism: pattern neighbour " + std::to_string(u) +
                                            " is not a pattern vertex");
}

bool is_used(const MatchState& state, size_t x)
{
    // Ids beyond the bit set count as unused; assigning one fails in set().
    return x < state.used.size() && state.used.test(x);
}

} // namespace

// ---------------------------------------------------------------- budget

std::chrono::nanoseconds MatchBudget::get()
{
    return std::chrono::nanoseconds(match_budget_ns.load());
}

void MatchBudget::set(std::chrono::nanoseconds budget)
{
    match_budget_ns.store(budget.count());
}

void MatchBudget::reset()
{
    set(designed);
}

// ---------------------------------------------------------------- tables

DAG::DAG(const std::vector<std::vector<int>>& edges) : m_edges(edges)
{
    for (const auto& edge : m_edges) {
        check_edge(edge);
        m_vertices.insert(edge[0]);
        m_vertices.insert(edge[1]);
    }
}

size_t DAG::vertex_rows() const
{
    return m_vertices.empty() ? 0 : static_cast<size_t>(*m_vertices.rbegin()) + 1;
}

size_t DAG::qubit_count() const
{
    return static_cast<size_t>(std::count_if(m_adj_mat.begin(), m_adj_mat.end(),
                                             [](const std::vector<int>& neighbours) { return !neighbours.empty(); }));
}

void DAG::generate_adj_mat()
{
    m_adj_mat = neighbours_from_edges(m_edges, vertex_rows());
}

void DAG::dijkstra()
{
    const auto neighbours = neighbours_from_edges(m_edges, vertex_rows());
    m_distances.clear();
    m_distances.reserve(neighbours.size());
    for (size_t source = 0; source < neighbours.size(); ++source)
        m_distances.push_back(hop_distances(neighbours, source));
}

void DAG::largest_connected_component()
{
    if (m_adj_mat.empty())
        return;
    std::vector<bool> visited(m_adj_mat.size(), false);
    std::vector<size_t> largest;
    for (size_t start = 0; start < m_adj_mat.size(); ++start) {
        // An id in no edge is no qubit of the chip: it is never a component,
        // not even on a chip whose every component has one qubit.
        if (visited[start] || m_adj_mat[start].empty())
            continue;
        auto component = preorder_component(m_adj_mat, start, visited);
        if (component.size() > largest.size())
            largest = std::move(component);
    }
    m_largest_component = std::move(largest);
}

// ---------------------------------------------------------------- subgraph search

std::optional<VertexMap> DAG::vf2_subgraph_isomorphism(const MatchPattern& pattern)
{
    check_pattern(pattern);
    MatchState state;
    state.mapping.assign(pattern.size(), -1);
    m_search_start = std::chrono::steady_clock::now();
    // Distinct vertices cannot outnumber the graph's; the exhaustive search
    // would find that out only after trying every assignment.
    if (pattern.size() > qubit_count())
        return std::nullopt;
    return vf2_match(pattern, state, 0);
}

std::optional<VertexMap> DAG::vf2_match(const MatchPattern& pattern, MatchState& state, int depth)
{
    if (std::chrono::steady_clock::now() - m_search_start >= MatchBudget::get())
        return std::nullopt;
    if (depth == static_cast<int>(pattern.size())) {
        VertexMap match;
        for (size_t v = 0; v < state.mapping.size(); ++v)
            match.emplace(static_cast<int>(v), state.mapping[v]);
        return match;
    }
    const auto unassigned = std::find(state.mapping.begin(), state.mapping.end(), -1);
    const auto v = static_cast<int>(unassigned - state.mapping.begin());
    if (m_adj_mat.empty())
        return std::nullopt;
    for (size_t x = 0; x < m_adj_mat.size(); ++x) {
        const auto physical = static_cast<int>(x);
        if (is_used(state, x) || !is_feasible(v, physical, pattern, state))
            continue;
        state.mapping[static_cast<size_t>(v)] = physical;
        state.used.set(x);
        if (auto match = vf2_match(pattern, state, depth + 1))
            return match;
        state.mapping[static_cast<size_t>(v)] = -1;
        state.used.reset(x);
    }
    return std::nullopt;
}

bool DAG::is_feasible(int v, int x, const MatchPattern& pattern, const MatchState& state) const
{
    const auto& physical_neighbours = m_adj_mat[static_cast<size_t>(x)];
    const auto& pattern_neighbours = pattern[static_cast<size_t>(v)];
    // An id without neighbours occurs in no edge: it is no qubit of the chip,
    // not even for a pattern vertex without neighbours.
    if (physical_neighbours.empty() || physical_neighbours.size() < pattern_neighbours.size())
        return false;
    // Only edges to vertices assigned already are tested: the search embeds
    // the pattern's edges, it does not look for an induced subgraph.
    for (const int u : pattern_neighbours) {
        const int image = state.mapping[static_cast<size_t>(u)];
        if (image != -1 && !in_list(physical_neighbours, image))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- one shortest path

std::vector<int> dijkstra(const std::vector<std::vector<int>>& matrix, int src, int dst)
{
    const auto n = static_cast<int>(matrix.size());
    if (src < 0 || src >= n || dst < 0 || dst >= n)
        return {};
    std::vector<int> dist(matrix.size(), UNREACHABLE_DISTANCE);
    std::vector<int> prev(matrix.size(), -1);
    using Entry = std::pair<int, int>; // (distance, vertex): equal distances settle in ascending vertex order
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    dist[static_cast<size_t>(src)] = 0;
    heap.emplace(0, src);
    while (!heap.empty()) {
        const auto [d, u] = heap.top();
        heap.pop();
        if (d > dist[static_cast<size_t>(u)])
            continue;
        const auto& row = matrix[static_cast<size_t>(u)];
        const auto columns = std::min(row.size(), matrix.size());
        for (size_t v = 0; v < columns; ++v) {
            if (row[v] == 1 && d + 1 < dist[v]) {
                dist[v] = d + 1;
                prev[v] = u;
                heap.emplace(dist[v], static_cast<int>(v));
            }
        }
    }
    if (dist[static_cast<size_t>(dst)] == UNREACHABLE_DISTANCE)
        return {};
    std::vector<int> path;
    for (int v = dst; v != -1; v = prev[static_cast<size_t>(v)])
        path.push_back(v);
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace Zorvex3
