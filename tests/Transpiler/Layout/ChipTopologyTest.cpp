/*
 * Tests generate_topology: the edge list for each named shape, the grid size chosen for squares,
 * and that an unknown shape name is written to stderr with an empty result instead of an
 * exception.
 */
#include "Transpiler/Layout/ChipTopology.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace Zorvex3;
using Edges = std::vector<std::vector<int>>;

TEST(ChipTopology, StandardShapes)
{
    struct Case {
        int n;
        std::string type;
        Edges edges;
    };
    // One qubit or fewer gives no edges for a line or all-to-all, and zero or a negative count
    // gives none for a square.
    const std::vector<Case> cases{
        {4, "linear", {{0, 1}, {1, 2}, {2, 3}}},
        {1, "linear", {}},
        {-3, "linear", {}},
        {4, "all-to-all", {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}},
        {1, "all-to-all", {}},
        // Side floor(sqrt(3)) + 1 = 2.
        {3, "square", {{0, 1}, {0, 2}, {1, 3}, {2, 3}}},
        {0, "square", {}},
        {-1, "square", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(generate_topology(c.n, c.type), c.edges) << c.n << " " << c.type;
}

TEST(ChipTopology, SquaresAlwaysHaveMoreNodesThanQubits)
{
    struct Case {
        int n;
        size_t edges;
        size_t nodes;
    };
    // A side of s gives 2 s (s - 1) edges over s^2 nodes; 9 qubits give a 4 x 4 grid.
    const std::vector<Case> cases{{9, 24, 16}, {8, 12, 9}, {1, 4, 4}, {16, 40, 25}};
    for (const auto& c : cases) {
        const auto edges = generate_topology(c.n, "square");
        std::set<int> nodes;
        for (const auto& edge : edges)
            nodes.insert(edge.begin(), edge.end());
        EXPECT_EQ(edges.size(), c.edges) << c.n;
        EXPECT_EQ(nodes.size(), c.nodes) << c.n;
    }
    // All-to-all on 5 qubits gives every pair once: 5 * 4 / 2 = 10 edges.
    EXPECT_EQ(generate_topology(5, "all-to-all").size(), 10U);
}

TEST(ChipTopology, UnknownTypeIsReportedNotThrown)
{
    // Captures stderr for the rest of the test, so the report can be compared as text.
    tavrin_test::StderrCapture capture;
    const auto edges = generate_topology(5, "ring");
    EXPECT_EQ(capture.text(), "Unknown topology type: ring\n");
    EXPECT_TRUE(edges.empty());
}

} // namespace
