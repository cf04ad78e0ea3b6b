#pragma once
// The chip coupling graph: physical qubits are vertices, couplers undirected
// edges given as {a, b} pairs. A transpiler run builds one graph, fills its
// derived tables once (distances, neighbour lists, largest component) and the
// layout and routing passes read them directly.
//
// Derived tables have one row per id from 0 to the largest id in the edge
// list; an id that occurs in no edge is an isolated vertex.
#include <bitset>
#include <chrono>
#include <climits>
#include <cstddef>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace Zorvex3 {

/// Distance between vertices of different components (and from isolated ids).
constexpr int UNREACHABLE_DISTANCE = INT_MAX;

/// The physical vertices a subgraph search can assign: ids 0 to 2047.
constexpr size_t MATCH_VERTEX_LIMIT = 2048;

/// The state of one VF2 search.
struct MatchState {
    /// For each pattern vertex the physical vertex assigned to it, -1 while unassigned.
    std::vector<int> mapping;
    /// The physical vertices already assigned.
    std::bitset<MATCH_VERTEX_LIMIT> used;
};

/// The wall-clock budget of one VF2 search, by design 2 ms: the search gives up
/// once that much time has passed, so its result depends on the machine's speed.
/// Tests widen it to make a search repeatable.
class MatchBudget {
public:
    static constexpr std::chrono::nanoseconds designed{2000000};

    /// The budget in force: the designed one until `set` is called.
    static std::chrono::nanoseconds get();
    static void set(std::chrono::nanoseconds budget);
    static void reset();
};

/// A pattern: for each pattern vertex 0 to p-1 the set of its neighbouring
/// pattern vertices; every edge is listed in both sets.
using MatchPattern = std::vector<std::set<int>>;
/// Pattern vertex to physical vertex.
using VertexMap = std::unordered_map<int, int>;

class DAG {
public:
    /// Keeps a copy of the edges and collects the vertex set; the derived
    /// tables stay empty. A negative id or an edge with fewer than two values
    /// is refused with std::invalid_argument.
    explicit DAG(const std::vector<std::vector<int>>& edges = {});

    /// Fills the neighbour lists: for each edge {a, b} in order, b joins a's
    /// list and then a joins b's (a repeated edge repeats the neighbour).
    void generate_adj_mat();
    /// Fills the all-pairs hop distances.
    void dijkstra();
    /// Fills the largest connected component of the chip's qubits (the ids in
    /// an edge), in depth-first preorder taking neighbours in list order; the
    /// lowest-id component wins a tie. Needs the neighbour lists; without them
    /// nothing changes.
    void largest_connected_component();

    /// A map from every pattern vertex to a distinct physical vertex with a
    /// neighbour (an id in no edge is no qubit of the chip) such that every
    /// pattern edge lies on a graph edge, or no value when none was found
    /// within the time budget. Needs the neighbour lists. A pattern neighbour
    /// outside the pattern is refused with std::invalid_argument.
    std::optional<VertexMap> vf2_subgraph_isomorphism(const MatchPattern& pattern);
    /// One step of the search: `depth` pattern vertices are assigned so far.
    std::optional<VertexMap> vf2_match(const MatchPattern& pattern, MatchState& state, int depth);
    /// May pattern vertex v go to physical vertex x, given the assignments so
    /// far? Never when x has no neighbour.
    bool is_feasible(int v, int x, const MatchPattern& pattern, const MatchState& state) const;

    std::vector<std::vector<int>> m_adj_mat;
    std::set<int> m_vertices;
    std::vector<std::vector<int>> m_edges;
    /// 0 on the diagonal, 1 for adjacent vertices, UNREACHABLE_DISTANCE between components.
    std::vector<std::vector<int>> m_distances;
    std::vector<size_t> m_largest_component;
    /// Start of the current VF2 search; a search writes it, so two concurrent
    /// searches need two graphs. The steady clock keeps a clock adjustment from
    /// stretching or cutting the budget.
    std::chrono::steady_clock::time_point m_search_start;

private:
    /// The number of rows of the derived tables: largest id + 1, 0 without vertices.
    size_t vertex_rows() const;
    /// The number of neighbour lists that are not empty: the qubits a search can assign.
    size_t qubit_count() const;
};

/// The vertices of one shortest path from src to dst, both included, in a
/// square matrix whose entries equal to 1 mark the edges. Among equally short
/// paths, each step back from dst goes to the lowest-numbered vertex one hop
/// closer to src. Empty when dst cannot be reached, or when src or dst is not
/// a vertex of the matrix (dst -1 included).
std::vector<int> dijkstra(const std::vector<std::vector<int>>& matrix, int src, int dst);

} // namespace Zorvex3
