#include "Transpiler/Layout/LayoutRestoration.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

namespace Zorvex3 {

namespace {

/// No logical qubit of the target layout: any qubit outside it may end here.
constexpr int free_token = -1;

using Adjacency = std::map<int, std::vector<int>>;

Adjacency adjacency_of(const std::vector<std::vector<int>>& topology)
{
    Adjacency adjacency;
    for (const auto& edge : topology) {
        if (edge.size() < 2 || edge[0] == edge[1])
            continue;
        adjacency[edge[0]].push_back(edge[1]);
        adjacency[edge[1]].push_back(edge[0]);
    }
    return adjacency;
}

/// A breadth-first spanning tree of the component of `root`: the vertices in
/// visiting order and each vertex's parent (the root its own).
struct SpanningTree {
    std::vector<int> order;
    std::map<int, int> parent;
};

SpanningTree spanning_tree(const Adjacency& adjacency, int root)
{
    SpanningTree tree;
    tree.parent[root] = root;
    std::deque<int> queue{root};
    while (!queue.empty()) {
        const int vertex = queue.front();
        queue.pop_front();
        tree.order.push_back(vertex);
        const auto neighbours = adjacency.find(vertex);
        if (neighbours == adjacency.end())
            continue;
        for (const int next : neighbours->second)
            if (tree.parent.emplace(next, vertex).second)
                queue.push_back(next);
    }
    return tree;
}

/// Moves tokens along tree paths, leaves first: a vertex whose subtree below
/// it is settled is a leaf of what remains, so moving a token there along the
/// remaining tree never disturbs a settled vertex.
class TokenRouter {
public:
    TokenRouter(SpanningTree tree, std::map<int, int> tokens) : m_tree(std::move(tree)), m_tokens(std::move(tokens))
    {
        for (const auto& [child, parent] : m_tree.parent)
            if (child != parent) {
                m_children[parent].push_back(child);
            }
        m_remaining.insert(m_tree.order.begin(), m_tree.order.end());
    }

    void settle(int vertex, int wanted, std::vector<QGate>& swaps)
    {
        if (m_tokens[vertex] != wanted) {
            const auto path = path_to_nearest(vertex, wanted);
            // path runs from the vertex holding the token to `vertex`.
            for (size_t i = 0; i + 1 < path.size(); ++i) {
                swaps.push_back(QGate(SWAP, {static_cast<size_t>(path[i]), static_cast<size_t>(path[i + 1])}, {}));
                std::swap(m_tokens[path[i]], m_tokens[path[i + 1]]);
            }
        }
        m_remaining.erase(vertex);
    }

private:
    /// The vertices from the nearest remaining holder of `wanted` to `to`,
    /// over tree edges between remaining vertices.
    std::vector<int> path_to_nearest(int to, int wanted) const
    {
        std::map<int, int> came_from{{to, to}};
        std::deque<int> queue{to};
        while (!queue.empty()) {
            const int vertex = queue.front();
            queue.pop_front();
            if (m_tokens.at(vertex) == wanted) {
                std::vector<int> path{vertex};
                for (int step = vertex; step != to; step = came_from.at(step))
                    path.push_back(came_from.at(step));
                return path;
            }
            for (const int next : tree_neighbours(vertex))
                if (m_remaining.count(next) != 0 && came_from.emplace(next, vertex).second)
                    queue.push_back(next);
        }
        throw std::logic_error("swaps_to_layout: a token has no path to its place");
    }

    std::vector<int> tree_neighbours(int vertex) const
    {
        std::vector<int> neighbours;
        const int parent = m_tree.parent.at(vertex);
        if (parent != vertex)
            neighbours.push_back(parent);
        const auto children = m_children.find(vertex);
        if (children != m_children.end())
            neighbours.insert(neighbours.end(), children->second.begin(), children->second.end());
        return neighbours;
    }

    SpanningTree m_tree;
    std::map<int, int> m_tokens;
    std::map<int, std::vector<int>> m_children;
    std::set<int> m_remaining;
};

} // namespace

std::vector<QGate> swaps_to_layout(const std::unordered_map<int, int>& current,
                                   const std::unordered_map<int, int>& target,
                                   const std::vector<std::vector<int>>& topology)
{
    if (target.empty())
        return {};
    const Adjacency adjacency = adjacency_of(topology);
    SpanningTree tree = spanning_tree(adjacency, target.begin()->second);
    const std::set<int> component(tree.order.begin(), tree.order.end());

    std::map<int, int> tokens; // physical -> logical qubit of the target, or free
    std::map<int, int> wanted; // physical -> logical qubit the target puts there, or free
    for (const int vertex : component)
        tokens[vertex] = wanted[vertex] = free_token;
    for (const auto& [logical, physical] : target) {
        const auto now = current.find(logical);
        if (now == current.end())
            throw std::runtime_error(fmt::format("swaps_to_layout: logical qubit {} has no current position", logical));
        if (component.count(physical) == 0 || component.count(now->second) == 0)
            throw std::runtime_error(fmt::format(
                "swaps_to_layout: logical qubit {} moves between unconnected parts of the topology", logical));
        tokens[now->second] = logical;
        wanted[physical] = logical;
    }

    std::vector<QGate> swaps;
    TokenRouter router(tree, std::move(tokens));
    for (auto vertex = tree.order.rbegin(); vertex != tree.order.rend(); ++vertex)
        router.settle(*vertex, wanted.at(*vertex), swaps);
    return swaps;
}

} // namespace Zorvex3
