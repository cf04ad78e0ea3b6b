/*
 * Tests how DAGQCircuit links gates, edits its nodes and converts to and from programs and
 * circuits. build() gives each gate an edge from the latest earlier gate on each of its wires, and
 * a cutting gate blocks that search. Insertion, removal and reallocate_index keep node indices
 * steady; some removals leave the edges stale, and edge reads are then refused until build() runs
 * again. Copy, move and clear each keep or drop measurements, the qubit mapping and the layout
 * flag in their own way. Each test starts from a DAG made by built_dag or unbuilt_dag, or from
 * from_qprog or from_circuit.
 */
#include "Transpiler/Framework/DAGQCircuit.h"
#include "support/CircuitBuilders.h"
#include "support/DAGBuilders.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using tavrin_test::built_dag;
using tavrin_test::cnot;
using tavrin_test::describe;
using tavrin_test::make_gate;
using tavrin_test::thrown_text;
using tavrin_test::unbuilt_dag;
using Edges = std::vector<std::pair<int, int>>;
using Indices = std::vector<int>;

::testing::AssertionResult mentions(const std::string& text, const std::string& part)
{
    // Returning an AssertionResult rather than a bool lets a failed EXPECT print both the text and
    // the missing part.
    if (text.find(part) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" does not mention \"" << part << "\"";
}

// Gives the gates in the order gate_list yields them as short strings, so a whole node order can
// be compared in one expectation.
std::vector<std::string> node_gates(const DAGQCircuit& dag)
{
    return describe(dag.gate_list());
}

/// H on 0 (0), X on 1 (1), CNOT 0->1 (2), Z on 0 (3), Y on 1 (4).
std::vector<QGate> cnot_between_pairs()
{
    return {make_gate(H, {0}), make_gate(X, {1}), cnot(0, 1), make_gate(Z, {0}), make_gate(Y, {1})};
}

TEST(DAGQCircuit, BuildFollowsEachWire)
{
    // Each case has a label printed on failure, a gate list, and the expected edges as (from, to)
    // node index pairs.
    struct Case {
        const char* what;
        std::vector<QGate> gates;
        Edges edges;
    };
    const QGate toffoli = make_gate(TOFFOLI, {0, 1, 2});
    // Worked case: in H 0, CNOT 0,1, X 1, H and CNOT share qubit 0 (edge 0->1) and CNOT and X
    // share qubit 1 (edge 1->2). There is no 0->2 edge, because the latest earlier gate on X's
    // wire is the CNOT. Two CNOTs on the same pair meet on both wires but still give only one
    // edge.
    const std::vector<Case> cases{
        {"one-qubit gates around a CNOT", {make_gate(H, {0}), cnot(0, 1), make_gate(X, {1})}, {{0, 1}, {1, 2}}},
        {"two CNOTs on one pair share one edge", {cnot(0, 1), cnot(0, 1)}, {{0, 1}}},
        {"reversed pair still one edge", {cnot(0, 1), cnot(1, 0)}, {{0, 1}}},
        // The first target's side comes first among the predecessors.
        {"targets before controls",
         {make_gate(H, {0}), make_gate(S, {1}), make_gate(X, {1}, {0}, {})},
         {{0, 2}, {1, 2}}},
        {"listed pair order", {make_gate(H, {0}), make_gate(S, {1}), cnot(1, 0)}, {{0, 2}, {1, 2}}},
        // Three qubits, or a kind above 54, cut every wire.
        {"three-qubit gate", {make_gate(H, {0}), cnot(0, 1), toffoli, make_gate(X, {1}), make_gate(Y, {5})}, {{0, 1}}},
        {"doubly controlled X", {make_gate(H, {3}), make_gate(X, {0}, {1, 2}, {}), make_gate(H, {3})}, {}},
        {"measure on another qubit", {make_gate(X, {1}), make_gate(Measure, {0}, {0.0}), make_gate(Y, {1})}, {}},
        {"wires far apart", {make_gate(X, {250}), cnot(250, 3), make_gate(Y, {3})}, {{0, 1}, {1, 2}}},
    };
    // A fresh DAG is built per case, so one case's edges cannot leak into the next.
    for (const auto& c : cases) {
        const auto dag = built_dag(c.gates);
        EXPECT_EQ(dag.edges(), c.edges) << c.what;
    }

    // The single-node accessors must agree with edges() for the middle node; edge lists come back
    // as two-element {from, to} vectors.
    const auto dag = built_dag({make_gate(H, {0}), cnot(0, 1), make_gate(X, {1})});
    EXPECT_EQ(dag.in_neighbors(1), std::vector<size_t>{0});
    EXPECT_EQ(dag.out_neighbors(1), std::vector<size_t>{2});
    EXPECT_EQ(dag.in_edges(1), (std::vector<std::vector<size_t>>{{0, 1}}));
    EXPECT_EQ(dag.out_edges(1), (std::vector<std::vector<size_t>>{{1, 2}}));
    EXPECT_EQ(dag.in_degree(0), 0U);
    EXPECT_EQ(dag.out_degree(0), 1U);
    // Only H 0 has no predecessor, so it is the whole initial front layer.
    EXPECT_EQ(describe(dag.get_initial_front_layer_gates()), std::vector<std::string>{"H 0"});
}

/// The predecessors build() should give each node, found the slow way: for
/// each of its wires in order, the latest earlier gate on that wire, unless a
/// gate that cuts every wire comes first.
std::vector<std::vector<size_t>> reference_predecessors(const std::vector<QGate>& gates)
{
    // A gate cuts when it is not a unitary kind or has more than two qubits. A cutting gate gets
    // no edges and stops any search that walks back past it.
    const auto cuts = [](const QGate& gate) { return !is_unitary_kind(gate.gate_type()) || gate.qubits_num() > 2; };
    std::vector<std::vector<size_t>> predecessors(gates.size());
    for (size_t j = 0; j < gates.size(); ++j) {
        if (cuts(gates[j]))
            continue;
        const auto targets = gates[j].target_qubits();
        const auto controls = gates[j].control_qubits();
        // Wires are taken in this order: a one-qubit gate's qubit; an uncontrolled gate's targets;
        // otherwise its first target, then its first control. This order is why targets come
        // before controls among the predecessors.
        const std::vector<size_t> wires = gates[j].qubits_num() == 1 ? gates[j].qubits()
                                          : controls.empty()         ? targets
                                                                     : std::vector<size_t>{targets[0], controls[0]};
        for (const auto wire : wires) {
            // Counts down from j-1 to 0; testing i-- > 0 before the body keeps the unsigned index
            // from wrapping below zero.
            for (size_t i = j; i-- > 0;) {
                if (cuts(gates[i]))
                    break;
                const auto qubits = gates[i].qubits();
                if (std::find(qubits.begin(), qubits.end(), wire) == qubits.end())
                    continue;
                // A gate found on both wires of j is met twice in a row, and the back() check
                // keeps only one copy.
                if (predecessors[j].empty() || predecessors[j].back() != i)
                    predecessors[j].push_back(i);
                break;
            }
        }
    }
    return predecessors;
}

TEST(DAGQCircuit, BuildMatchesTheWireRuleOnRandomCircuits)
{
    // The fixed seed makes every round, and any failure, the same on each run.
    std::mt19937 engine(2718);
    for (int round = 0; round < 40; ++round) {
        const auto gates = tavrin_test::random_gates(engine, 60, 5);
        const auto dag = built_dag(gates);
        const auto expected = reference_predecessors(gates);
        for (size_t j = 0; j < gates.size(); ++j) {
            // ASSERT stops at the first mismatch, so the message names the round and node where
            // build() first departs from the reference.
            ASSERT_EQ(dag.in_neighbors(j), expected[j]) << "round " << round << ", node " << j;
            for (const auto i : expected[j]) {
                const auto successors = dag.out_neighbors(i);
                // Each expected predecessor must list j among its successors exactly once, so
                // edges are both two-sided and never doubled.
                ASSERT_EQ(std::count(successors.begin(), successors.end(), j), 1);
            }
        }
    }
}

TEST(DAGQCircuit, BuildRecomputesEdgesFromScratch)
{
    auto dag = built_dag({make_gate(H, {0}), make_gate(X, {0})});
    // A reversed edge added by hand, followed by two builds, must leave only 0->1. build()
    // therefore drops every existing edge, and building twice gives the same result.
    dag.add_edge(1, 0);
    dag.build();
    dag.build();
    EXPECT_EQ(dag.edges(), (Edges{{0, 1}}));
}

TEST(DAGQCircuit, BarrierFromAProgramCutsEveryWire)
{
    QProg program;
    // The barrier acts only on qubit 0, yet it still separates X 1 from Y 1.
    program << make_gate(X, {1}) << make_gate(BARRIER, {0}) << make_gate(Y, {1});
    DAGQCircuit dag;
    dag.from_qprog(program, false, false);
    dag.build();
    EXPECT_EQ(node_gates(dag), (std::vector<std::string>{"X 1", "BARRIER 0", "Y 1"}));
    EXPECT_TRUE(dag.edges().empty());
}

TEST(DAGQCircuit, BuildRefusesAUnitaryKindWithoutQubits)
{
    auto dag = unbuilt_dag({make_gate(H, {0}), make_gate(X, {0}), make_gate(Y, {}), make_gate(Z, {0})});
    // Y with no qubits is a unitary kind with no wires, and build() throws when it reaches it, at
    // node 2.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { dag.build(); }),
              "DAGQCircuit::build:  Only supports single and double gate");
    // The nodes before it have their edges, the rest none; nothing is stale.
    EXPECT_EQ(dag.edges(), (Edges{{0, 1}}));
    // A kind above 54 without qubits is only a cut.
    auto cut = built_dag({make_gate(H, {0}), make_gate(BARRIER, {}), make_gate(H, {0})});
    EXPECT_TRUE(cut.edges().empty());
}

TEST(DAGQCircuit, InsertPlacesNodesAfterALiveNodeOtherThanTheLast)
{
    auto dag = unbuilt_dag({make_gate(H, {0}), make_gate(X, {0}), make_gate(Y, {0})});
    // The new nodes get fresh indices 3 and 4 and sit directly after node 0 in node order.
    dag.insert(0, {make_gate(S, {0}), make_gate(T, {0})});
    EXPECT_EQ(dag.nodes(), (Indices{0, 3, 4, 1, 2}));
    EXPECT_EQ(node_gates(dag), (std::vector<std::string>{"H 0", "S 0", "T 0", "X 0", "Y 0"}));

    // Index 2 is the last node and 9 names no node; insert refuses both and leaves the order as it
    // was.
    for (const size_t index : {size_t{2}, size_t{9}}) {
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { dag.insert(index, {make_gate(Z, {0})}); }),
                  "DAGQCircuit::insert: index out of range");
        EXPECT_EQ(dag.nodes(), (Indices{0, 3, 4, 1, 2}));
    }
    // On an empty DAG even an insert of no gates throws.
    EXPECT_THROW(DAGQCircuit().insert(0, {}), std::runtime_error);
}

TEST(DAGQCircuit, BatchInsertTakesKeysInAscendingOrder)
{
    auto dag = unbuilt_dag({make_gate(H, {0}), make_gate(X, {0}), make_gate(Y, {0})});
    // Index 3 is the node made for key 0, so key 3 goes right after it; the
    // last node takes insertions too.
    std::map<size_t, std::vector<QGate>> gates_after{
        {2, {make_gate(T, {0})}}, {0, {make_gate(S, {0})}}, {3, {make_gate(Z, {0})}}};
    // Trace: key 0 puts S after 0 as index 3, key 2 puts T after 2 as index 4, and key 3 puts Z
    // after node 3 as index 5. That gives 0,3,5,1,2,4.
    dag.batch_insert(gates_after);
    EXPECT_EQ(dag.nodes(), (Indices{0, 3, 5, 1, 2, 4}));
    EXPECT_EQ(node_gates(dag), (std::vector<std::string>{"H 0", "S 0", "Z 0", "X 0", "Y 0", "T 0"}));

    // A key naming no node stops the call; the keys before it stay inserted.
    std::map<size_t, std::vector<QGate>> with_unknown{{1, {make_gate(I, {0})}}, {42, {make_gate(I, {0})}}};
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { dag.batch_insert(with_unknown); }),
              "DAGQCircuit::insert: index out of range");
    EXPECT_EQ(dag.nodes(), (Indices{0, 3, 5, 1, 6, 2, 4}));

    DAGQCircuit empty;
    std::map<size_t, std::vector<QGate>> none;
    // An empty map does nothing on an empty DAG, while any key throws there and no gate is added.
    empty.batch_insert(none);
    std::map<size_t, std::vector<QGate>> one{{0, {make_gate(H, {0})}}};
    EXPECT_THROW(empty.batch_insert(one), std::runtime_error);
    EXPECT_EQ(empty.get_num_gates(), 0U);
}

TEST(DAGQCircuit, RemoveVertexsNeedBuildChecksEveryIndexFirst)
{
    auto dag = unbuilt_dag({make_gate(H, {0}), make_gate(X, {0}), make_gate(Y, {0}), make_gate(Z, {0})});
    // The list may hold duplicates and any order: 2 is removed once, then 0.
    dag.remove_vertexs_need_build({2, 0, 2});
    EXPECT_EQ(dag.nodes(), (Indices{1, 3}));

    // {1,7} names an unknown 7, and {3,0} names the already removed 0. Neither call removes its
    // valid index, so every index is checked before anything is removed.
    for (const std::vector<size_t>& bad : {std::vector<size_t>{1, 7}, std::vector<size_t>{3, 0}}) {
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { dag.remove_vertexs_need_build(bad); }),
                  "DAGQCircuit::remove_vertexs_need_build: vertex not found.");
        EXPECT_EQ(dag.nodes(), (Indices{1, 3}));
    }

    // reallocate_index renumbers the live nodes 0..n-1 in their current order and returns n.
    // next_index follows, so the next append gets index 2.
    EXPECT_EQ(dag.reallocate_index(), 2U);
    EXPECT_EQ(dag.nodes(), (Indices{0, 1}));
    EXPECT_EQ(dag.next_index(), 2U);
    // Z, formerly index 3, is now node 1.
    EXPECT_EQ(describe(dag.node(1).gate), "Z 0");
    dag.append(make_gate(S, {0}));
    EXPECT_EQ(dag.nodes(), (Indices{0, 1, 2}));
}

TEST(DAGQCircuit, RemoveVertexBridgesEachQubitOnce)
{
    auto dag = built_dag(cnot_between_pairs());
    // Removing the CNOT bridges each predecessor to the successor on the same qubit: 0->3 on qubit
    // 0 and 1->4 on qubit 1, with no cross edge. next_index stays 5, so the freed index is not
    // reused.
    dag.remove_vertex(2);
    EXPECT_EQ(dag.edges(), (Edges{{0, 3}, {1, 4}}));
    EXPECT_EQ(dag.nodes(), (Indices{0, 1, 3, 4}));
    EXPECT_EQ(dag.next_index(), 5U);

    // A chain on one wire closes up; the pointer form does the same.
    auto chain = built_dag({make_gate(H, {0}), make_gate(X, {0}), make_gate(Y, {0})});
    chain.remove_vertex(&chain.node(1));
    EXPECT_EQ(chain.edges(), (Edges{{0, 2}}));

    // A predecessor and a successor may share a qubit the removed node does
    // not act on (2 here): an edge that exists already is not doubled.
    auto wide = built_dag({make_gate(H, {0}), cnot(1, 2), cnot(0, 1), cnot(2, 0), make_gate(X, {1})});
    ASSERT_EQ(wide.edges(), (Edges{{0, 2}, {1, 2}, {1, 3}, {2, 3}, {2, 4}}));
    wide.remove_vertex(size_t{2});
    // Removing CNOT 0,1 (node 2) bridges 0->3 on qubit 0 and 1->4 on qubit 1. The edge 1->3
    // already existed through qubit 2 and stays single.
    EXPECT_EQ(wide.edges(), (Edges{{0, 3}, {1, 3}, {1, 4}}));
}

TEST(DAGQCircuit, IndexFormsRefuseIndicesOfNoLiveNode)
{
    auto dag = built_dag(cnot_between_pairs());
    dag.remove_vertex(2);
    // Every member taking a node index must refuse removed index 2 or unknown index 9 with a
    // message mentioning "no node with index".
    const std::vector<std::function<void()>> uses{
        [&] { dag.remove_vertex(size_t{2}); },
        [&] { dag.add_edge(0, 2); },
        [&] { dag.remove_edge(2, 3); },
        [&] { dag.in_degree(2); },
        [&] { dag.out_degree(9); },
        [&] { dag.in_neighbors(2); },
        [&] { dag.out_neighbors(2); },
        [&] { dag.in_edges(2); },
        [&] { dag.out_edges(2); },
        [&] { dag.node(2); },
    };
    for (const auto& use : uses)
        EXPECT_TRUE(mentions(thrown_text<std::runtime_error>(use), "no node with index"));

    DAGQCircuit other = built_dag({make_gate(H, {0})});
    // A node pointer from another DAG is refused both for removal and as an edge end, and the
    // DAG's own edges stay as they were.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { dag.remove_vertex(&other.node(0)); }),
              "DAGQCircuit::remove_vertex: the node is not in this DAG");
    EXPECT_THROW(dag.add_edge(&dag.node(0), &other.node(0)), std::runtime_error);
    EXPECT_EQ(dag.edges(), (Edges{{0, 3}, {1, 4}}));
}

TEST(DAGQCircuit, EdgesNamingRemovedNodesAreRefusedUntilBuild)
{
    auto dag = built_dag(cnot_between_pairs());
    // Removing node 2 this way leaves its neighbours' edges naming it, so the DAG marks its edges
    // stale.
    dag.remove_vertexs_need_build({2});
    ASSERT_TRUE(dag.edges_stale());
    // Every read that needs edges, copy construction included, must throw until build() runs.
    const std::vector<std::function<void()>> reads{
        [&] { dag.edges(); },
        [&] { dag.in_degree(0); },
        [&] { dag.out_neighbors(0); },
        [&] { dag.get_initial_front_layer_gates(); },
        [&] { dag.remove_vertex(size_t{0}); },
        [&] { DAGQCircuit copy(dag); },
        [&] { dag.layers(); },
        [&] { dag.get_depth(); },
        [&] { dag.longest_path(); },
        [&] { dag.collect_runs(true); },
        [&] { dag.collect_2q_blocks(); },
    };
    for (const auto& read : reads)
        EXPECT_TRUE(mentions(thrown_text<std::runtime_error>(read), "call build() first"));
    // Reading gates and indices needs no edges.
    EXPECT_EQ(dag.nodes(), (Indices{0, 1, 3, 4}));
    EXPECT_EQ(dag.to_qubits_dag().size(), 2U);

    dag.build();
    EXPECT_FALSE(dag.edges_stale());
    EXPECT_EQ(dag.edges(), (Edges{{0, 3}, {1, 4}}));

    // The last node had edges: removing it leaves the edges stale too.
    dag.remove_back();
    EXPECT_TRUE(dag.edges_stale());
}

TEST(DAGQCircuit, RemovingUnconnectedNodesKeepsEdgesFresh)
{
    // How routing builds its result: appended nodes have no edges, so taking
    // them back touches no other node.
    auto dag = built_dag({make_gate(H, {0}), make_gate(X, {0})});
    // Appended nodes get no edges, even though SWAP 0,1 shares qubit 0 with X.
    dag.append(make_gate(SWAP, {0, 1}));
    dag.append(make_gate(SWAP, {1, 2}));
    dag.remove_back();
    dag.remove_vertexs_need_build({2});
    EXPECT_FALSE(dag.edges_stale());
    EXPECT_EQ(dag.edges(), (Edges{{0, 1}}));
    DAGQCircuit empty;
    // remove_back on an empty DAG does nothing.
    empty.remove_back();
    EXPECT_EQ(empty.get_num_gates(), 0U);
}

TEST(DAGQCircuit, CopyIsDeepAndDropsMeasurementsAndLayoutFlag)
{
    QProg program;
    program << make_gate(H, {0}) << cnot(0, 1) << make_gate(X, {1}) << QMeasure(1, 0);
    DAGQCircuit source;
    source.from_qprog(program, false, false);
    // After dropping node 0 and rebuilding, the source holds nodes 1,2,3 and its next index is 4.
    source.remove_vertexs_need_build({0});
    source.build();
    source.m_qubit_mapping = {{0, 4}, {1, 2}};
    source.m_layout_generated = true;
    // Calling circuit() before the copy fills the cache, which the copy is then expected to carry.
    const std::string cached_name = source.circuit().name();

    DAGQCircuit copy(source);
    EXPECT_EQ(copy.nodes(), source.nodes());
    EXPECT_EQ(node_gates(copy), node_gates(source));
    EXPECT_EQ(copy.edges(), source.edges());
    EXPECT_EQ(copy.next_index(), 4U);
    EXPECT_EQ(copy.m_qubit_mapping, source.m_qubit_mapping);
    EXPECT_EQ(copy.circuit().name(), cached_name); // the fresh cache came along
    // Measurements are not copied and the layout flag is reset, while the mapping is copied.
    EXPECT_TRUE(copy.measure_gates().empty());
    EXPECT_EQ(source.measure_gates().size(), 1U);
    EXPECT_FALSE(copy.m_layout_generated);

    // The copy's edges lead to its own nodes.
    EXPECT_EQ(&copy.node(2), copy.node(1).post_nodes.front());
    copy.remove_vertex(2);
    copy.append(make_gate(Y, {0}));
    copy.m_qubit_mapping.clear();
    // Removing, appending and clearing the mapping in the copy leave the source's nodes, edges and
    // mapping unchanged.
    EXPECT_EQ(source.nodes(), (Indices{1, 2, 3}));
    EXPECT_EQ(source.edges(), (Edges{{1, 2}}));
    EXPECT_EQ(source.m_qubit_mapping.size(), 2U);
}

TEST(DAGQCircuit, MoveAssignmentKeepsTheTargetsMeasurementsAndLayoutFlag)
{
    QProg program;
    program << QMeasure(0, 0);
    DAGQCircuit target;
    target.from_qprog(program, false, false);
    target.m_layout_generated = true;

    auto source = built_dag({make_gate(H, {0}), cnot(0, 1)});
    source.m_qubit_mapping = {{0, 1}};
    // Move assignment takes the nodes, edges and mapping from source but keeps the target's own
    // measurements and layout flag; source is left empty with next index 0.
    target = std::move(source);
    EXPECT_EQ(node_gates(target), (std::vector<std::string>{"H 0", "CNOT 0,1"}));
    EXPECT_EQ(target.edges(), (Edges{{0, 1}}));
    EXPECT_EQ(target.m_qubit_mapping, (std::unordered_map<int, int>{{0, 1}}));
    EXPECT_EQ(target.measure_gates().size(), 1U);
    EXPECT_TRUE(target.m_layout_generated);
    EXPECT_EQ(source.get_num_gates(), 0U);
    EXPECT_EQ(source.next_index(), 0U);
    EXPECT_TRUE(source.m_qubit_mapping.empty());
    target.append(make_gate(X, {1}));
    EXPECT_EQ(target.nodes(), (Indices{0, 1, 2}));

    // Move construction carries the measurements and layout flag along with the rest.
    DAGQCircuit moved(std::move(target));
    EXPECT_EQ(moved.measure_gates().size(), 1U);
    EXPECT_TRUE(moved.m_layout_generated);
    EXPECT_EQ(moved.edges(), (Edges{{0, 1}}));
}

TEST(DAGQCircuit, ProgramMeasurementsRoundTrip)
{
    QProg program;
    program << make_gate(H, {0}) << QMeasure(2, 3);
    DAGQCircuit dag;
    dag.from_qprog(program, false, false);
    ASSERT_EQ(dag.get_num_gates(), 2U);
    // The measurement becomes a Measure gate on qubit 2, with classical bit 3 kept as its
    // parameter.
    const QGate& measure = dag.node(1).gate;
    EXPECT_EQ(measure.gate_type(), Measure);
    EXPECT_EQ(measure.target_qubits(), std::vector<size_t>{2});
    EXPECT_EQ(measure.parameters(), std::vector<double>{3.0});
    EXPECT_EQ(dag.measure_gates().size(), 1U);

    // to_qprog turns that gate back into a QMeasure naming qubit 2 and bit 3.
    const auto back = dag.to_qprog();
    ASSERT_EQ(back.elements().size(), 2U);
    EXPECT_EQ(describe(std::get<QGate>(back.elements()[0])), "H 0");
    const auto& measurement = std::get<QMeasure>(back.elements()[1]);
    EXPECT_EQ(measurement.get_qubit(), 2U);
    EXPECT_EQ(measurement.get_cbit().get_cbit_addr(), 3U);

    // A measure gate without a classical bit to name cannot be written back.
    auto bad = unbuilt_dag({make_gate(Measure, {0}, {-1.0})});
    EXPECT_THROW(bad.to_qprog(), std::runtime_error);
}

TEST(DAGQCircuit, ProgramsAreFlattenedInOrder)
{
    QCircuit circuit;
    circuit << make_gate(X, {1}) << make_gate(Y, {2});
    QProg inner;
    inner << make_gate(Z, {0}) << QMeasure(0, 1);
    QProg program;
    program << make_gate(H, {0}) << circuit << inner << make_gate(BARRIER, {0, 1});
    DAGQCircuit dag;
    // The nested circuit and program are flattened in program order, and the measurement stays a
    // node.
    dag.from_qprog(program, true, false);
    EXPECT_EQ(node_gates(dag), (std::vector<std::string>{"H 0", "X 1", "Y 2", "Z 0", "Measure 0", "BARRIER 0,1"}));
    EXPECT_EQ(dag.nodes(), (Indices{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(dag.to_qprog().elements().size(), 6U);
}

TEST(DAGQCircuit, ProgramElementsWithoutAPlaceInADagAreRefused)
{
    QProg loop_body;
    loop_body << make_gate(X, {0});
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), loop_body);
    branch.finished_branch();
    const QProg loop = QProg::create_while(CBitConditionExpression({0}), loop_body);

    QProg with_kraus;
    with_kraus << make_gate(H, {0}) << Karus({0}, {{1, 0, 0, 1}});
    QProg with_branch;
    with_branch << make_gate(H, {0}) << branch;
    QProg with_loop;
    with_loop << QMeasure(0, 0) << loop;

    struct Case {
        const QProg* program;
        std::string message;
    };
    const std::vector<Case> cases{
        {&with_kraus, "DAGQCircuit::from_qprog: a Kraus-operator node cannot become nodes of a circuit DAG"},
        {&with_branch, "DAGQCircuit::from_qprog: a branch program (QIF) cannot become nodes of a circuit DAG"},
        {&with_loop, "DAGQCircuit::from_qprog: a loop program (QWHILE) cannot become nodes of a circuit DAG"},
        {&branch, "DAGQCircuit::from_qprog: a branch program (QIF) cannot become nodes of a circuit DAG"},
        {&loop, "DAGQCircuit::from_qprog: a loop program (QWHILE) cannot become nodes of a circuit DAG"},
    };
    for (const auto& c : cases) {
        // The DAG holds a gate beforehand; after each refusal it must be empty with next index 0.
        auto dag = unbuilt_dag({make_gate(H, {0})});
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { dag.from_qprog(*c.program, false, false); }), c.message);
        EXPECT_EQ(dag.get_num_gates(), 0U);
        EXPECT_EQ(dag.next_index(), 0U);
    }
}

TEST(DAGQCircuit, ControlCheckOfProgramsAllowsFiveControls)
{
    QProg five;
    five << make_gate(X, {9}, {0, 1, 2, 3, 4}, {});
    QProg six = five;
    six << QMeasure(0, 0) << make_gate(X, {9}, {0, 1, 2, 3, 4, 5}, {});

    DAGQCircuit dag;
    // With the control check on, five controls pass and six are refused. The measurement met
    // before the refused gate stays recorded, and with the check off all three elements load.
    dag.from_qprog(five, false, true);
    EXPECT_EQ(dag.get_num_gates(), 1U);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { dag.from_qprog(six, false, true); }),
              "Your circuit contains control gates with more than 5 qubits.");
    EXPECT_EQ(dag.get_num_gates(), 0U);
    EXPECT_EQ(dag.measure_gates().size(), 1U); // met before the refused gate
    dag.from_qprog(six, false, false);
    EXPECT_EQ(dag.get_num_gates(), 3U);
}

TEST(DAGQCircuit, CircuitsLoseTheirNonUnitaryGates)
{
    QCircuit circuit;
    circuit << make_gate(H, {0}) << make_gate(BARRIER, {0, 1}) << make_gate(Measure, {1}, {0.0}) << make_gate(X, {1});
    auto dag = unbuilt_dag({make_gate(Z, {4})});
    // from_circuit replaces the earlier Z and drops BARRIER and Measure, numbering the kept gates
    // from 0.
    dag.from_circuit(circuit, false);
    EXPECT_EQ(node_gates(dag), (std::vector<std::string>{"H 0", "X 1"}));
    EXPECT_EQ(dag.nodes(), (Indices{0, 1}));

    dag.append(make_gate(Y, {2}));
    // circuit() must show the appended Y, so appending refreshes what circuit() returns.
    EXPECT_EQ(describe(dag.circuit().gate_operations(false)), (std::vector<std::string>{"H 0", "X 1", "Y 2"}));
}

TEST(DAGQCircuit, EmptyDag)
{
    DAGQCircuit dag;
    // Building an empty DAG is allowed, and every view of it is empty.
    dag.build();
    EXPECT_TRUE(dag.edges().empty());
    EXPECT_TRUE(dag.to_qprog().elements().empty());
    EXPECT_TRUE(dag.circuit().operations().empty());
    EXPECT_EQ(dag.reallocate_index(), 0U);
    EXPECT_TRUE(dag.gate_list().empty());
    EXPECT_TRUE(dag.two_qubit_gates().empty());
}

TEST(DAGQCircuit, TwoQubitGatesCountControls)
{
    const auto dag =
        unbuilt_dag({make_gate(H, {0}), cnot(0, 1), make_gate(X, {2}, {0}, {}), make_gate(TOFFOLI, {0, 1, 2})});
    // A gate counts as two-qubit by targets plus controls: X 2 with one control counts, while the
    // three-qubit TOFFOLI does not.
    EXPECT_EQ(describe(dag.two_qubit_gates()), (std::vector<std::string>{"CNOT 0,1", "X 2 c=0"}));
    EXPECT_EQ(dag.two_qubit_gate_nodes(), (Indices{1, 2}));
}

TEST(DAGQCircuit, ClearKeepsMeasurementsAndMapping)
{
    QProg program;
    program << QMeasure(0, 0);
    DAGQCircuit dag;
    dag.from_qprog(program, false, false);
    dag.m_qubit_mapping = {{0, 0}};
    // clear empties the nodes and resets the next index but keeps the measurements and the
    // mapping.
    dag.clear();
    EXPECT_EQ(dag.get_num_gates(), 0U);
    EXPECT_EQ(dag.next_index(), 0U);
    EXPECT_EQ(dag.measure_gates().size(), 1U);
    EXPECT_EQ(dag.m_qubit_mapping.size(), 1U);
}

} // namespace
