/*
 * Tests how SabrePreLayout searches for an initial layout on a coupling graph that may be widened
 * by extra edges between qubits within a given distance. Each case either runs the whole search
 * through run on a star or grid circuit, or calls find_layout, add_extra_edges,
 * get_extra_edges_used and minimize_extra_edges directly with hand-made interaction graphs.
 * Interaction graphs are written as adjacency lists indexed by logical qubit, and a layout maps
 * logical to physical qubits. The searching tests hold a tavrin_test::ScopedMatchBudget for their
 * whole body.
 */
#include "Transpiler/Layout/SabrePreLayout.h"
#include "Transpiler/Layout/ChipTopology.h"
#include "support/DAGBuilders.h"
#include "support/ScopedMatchBudget.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace Zorvex3;
using tavrin_test::cnot;
using tavrin_test::unbuilt_dag;
using Topology = std::vector<std::vector<int>>;

// The coupling graph comes from tavrin_test::parameter_for, and max_distance and minimize go to
// the constructor in that order; minimize defaults to false, so only the minimisation test turns
// it on.
SabrePreLayout search_on(const Topology& topology, int max_distance, bool minimize = false)
{
    return SabrePreLayout{tavrin_test::parameter_for(topology).coupling_graph, max_distance, minimize};
}

/// CNOTs from qubit 0 to each of 1 .. leaves.
DAGQCircuit star(size_t leaves)
{
    std::vector<QGate> gates;
    // Leaves count from 1 inclusive, so star(4) has four CNOTs on five qubits, with logical 0
    // needing four neighbours.
    for (size_t leaf = 1; leaf <= leaves; ++leaf)
        gates.push_back(cnot(0, leaf));
    return unbuilt_dag(gates);
}

std::vector<std::vector<int>> neighbours_of(const DAG& graph)
{
    // Exposes the adjacency lists so that expectations compare as plain nested vectors.
    return graph.m_adj_mat;
}

TEST(SabrePreLayout, WidenedGraphsAreTriedForPowersOfTwoUpToTheLargestDistance)
{
    const tavrin_test::ScopedMatchBudget budget;
    struct Case {
        const char* what;
        size_t leaves;
        int line_length;
        int max_distance;
        // An empty InitialLayout is the result run gives when no layout is found.
        InitialLayout expected;
    };
    // A centre with four neighbours first fits a line at distance 2 (on 2);
    // one with five at distance 4 (on 1), while distance 3 would have put it
    // on 2: so k = 3 is never tried.
    const std::vector<Case> cases{
        {"four leaves, k = 2", 4, 6, 2, {{0, 2}, {1, 0}, {2, 1}, {3, 3}, {4, 4}}},
        {"four leaves, k = 2 before 4", 4, 6, 4, {{0, 2}, {1, 0}, {2, 1}, {3, 3}, {4, 4}}},
        {"five leaves, k = 4 after 2", 5, 8, 4, {{0, 1}, {1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"five leaves, up to 3: only k = 2", 5, 8, 3, {}},
        {"four leaves, coupling graph only", 4, 6, 1, {}},
        {"one edge, no search at all", 1, 6, 0, {}},
        {"seven leaves, no upper limit",
         7,
         8,
         1 << 30,
         {{0, 3}, {1, 0}, {2, 1}, {3, 2}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
        {"more qubits than the chip, no upper limit", 8, 8, 1 << 30, {}},
    };
    // Each case gets a fresh line; with max_distance 1, only the plain line is tried, where no
    // vertex has more than two neighbours, so a centre with four leaves gets no layout.
    for (const auto& c : cases) {
        auto search = search_on(generate_topology(c.line_length, "linear"), c.max_distance);
        auto dag = star(c.leaves);
        EXPECT_EQ(search.run(dag), c.expected) << c.what;
    }
}

TEST(SabrePreLayout, EverySearchStaysOnTheLargestComponent)
{
    const tavrin_test::ScopedMatchBudget budget;
    // A line of four and, larger, a line of five: a centre with three
    // neighbours first fits at distance 2, on both lines.
    const Topology two_lines = {{0, 1}, {1, 2}, {2, 3}, {5, 6}, {6, 7}, {7, 8}, {8, 9}};
    // The physical qubits of the five-qubit line, the larger of the two components.
    const std::set<int> larger = {5, 6, 7, 8, 9};
    // Distance 1 searches only the coupling graph; distance 2 also widens it.
    auto pair = search_on(two_lines, 1);
    auto pair_dag = star(1);
    auto widened = search_on(two_lines, 2);
    auto star_dag = star(3);
    // Both layouts must exist and put every logical qubit on the larger line, although the
    // three-leaf star would fit the smaller one too.
    for (const auto& layout : {pair.run(pair_dag), widened.run(star_dag)}) {
        EXPECT_FALSE(layout.empty());
        for (const auto& [logical, physical] : layout)
            EXPECT_EQ(larger.count(physical), 1u) << logical << " on " << physical;
    }
    const InteractionGraph triangle{{1, 2}, {0, 2}, {0, 1}};
    // The extra pairs (0,2) and (5,7) close a triangle on each line; the expected layout uses the
    // triangle 5-6-7 of the larger line.
    const auto found = widened.find_layout(triangle, {{0, 1}, {1, 2}, {5, 6}, {6, 7}}, {}, {{0, 2}, {5, 7}});
    EXPECT_EQ(found, (InitialLayout{{0, 5}, {1, 6}, {2, 7}}));
}

TEST(SabrePreLayout, AGridCircuitWithScrambledLabelsIsPlacedOnTheGridWellWithinASecond)
{
    // Every coupler of the 5 x 5 grid carries a CNOT, written on logical
    // qubits 7p + 3 mod 25. Searched in label order the placement does not
    // end within seconds; in connected order it takes well under a
    // millisecond.
    const tavrin_test::ScopedMatchBudget budget(std::chrono::seconds(1));
    const auto grid = generate_topology(24, "square");
    // Because 7 and 25 share no factor, the labels are a bijection on 0 .. 24: physical 0 becomes
    // 3, 1 becomes 10, 4 becomes 31 mod 25 = 6.
    const auto logical = [](int physical) { return static_cast<size_t>((7 * physical + 3) % 25); };
    std::vector<QGate> gates;
    for (const auto& coupler : grid)
        gates.push_back(cnot(logical(coupler[0]), logical(coupler[1])));
    auto search = search_on(grid, 1);
    auto dag = unbuilt_dag(gates);
    const auto layout = search.run(dag);
    // Every one of the 25 grid qubits must be placed.
    ASSERT_EQ(layout.size(), 25u);
    for (const auto& gate : gates) {
        const auto q = gate.qubits();
        // Each CNOT must land on physical qubits at distance 1, so the layout matches the grid
        // exactly with no stretched pair.
        EXPECT_EQ(search.coupling_graph.m_distances[static_cast<size_t>(layout.at(static_cast<int>(q[0])))]
                                                   [static_cast<size_t>(layout.at(static_cast<int>(q[1])))],
                  1);
    }
}

TEST(SabrePreLayout, WideningJoinsEveryPairWithinTheDistanceInsideOneComponent)
{
    const auto line = search_on(generate_topology(4, "linear"), 2);
    EXPECT_EQ(neighbours_of(line.add_extra_edges(1)), (std::vector<std::vector<int>>{{1}, {0, 2}, {1, 3}, {2}}));
    // At distance 2, the pairs 0-2 and 1-3 are added, and each list stays in ascending order.
    EXPECT_EQ(neighbours_of(line.add_extra_edges(2)),
              (std::vector<std::vector<int>>{{1, 2}, {0, 2, 3}, {0, 1, 3}, {1, 2}}));
    const auto two_parts = search_on({{0, 1}, {2, 3}}, 2);
    // Even with an unbounded distance, no edge is added between the separate components {0,1} and
    // {2,3}.
    EXPECT_EQ(neighbours_of(two_parts.add_extra_edges(1 << 30)), (std::vector<std::vector<int>>{{1}, {0}, {3}, {2}}));
}

TEST(SabrePreLayout, FindLayoutSearchesTheCouplingEdgesWithTheKeptAndExtraPairs)
{
    const tavrin_test::ScopedMatchBudget budget;
    const auto search = search_on(generate_topology(3, "linear"), 2);
    const InteractionGraph triangle{{1, 2}, {0, 2}, {0, 1}};
    const std::vector<std::pair<int, int>> line{{0, 1}, {1, 2}};
    EXPECT_FALSE(search.find_layout(triangle, line, {}, {}).has_value());
    const InitialLayout on_line{{0, 0}, {1, 1}, {2, 2}};
    // Passing (0,2) either as an extra pair (fourth argument) or as a kept pair (third argument)
    // closes the triangle and gives the identity placement.
    EXPECT_EQ(search.find_layout(triangle, line, {}, {{0, 2}}), on_line);
    EXPECT_EQ(search.find_layout(triangle, line, {{0, 2}}, {}), on_line);
    // An empty interaction graph yields an empty layout rather than no layout.
    EXPECT_EQ(search.find_layout({}, {}, {}, {}), InitialLayout{});
}

TEST(SabrePreLayout, ExtraEdgesUsedAreStretchedInteractionsOnPhysicalPairs)
{
    const auto search = search_on(generate_topology(5, "linear"), 2);
    const InteractionGraph chain{{1}, {0, 2}, {1}};
    // Chain 0-1-2 with 0 on 0, 1 on 2 and 2 on 3: interaction 0-1 sits on physical 0 and 2, at
    // distance 2, and becomes the pair {0,2}; interaction 1-2 sits on 2 and 3, which are coupled.
    EXPECT_EQ(search.get_extra_edges_used(chain, {{0, 0}, {1, 2}, {2, 3}}), (QubitPairs{{0, 2}}));
    // Interaction 0-1 on 4 and 2 gives {2,4}, and interaction 1-2 on 2 and 0 gives {0,2}; the
    // pairs come back in ascending order.
    EXPECT_EQ(search.get_extra_edges_used(chain, {{0, 4}, {1, 2}, {2, 0}}), (QubitPairs{{0, 2}, {2, 4}}));
    EXPECT_TRUE(search.get_extra_edges_used(chain, {{0, 1}, {1, 2}, {2, 3}}).empty());
}

TEST(SabrePreLayout, MinimisationGivesUpEveryExtraEdgeItCanAndKeepsTheNeededOnes)
{
    const tavrin_test::ScopedMatchBudget budget;
    // A stretched pair that a coupled placement can replace.
    const auto line5 = search_on(generate_topology(5, "linear"), 2);
    const InteractionGraph pair{{1}, {0}};
    // The pair starts stretched over 0 and 2; the relaxed layout must still place both qubits and
    // use no extra edge.
    const auto relaxed = line5.minimize_extra_edges(pair, {{0, 0}, {1, 2}});
    EXPECT_TRUE(line5.get_extra_edges_used(pair, relaxed).empty());
    EXPECT_EQ(relaxed.size(), 2u);

    // A triangle on a line needs one extra edge whatever the placement.
    const auto line3 = search_on(generate_topology(3, "linear"), 2);
    const InteractionGraph triangle{{1, 2}, {0, 2}, {0, 1}};
    const InitialLayout given{{0, 0}, {1, 1}, {2, 2}};
    // A triangle on three line qubits always needs one stretched pair, so the layout comes back
    // unchanged.
    EXPECT_EQ(line3.minimize_extra_edges(triangle, given), given);

    // Through run: a star needing two stretched pairs keeps at most two.
    auto minimizing = search_on(generate_topology(6, "linear"), 2, true);
    auto dag = star(4);
    const auto layout = minimizing.run(dag);
    ASSERT_EQ(layout.size(), 5u);
    const InteractionGraph star_graph{{1, 2, 3, 4}, {0}, {0}, {0}, {0}};
    // On a line the centre has at most two coupled leaves, so two of the four stay stretched;
    // minimisation must not leave more than that.
    EXPECT_LE(minimizing.get_extra_edges_used(star_graph, layout).size(), 2u);
}

} // namespace
