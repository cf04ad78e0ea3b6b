/*
 * Tests swaps_to_layout, which returns SWAP gates that move qubits from a current layout to a
 * target layout. after_swaps replays those gates on the current layout. It checks that each gate
 * is a SWAP on an edge of the topology and reports where each logical qubit ends up. Every target
 * entry must then be reached. An empty list is expected when the layouts already agree, and an
 * error names a logical qubit that would have to cross between parts of the chip or that has no
 * current position.
 */
#include "Transpiler/Layout/LayoutRestoration.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "support/ThrownText.h"

namespace {

using namespace Zorvex3;
using Layout = std::unordered_map<int, int>;
using Topology = std::vector<std::vector<int>>;

/// Where each logical qubit ends after the SWAPs; fails on a SWAP off the edges.
Layout after_swaps(Layout layout, const std::vector<QGate>& swaps, const Topology& topology)
{
    // Edges are stored lowest end first, so a SWAP on either orientation of a coupler counts.
    std::set<std::pair<size_t, size_t>> edges;
    for (const auto& e : topology)
        edges.insert({std::min(e[0], e[1]), std::max(e[0], e[1])});
    for (const auto& swap : swaps) {
        const auto q = swap.qubits();
        EXPECT_EQ(swap.gate_type(), SWAP);
        EXPECT_EQ(edges.count({std::min(q[0], q[1]), std::max(q[0], q[1])}), 1u);
        // Each SWAP exchanges the physical qubits at its two ends for any logical qubit there,
        // including spare logical qubits that are not in the target.
        for (auto& entry : layout)
            if (entry.second == static_cast<int>(q[0]))
                entry.second = static_cast<int>(q[1]);
            else if (entry.second == static_cast<int>(q[1]))
                entry.second = static_cast<int>(q[0]);
    }
    return layout;
}

TEST(SwapsToLayout, BringsEveryQubitOfTheTargetBackAlongCouplers)
{
    const Topology line = {{0, 1}, {1, 2}, {2, 3}, {3, 4}};
    const Topology star_and_ring = {{0, 1}, {0, 2}, {0, 3}, {3, 4}, {4, 5}, {5, 3}, {7, 8}};
    struct Case {
        const char* name;
        Topology topology;
        Layout current;
        Layout target;
    };
    // In the partial case, logical 9 is in the current layout only; it may be moved out of the way
    // but is never checked.
    const std::vector<Case> cases = {
        {"reversed line", line, {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"partial layout, a spare qubit in the way", line, {{0, 2}, {1, 0}, {9, 1}}, {{0, 0}, {1, 4}}},
        {"already there", line, {{0, 1}, {1, 3}}, {{0, 1}, {1, 3}}},
        {"star and ring", star_and_ring, {{0, 5}, {1, 1}, {2, 4}, {3, 0}}, {{0, 1}, {1, 5}, {2, 2}, {3, 4}}},
    };
    for (const auto& c : cases) {
        const auto swaps = swaps_to_layout(c.current, c.target, c.topology);
        const Layout moved = after_swaps(c.current, swaps, c.topology);
        // Only logical qubits in the target are checked; others may end anywhere.
        for (const auto& [logical, physical] : c.target)
            EXPECT_EQ(moved.at(logical), physical) << c.name << " logical " << logical;
    }
    EXPECT_TRUE(swaps_to_layout({{0, 1}, {1, 3}}, {{0, 1}, {1, 3}}, line).empty());
}

TEST(SwapsToLayout, RefusesQubitsWithoutAPathOrAPosition)
{
    const Topology two_parts = {{0, 1}, {2, 3}};
    // Logical 0 sits at 2 but must reach 0, and no edge path joins {2, 3} to {0, 1}.
    EXPECT_EQ(tavrin_test::thrown_text([&] {
                  swaps_to_layout({{0, 2}}, {{0, 0}}, two_parts);
              }),
              "swaps_to_layout: logical qubit 0 moves between unconnected parts of the topology");
    EXPECT_EQ(tavrin_test::thrown_text([&] {
                  // The target asks for logical 0, but the current layout has no entry for it.
                  swaps_to_layout({}, {{0, 0}}, two_parts);
              }),
              "swaps_to_layout: logical qubit 0 has no current position");
}

} // namespace
