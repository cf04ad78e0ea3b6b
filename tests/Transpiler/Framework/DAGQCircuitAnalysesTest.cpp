/*
 * Checks the analyses of DAGQCircuit: layers, get_depth, longest_path, collect_runs,
 * collect_2q_blocks and to_qubits_dag. Circuits come from built_dag, which builds edges, or from
 * unbuilt_dag, which leaves them unbuilt. Hand-made cases pin down order and tie-breaking, while
 * random circuits are compared with two references: reference_levels for layers, and
 * enumerated_longest_path, which runs longest_path_dfs from every node. Further cases check a
 * 200000-gate chain and a hand-added cycle.
 */
#include "Transpiler/Framework/DAGQCircuit.h"
#include "support/CircuitBuilders.h"
#include "support/DAGBuilders.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace Zorvex3;
using tavrin_test::built_dag;
using tavrin_test::cnot;
using tavrin_test::make_gate;
using tavrin_test::thrown_text;
using tavrin_test::unbuilt_dag;
using Indices = std::vector<int>;
using Layers = std::vector<std::vector<int>>;

/// The longest chain by its definition: end nodes tried in index order, the
/// chains into each enumerated, a chain kept only when strictly longer.
Indices enumerated_longest_path(DAGQCircuit& dag)
{
    // marks is sized by next_index so any node index can be used directly. The checks below expect
    // the walks to leave every node without predecessors marked 1, every other node 0, and path
    // empty again.
    std::vector<int> marks(dag.next_index(), 0);
    std::vector<int> path;
    std::vector<int> best;
    for (const int node : dag.nodes())
        longest_path_dfs(dag, node, marks, path, best);
    EXPECT_TRUE(path.empty());
    for (const auto& node : dag.node_list())
        EXPECT_EQ(marks[node.index], node.pre_nodes.empty() ? 1 : 0);
    // best comes out from end node back to start, so it is reversed to match the order of
    // longest_path.
    std::reverse(best.begin(), best.end());
    return best;
}

/// Layer of every node: 1 + the deepest layer among its predecessors.
std::map<int, size_t> reference_levels(const DAGQCircuit& dag)
{
    std::map<int, size_t> level;
    for (const auto& node : dag.node_list()) { // built edges run forward in list order
        size_t deepest = 0;
        // level.at throws on a predecessor not yet seen, so an edge running backward in list order
        // fails loudly here.
        for (const auto predecessor : dag.in_neighbors(node.index))
            deepest = std::max(deepest, level.at(static_cast<int>(predecessor)));
        // For example, H on 0, then CNOT 0-1, then X on 1 gives levels 1, 2 and 3.
        level[static_cast<int>(node.index)] = deepest + 1;
    }
    return level;
}

TEST(DAGQCircuitAnalyses, LayersAndDepth)
{
    struct Case {
        const char* what;
        DAGQCircuit dag;
        Layers layers;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"chain through a CNOT", built_dag({make_gate(H, {0}), cnot(0, 1), make_gate(X, {1})}), {{0}, {1}, {2}}});
    // The next layer lists the successors of the front in the front's order.
    cases.push_back({"successors in front order",
                     built_dag({make_gate(H, {0}), make_gate(H, {1}), make_gate(X, {1}), make_gate(X, {0})}),
                     {{0, 1}, {3, 2}}});
    cases.push_back({"joins after its last predecessor",
                     built_dag({make_gate(H, {0}), make_gate(X, {0}), make_gate(Y, {1}), cnot(0, 1)}),
                     {{0, 2}, {1}, {3}}});
    cases.push_back(
        {"unconnected nodes stand in the first layer",
         built_dag({make_gate(H, {0}), make_gate(BARRIER, {0}), make_gate(X, {0}), make_gate(TOFFOLI, {0, 1, 2})}),
         {{0, 1, 2, 3}}});
    cases.push_back({"edges never built", unbuilt_dag({make_gate(H, {0}), make_gate(X, {0})}), {{0, 1}}});
    cases.push_back({"empty", DAGQCircuit(), {}});
    for (const auto& c : cases) {
        EXPECT_EQ(c.dag.layers(), c.layers) << c.what;
        // get_depth must equal the number of layers, which is 0 for the empty DAG.
        EXPECT_EQ(c.dag.get_depth(), c.layers.size()) << c.what;
    }
}

TEST(DAGQCircuitAnalyses, LayersOfRandomCircuitsFollowTheDeepestPredecessor)
{
    std::mt19937 engine(31);
    for (int round = 0; round < 30; ++round) {
        const auto dag = built_dag(tavrin_test::random_gates(engine, 80, 6));
        const auto level = reference_levels(dag);
        const auto layers = dag.layers();
        size_t placed = 0;
        for (size_t l = 0; l < layers.size(); ++l) {
            for (const int node : layers[l])
                ASSERT_EQ(level.at(node), l + 1) << "round " << round << ", node " << node;
            placed += layers[l].size();
        }
        // The layer sizes must add up to the gate count, so no node is left out of the layers.
        ASSERT_EQ(placed, dag.get_num_gates());
    }
}

TEST(DAGQCircuitAnalyses, LongestPath)
{
    struct Case {
        const char* what;
        DAGQCircuit dag;
        Indices path;
    };
    std::vector<Case> cases;
    cases.push_back({"chain", built_dag({make_gate(H, {0}), cnot(0, 1), make_gate(X, {1})}), {0, 1, 2}});
    // Two chains of two: the one ending at the lower index wins.
    cases.push_back(
        {"tie", built_dag({make_gate(H, {0}), make_gate(H, {1}), make_gate(X, {0}), make_gate(X, {1})}), {0, 2}});
    // At a join the first predecessor entry on a longest chain is taken.
    cases.push_back({"join", built_dag({make_gate(H, {1}), make_gate(H, {0}), cnot(0, 1)}), {1, 2}});
    cases.push_back(
        {"longer side", built_dag({make_gate(H, {1}), make_gate(X, {1}), make_gate(H, {0}), cnot(0, 1)}), {0, 1, 3}});
    // Without edges each node is a chain of one, and the tie goes to index 0.
    cases.push_back({"edges never built", unbuilt_dag({make_gate(H, {0}), make_gate(X, {0})}), {0}});
    cases.push_back({"empty", DAGQCircuit(), {}});
    for (auto& c : cases) {
        EXPECT_EQ(c.dag.longest_path(), c.path) << c.what;
        EXPECT_EQ(enumerated_longest_path(c.dag), c.path) << c.what;
    }
}

TEST(DAGQCircuitAnalyses, LongestPathAgreesWithChainEnumeration)
{
    std::mt19937 engine(97);
    for (int round = 0; round < 40; ++round) {
        auto dag = built_dag(tavrin_test::random_gates(engine, 24, 4));
        // The two must agree exactly, including the choice among equally long chains.
        ASSERT_EQ(dag.longest_path(), enumerated_longest_path(dag)) << "round " << round;
    }
}

TEST(DAGQCircuitAnalyses, LongCircuitsNeedNoDeepRecursion)
{
    std::vector<QGate> gates;
    for (size_t i = 0; i < 200000; ++i)
        gates.push_back(make_gate(i % 2 == 0 ? H : X, {0}));
    const auto dag = built_dag(gates);
    // A walk that recursed once per node would go 200000 calls deep here.
    const auto path = dag.longest_path();
    ASSERT_EQ(path.size(), gates.size());
    EXPECT_EQ(path.back(), 199999);
    EXPECT_EQ(dag.get_depth(), gates.size());
    EXPECT_EQ(dag.collect_runs(true).size(), 1U);
}

TEST(DAGQCircuitAnalyses, HandMadeCyclesEndEveryWalk)
{
    auto dag = built_dag({make_gate(H, {0}), make_gate(X, {0}), cnot(0, 1), make_gate(Y, {0})});
    // The edge from node 3 back to node 0 closes the cycle 0, 1, 2, 3, 0 along qubit 0.
    dag.add_edge(3, 0);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { dag.longest_path(); }),
              "DAGQCircuit::longest_path: the edges form a cycle");
    std::vector<int> marks(4, 0), path, best;
    EXPECT_THROW(longest_path_dfs(dag, 3, marks, path, best), std::runtime_error);
    // Nodes on the cycle never reach a front; the walks below just end.
    EXPECT_TRUE(dag.layers().empty());
    EXPECT_EQ(dag.collect_runs(true), (Layers{{0, 1}, {3}}));
    EXPECT_EQ(dag.collect_2q_blocks().size(), 1U);
}

TEST(DAGQCircuitAnalyses, CollectRuns)
{
    const auto dag = built_dag({make_gate(H, {0}), make_gate(H, {0}), cnot(0, 1), make_gate(H, {1})});
    // The true call gathers the H nodes into {0, 1} and {3}, split by the CNOT, while the false
    // call yields the CNOT alone.
    EXPECT_EQ(dag.collect_runs(true), (Layers{{0, 1}, {3}}));
    EXPECT_EQ(dag.collect_runs(false), (Layers{{2}}));

    const auto rz = built_dag({make_gate(RZ, {0}, {0.1}), make_gate(RZ, {0}, {0.2}), make_gate(RZ, {1}, {0.3})});
    // Given a type set, the RZ gates on qubit 0 chain into one run and the RZ on qubit 1 forms its
    // own.
    EXPECT_EQ(rz.collect_runs(std::set<GateType>{RZ}), (Layers{{0, 1}, {2}}));
    EXPECT_TRUE(rz.collect_runs(std::set<GateType>{}).empty());

    // A run ends at a node with two successors (1 here) and at a node of another kind.
    const auto mixed = built_dag({cnot(0, 1), cnot(0, 1), make_gate(H, {0}), cnot(1, 2), make_gate(X, {1})});
    EXPECT_EQ(mixed.collect_runs(false), (Layers{{0, 1}, {3}}));
    EXPECT_EQ(mixed.collect_runs(std::set<GateType>{CNOT, H}), (Layers{{0, 1}, {2}, {3}}));

    const auto unbuilt = unbuilt_dag({make_gate(H, {0}), make_gate(X, {0}), cnot(0, 1)});
    // Without edges, nodes 0 and 1 each form a run of one, and the CNOT at 2 appears in none.
    EXPECT_EQ(unbuilt.collect_runs(true), (Layers{{0}, {1}}));
    EXPECT_TRUE(DAGQCircuit().collect_runs(true).empty());
}

TEST(DAGQCircuitAnalyses, CollectTwoQubitBlocks)
{
    struct Case {
        const char* what;
        DAGQCircuit dag;
        std::vector<std::pair<std::vector<size_t>, std::vector<size_t>>> blocks; // (qubits, nodes)
    };
    std::vector<Case> cases;
    cases.push_back({"a pair, then its neighbour",
                     built_dag({make_gate(H, {0}), cnot(0, 1), make_gate(X, {1}), cnot(0, 1), cnot(1, 2)}),
                     {{{0, 1}, {0, 1, 2, 3}}, {{1, 2}, {4}}}});
    cases.push_back({"two CNOTs on one pair", built_dag({cnot(0, 1), cnot(0, 1)}), {{{0, 1}, {0, 1}}}});
    // The gates before the start come first, furthest first, in the reverse
    // of the order the walk back met them.
    cases.push_back({"gates around the start",
                     built_dag({make_gate(H, {0}), make_gate(X, {0}), make_gate(Y, {1}), cnot(0, 1), make_gate(Z, {0}),
                                make_gate(Y, {1}), cnot(1, 2)}),
                     {{{0, 1}, {0, 2, 1, 3, 4, 5}}, {{1, 2}, {6}}}});
    // For a gate with a control, the control qubit 1 is listed before the target 0.
    cases.push_back({"controls first", built_dag({make_gate(Z, {0}, {1}, {})}), {{{1, 0}, {0}}}});
    // A barrier is claimed by nobody and stops the walk.
    cases.push_back(
        {"barrier",
         built_dag({make_gate(H, {0}), make_gate(BARRIER, {0}), cnot(0, 1), make_gate(Measure, {1}, {0.0})}),
         {{{0, 1}, {2}}}});
    cases.push_back({"edges never built",
                     unbuilt_dag({cnot(0, 1), make_gate(H, {0}), cnot(0, 1)}),
                     {{{0, 1}, {0}}, {{0, 1}, {2}}}});
    cases.push_back({"only one-qubit gates", built_dag({make_gate(H, {0}), make_gate(X, {0})}), {}});
    for (const auto& c : cases) {
        const auto blocks = c.dag.collect_2q_blocks();
        std::vector<std::pair<std::vector<size_t>, std::vector<size_t>>> found;
        for (const auto& block : blocks)
            found.emplace_back(block.qubits, block.nodes);
        EXPECT_EQ(found, c.blocks) << c.what;
    }

    auto wide = built_dag({cnot(0, 1), make_gate(TOFFOLI, {0, 1, 2})});
    // With the CNOT linked to the three-qubit TOFFOLI, the block walk reaches a gate wider than
    // two qubits and throws.
    wide.add_edge(0, 1);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { wide.collect_2q_blocks(); }),
              "collect_2q_blocks not support more then 2q gate.");
}

TEST(DAGQCircuitAnalyses, NodesOfEveryQubit)
{
    const auto dag = unbuilt_dag({make_gate(X, {2}, {0}, {}), make_gate(H, {1}), make_gate(Y, {4})});
    // Each entry lists the nodes on one qubit: node 0 appears under both its target 2 and its
    // control 0, qubit 3 has none, and the vector reaches the highest qubit, 4.
    EXPECT_EQ(dag.to_qubits_dag(), (std::vector<std::list<int>>{{0}, {1}, {0}, {}, {2}}));
    EXPECT_TRUE(DAGQCircuit().to_qubits_dag().empty());
}

} // namespace
