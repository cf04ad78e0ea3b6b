#include "Transpiler/Layout/CouplingGraph.h"
#include "support/ScopedMatchBudget.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

using namespace Zorvex3;
using Edges = std::vector<std::vector<int>>;
using Rows = std::vector<std::vector<int>>;
constexpr int inf = UNREACHABLE_DISTANCE;

/// A graph with every derived table filled, in the order a transpiler run fills them.
DAG filled_graph(const Edges& edges)
{
    DAG graph(edges);
    graph.dijkstra();
    graph.generate_adj_mat();
    graph.largest_connected_component();
    return graph;
}

TEST(CouplingGraph, NeighbourListsDistancesAndLargestComponent)
{
    struct Case {
        Edges edges;
        std::set<int> vertices;
        Rows neighbours;
        Rows distances;
        std::vector<size_t> largest;
    };
    const std::vector<Case> cases{
        {{{0, 1}, {1, 2}}, {0, 1, 2}, {{1}, {0, 2}, {1}}, {{0, 1, 2}, {1, 0, 1}, {2, 1, 0}}, {0, 1, 2}},
        // Preorder follows the neighbour lists: 2 and its subtree come before 1.
        {{{0, 2}, {0, 1}, {2, 3}},
         {0, 1, 2, 3},
         {{2, 1}, {0}, {0, 3}, {2}},
         {{0, 1, 1, 2}, {1, 0, 2, 3}, {1, 2, 0, 1}, {2, 3, 1, 0}},
         {0, 2, 3, 1}},
        // Equal components: the one with the lowest id wins.
        {{{0, 1}, {2, 3}},
         {0, 1, 2, 3},
         {{1}, {0}, {3}, {2}},
         {{0, 1, inf, inf}, {1, 0, inf, inf}, {inf, inf, 0, 1}, {inf, inf, 1, 0}},
         {0, 1}},
        {{{0, 1}, {2, 3}, {3, 4}}, {0, 1, 2, 3, 4}, {{1}, {0}, {3}, {2, 4}, {3}}, {}, {2, 3, 4}},
        // Ids in no edge are isolated vertices with rows of their own.
        {{{3, 4}},
         {3, 4},
         {{}, {}, {}, {4}, {3}},
         {{0, inf, inf, inf, inf},
          {inf, 0, inf, inf, inf},
          {inf, inf, 0, inf, inf},
          {inf, inf, inf, 0, 1},
          {inf, inf, inf, 1, 0}},
         {3, 4}},
        // A repeated edge repeats the neighbour; a self-loop lists itself twice.
        {{{0, 1}, {0, 1}, {1, 1}}, {0, 1}, {{1, 1}, {0, 0, 1, 1}}, {{0, 1}, {1, 0}}, {0, 1}},
        // A chip of one qubit, given as a self-loop: the rows below it are no qubits.
        {{{3, 3}}, {3}, {{}, {}, {}, {3, 3}}, {}, {3}},
    };
    for (const auto& c : cases) {
        const auto graph = filled_graph(c.edges);
        EXPECT_EQ(graph.m_vertices, c.vertices);
        EXPECT_EQ(graph.m_edges, c.edges);
        EXPECT_EQ(graph.m_adj_mat, c.neighbours);
        if (!c.distances.empty()) {
            EXPECT_EQ(graph.m_distances, c.distances);
        }
        EXPECT_EQ(graph.m_largest_component, c.largest);
    }
}

TEST(CouplingGraph, DistancesOfALongChainCountHops)
{
    Edges chain;
    for (int i = 0; i < 300; ++i)
        chain.push_back({i, i + 1});
    const auto graph = filled_graph(chain);
    EXPECT_EQ(graph.m_distances[0][300], 300);
    EXPECT_EQ(graph.m_distances[120][20], 100);
    ASSERT_EQ(graph.m_largest_component.size(), 301U);
    EXPECT_EQ(graph.m_largest_component.back(), 300U);
}

TEST(CouplingGraph, EmptyGraphAndBadEdges)
{
    auto graph = filled_graph({});
    EXPECT_TRUE(graph.m_adj_mat.empty());
    EXPECT_TRUE(graph.m_distances.empty());
    EXPECT_TRUE(graph.m_largest_component.empty());

    EXPECT_THROW(DAG(Edges{{0}}), std::invalid_argument);
    EXPECT_THROW(DAG(Edges{{0, -1}}), std::invalid_argument);
}

TEST(CouplingGraph, LargestComponentNeedsNeighbourLists)
{
    DAG graph({{0, 1}});
    graph.m_largest_component = {7};
    graph.largest_connected_component();
    EXPECT_EQ(graph.m_largest_component, std::vector<size_t>{7});
}

TEST(CouplingGraph, OneShortestPath)
{
    const auto square = filled_graph({{0, 1}, {1, 3}, {0, 2}, {2, 3}, {4, 5}});
    const auto& matrix = square.m_distances;
    struct Case {
        int src;
        int dst;
        std::vector<int> path;
    };
    const std::vector<Case> cases{
        // Two paths of two hops: the step back from 3 goes to the lower vertex.
        {0, 3, {0, 1, 3}}, {3, 0, {3, 1, 0}}, {0, 0, {0}}, {2, 1, {2, 0, 1}},
        {0, 4, {}},        {0, -1, {}},       {-1, 0, {}}, {0, 6, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dijkstra(matrix, c.src, c.dst), c.path) << c.src << " -> " << c.dst;
}

TEST(CouplingGraph, SubgraphSearch)
{
    tavrin_test::ScopedMatchBudget budget;
    auto path = filled_graph({{0, 1}, {1, 2}});
    EXPECT_EQ(path.vf2_subgraph_isomorphism({{1}, {0}}), (VertexMap{{0, 0}, {1, 1}}));
    // The triangle has no embedding in a path.
    EXPECT_EQ(path.vf2_subgraph_isomorphism({{1, 2}, {0, 2}, {0, 1}}), std::nullopt);
    EXPECT_EQ(path.vf2_subgraph_isomorphism({}), VertexMap{});
    EXPECT_EQ(path.vf2_subgraph_isomorphism({{}, {}, {}, {}}), std::nullopt);
    // Isolated pattern vertices may land on adjacent vertices.
    EXPECT_EQ(path.vf2_subgraph_isomorphism({{}, {}, {}}), (VertexMap{{0, 0}, {1, 1}, {2, 2}}));
    // A star needs the centre of degree 3: vertex 1 here.
    auto star = filled_graph({{1, 0}, {1, 2}, {1, 3}});
    EXPECT_EQ(star.vf2_subgraph_isomorphism({{1, 2, 3}, {0}, {0}, {0}}), (VertexMap{{0, 1}, {1, 0}, {2, 2}, {3, 3}}));
    EXPECT_EQ(DAG({{0, 1}}).vf2_subgraph_isomorphism({{1}, {0}}), std::nullopt); // no neighbour lists
    EXPECT_THROW(path.vf2_subgraph_isomorphism({{5}}), std::invalid_argument);
}

TEST(CouplingGraph, SubgraphSearchAssignsOnlyIdsThatOccurInAnEdge)
{
    tavrin_test::ScopedMatchBudget budget;
    struct Case {
        const char* what;
        Edges edges;
        MatchPattern pattern;
        std::optional<VertexMap> expected;
    };
    const std::vector<Case> cases{
        {"isolated pattern vertices from 5", {{5, 6}, {6, 7}}, {{}, {}}, VertexMap{{0, 5}, {1, 6}}},
        {"past the gap at 2", {{0, 1}, {1, 3}}, {{}, {}, {}}, VertexMap{{0, 0}, {1, 1}, {2, 3}}},
        {"an edge and an isolated vertex", {{5, 6}, {6, 7}}, {{1}, {0}, {}}, VertexMap{{0, 5}, {1, 6}, {2, 7}}},
        {"more pattern vertices than ids in edges", {{5, 6}, {6, 7}}, {{}, {}, {}, {}}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto graph = filled_graph(c.edges);
        EXPECT_EQ(graph.vf2_subgraph_isomorphism(c.pattern), c.expected) << c.what;
    }
}

TEST(CouplingGraph, SubgraphSearchGivesUpWhenItsBudgetIsSpent)
{
    auto path = filled_graph({{0, 1}, {1, 2}});
    {
        tavrin_test::ScopedMatchBudget spent(std::chrono::nanoseconds(0));
        EXPECT_EQ(path.vf2_subgraph_isomorphism({{1}, {0}}), std::nullopt);
    }
    EXPECT_EQ(MatchBudget::get(), std::chrono::milliseconds(2));
}

TEST(CouplingGraph, SubgraphSearchCannotAssignVerticesBeyondItsBitSet)
{
    tavrin_test::ScopedMatchBudget budget;
    // Vertices 0 to 2047 are isolated, so the first feasible vertex is 2048.
    auto graph = filled_graph({{2048, 2049}});
    EXPECT_THROW(graph.vf2_subgraph_isomorphism({{1}, {0}}), std::out_of_range);
}

} // namespace
