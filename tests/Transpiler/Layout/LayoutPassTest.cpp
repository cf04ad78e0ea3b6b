/*
 * Tests LayoutPass on a DAG. A mapping already present is kept. No mapping is made when the chip
 * has no edges, there are no gates, or the interaction graph cannot be embedded. Otherwise every
 * logical qubit from 0 to the highest used gets its own physical qubit in the chip's largest
 * component, and qubits that share a two-qubit gate land on coupled qubits. The fixture keeps a
 * match budget and one pass for each test, and laid_out also checks that the pass never changes
 * the gates.
 */
#include "Transpiler/Layout/LayoutPass.h"
#include "Transpiler/Layout/ChipTopology.h"
#include "support/CircuitBuilders.h"
#include "support/DAGBuilders.h"
#include "support/ScopedMatchBudget.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Zorvex3;
using tavrin_test::cnot;
using tavrin_test::describe;
using tavrin_test::make_gate;
using tavrin_test::parameter_for;
using tavrin_test::unbuilt_dag;
using Topology = std::vector<std::vector<int>>;

class LayoutPassTest : public ::testing::Test {
protected:
    // Held as a member, so the budget scope covers every subgraph search the pass makes during a
    // test.
    const tavrin_test::ScopedMatchBudget budget;
    const LayoutPass pass{"default", 1};

    /// The DAG after the pass, its gates checked unchanged.
    DAGQCircuit laid_out(const std::vector<QGate>& gates, const Topology& topology)
    {
        auto dag = unbuilt_dag(gates);
        pass.operate(dag, parameter_for(topology));
        // The layout pass may only set the mapping; the gate list must match the input exactly.
        EXPECT_EQ(describe(dag.gate_list()), describe(gates));
        return dag;
    }
};

/// Distinct physical qubits of the topology's largest component for every
/// logical qubit 0 .. n-1.
void expect_placement(const std::unordered_map<int, int>& layout, size_t n, const DAG& chip)
{
    // Exact size, so the layout may hold no entries beyond logical qubits 0 to n-1.
    ASSERT_EQ(layout.size(), n);
    std::set<int> physical;
    for (size_t logical = 0; logical < n; ++logical) {
        ASSERT_EQ(layout.count(static_cast<int>(logical)), 1u) << logical;
        physical.insert(layout.at(static_cast<int>(logical)));
    }
    // Distinct physical qubits: no two logical qubits share one.
    EXPECT_EQ(physical.size(), n);
    // Every physical qubit used must lie in the largest component, even when a smaller part of the
    // chip would hold the circuit.
    const auto& component = chip.m_largest_component;
    for (const int p : physical)
        EXPECT_NE(std::find(component.begin(), component.end(), static_cast<size_t>(p)), component.end()) << p;
}

TEST_F(LayoutPassTest, AGivenMappingStaysAndIsNotMarkedAsGenerated)
{
    auto dag = unbuilt_dag({cnot(0, 1)});
    // A preset mapping that the pass must neither replace nor flag as generated.
    dag.m_qubit_mapping = {{0, 3}, {1, 0}};
    pass.operate(dag, parameter_for(generate_topology(5, "linear")));
    EXPECT_EQ(dag.m_qubit_mapping, (std::unordered_map<int, int>{{0, 3}, {1, 0}}));
    EXPECT_FALSE(dag.m_layout_generated);
}

TEST_F(LayoutPassTest, NoLayoutWhereNoneFitsOrNoneIsAskedFor)
{
    struct Case {
        const char* what;
        std::vector<QGate> gates;
        Topology topology;
    };
    // The last three cannot fit: a triangle has no embedding in a line, qubit 7 needs eight places
    // on five, and a three-armed star needs a vertex of degree 3 where the line has at most 2.
    const std::vector<Case> cases{
        {"empty topology", {make_gate(H, {0}), cnot(0, 1)}, {}},
        {"no gates", {}, generate_topology(5, "linear")},
        {"triangle on a line", {cnot(0, 1), cnot(1, 2), cnot(0, 2)}, generate_topology(5, "linear")},
        {"qubit 7 on five qubits", {make_gate(H, {7})}, generate_topology(5, "linear")},
        {"a star wider than any qubit's neighbours",
         {cnot(0, 1), cnot(0, 2), cnot(0, 3)},
         generate_topology(6, "linear")},
    };
    for (const auto& c : cases) {
        const auto dag = laid_out(c.gates, c.topology);
        EXPECT_TRUE(dag.m_qubit_mapping.empty()) << c.what;
        EXPECT_FALSE(dag.m_layout_generated) << c.what;
    }
}

TEST_F(LayoutPassTest, EveryQubitUpToTheHighestIsPlacedAndInteractingPairsAreCoupled)
{
    // A separate parameter for the same topology, used only to read the coupling graph and
    // distances that the checks below need.
    const auto line = parameter_for(generate_topology(5, "linear"));
    // One-qubit gates only: four isolated qubits still need places.
    const auto singles = laid_out({make_gate(H, {0}), make_gate(X, {1}), make_gate(RZ, {2}, {0.5}), make_gate(Y, {3})},
                                  generate_topology(5, "linear"));
    EXPECT_TRUE(singles.m_layout_generated);
    expect_placement(singles.m_qubit_mapping, 4, line.coupling_graph);

    // A gate on 3 and 1 alone: 0 and 2 are placed too.
    const auto sparse = laid_out({cnot(3, 1)}, generate_topology(5, "linear"));
    EXPECT_TRUE(sparse.m_layout_generated);
    expect_placement(sparse.m_qubit_mapping, 4, line.coupling_graph);
    const auto& at = sparse.m_qubit_mapping;
    // A distance of 1 means the two physical qubits are coupled.
    EXPECT_EQ(line.coupling_graph.m_distances[at.at(3)][at.at(1)], 1);

    // A ring of six on a 3 x 3 grid (the square topology of 8 qubits).
    const auto grid = parameter_for(generate_topology(8, "square"));
    const std::vector<QGate> ring{
        cnot(0, 1), cnot(1, 2), cnot(2, 3), make_gate(CZ, {3, 4}), cnot(4, 5), make_gate(X, {0}, {5}, {})};
    const auto placed = laid_out(ring, generate_topology(8, "square"));
    EXPECT_TRUE(placed.m_layout_generated);
    expect_placement(placed.m_qubit_mapping, 6, grid.coupling_graph);
    for (const auto& gate : ring) {
        const auto q = gate.qubits();
        EXPECT_EQ(grid.coupling_graph.m_distances[placed.m_qubit_mapping.at(static_cast<int>(q[0]))]
                                                 [placed.m_qubit_mapping.at(static_cast<int>(q[1]))],
                  1)
            << describe(gate);
    }
}

TEST_F(LayoutPassTest, QubitsWithoutATwoQubitGateAreAlsoPlacedOnTheLargestComponent)
{
    struct Case {
        const char* what;
        Topology topology;
        std::vector<QGate> gates;
        size_t qubits;
    };
    // Ids start at 5, so physical qubits 0 to 4 are in no edge.
    const Topology from_five = {{5, 6}, {6, 7}, {7, 8}};
    // Id 2 is in no edge, so the line runs 0-1-3-4.
    const Topology with_gap = {{0, 1}, {1, 3}, {3, 4}};
    // Two parts, {0, 1} and {3, 4, 5, 6}; the second, of four qubits, is the largest component.
    const Topology two_parts = {{0, 1}, {3, 4}, {4, 5}, {5, 6}};
    const std::vector<QGate> singles = {make_gate(X, {1}), make_gate(H, {0}), make_gate(RZ, {2}, {0.5})};
    const std::vector<QGate> mixed = {cnot(0, 1), make_gate(X, {2})};
    const std::vector<Case> cases{
        {"one-qubit gates, chip from 5", from_five, singles, 3},
        {"CNOT and X, chip from 5", from_five, mixed, 3},
        {"one-qubit gates, chip without 2", with_gap, singles, 3},
        {"CNOT and X, chip without 2", with_gap, mixed, 3},
        {"one-qubit gates, chip in two parts", two_parts, singles, 3},
        {"CNOT and X, chip in two parts", two_parts, mixed, 3},
        {"a CNOT that fits the smaller part", two_parts, {cnot(0, 1)}, 2},
    };
    for (const auto& c : cases) {
        const auto param = parameter_for(c.topology);
        const auto dag = laid_out(c.gates, c.topology);
        EXPECT_TRUE(dag.m_layout_generated) << c.what;
        expect_placement(dag.m_qubit_mapping, c.qubits, param.coupling_graph);
    }
    // Five qubits fit the six of the chip in two parts, but not its larger part of four.
    const auto wide = laid_out(
        {make_gate(H, {0}), make_gate(H, {1}), make_gate(H, {2}), make_gate(H, {3}), make_gate(H, {4})}, two_parts);
    // Five logical qubits exceed the four of the largest component, so nothing is placed.
    EXPECT_TRUE(wide.m_qubit_mapping.empty());
    EXPECT_FALSE(wide.m_layout_generated);
}

TEST_F(LayoutPassTest, AChipBeyondTheSearchsVertexRangeGivesNoLayoutRatherThanAnError)
{
    // Only qubits 2100 and 2101 are coupled: the search can place the pair
    // nowhere below its range and gives up without a layout.
    const auto dag = laid_out({cnot(0, 1)}, {{2100, 2101}});
    EXPECT_TRUE(dag.m_qubit_mapping.empty());
    EXPECT_FALSE(dag.m_layout_generated);
}

TEST_F(LayoutPassTest, TheCircuitFormOnlyMakesTheDag)
{
    QCircuit circuit;
    circuit << make_gate(H, {0}) << cnot(0, 2);
    // The circuit form builds the DAG from the gates but does not lay it out.
    const auto dag = pass.operate(circuit, parameter_for(generate_topology(3, "linear")));
    EXPECT_EQ(describe(dag.gate_list()), (std::vector<std::string>{"H 0", "CNOT 0,2"}));
    EXPECT_TRUE(dag.m_qubit_mapping.empty());
    EXPECT_FALSE(dag.m_layout_generated);
}

} // namespace
