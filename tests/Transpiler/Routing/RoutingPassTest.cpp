/*
 * Tests RoutingPass, which puts a circuit onto a coupling graph by inserting SWAP gates and
 * recording the final logical-to-physical mapping in m_qubit_mapping. It covers three modes: no
 * topology, which leaves the DAG as it is; a layout already generated, which only relabels gates;
 * and the search with the default, lookahead and decay heuristics. Helper checks verify that every
 * two-qubit gate sits on a coupler, that the mapping fills the chip one to one, and that the
 * routed unitary equals the input permuted from the initial to the final layout. Random circuits,
 * input that is refused, seeded runs, the layout pass with the driver, and concurrent use of one
 * pass are exercised too.
 */
#include "Transpiler/Routing/RoutingPass.h"
#include "Transpiler/Framework/Transpiler.h"
#include "Transpiler/Layout/ChipTopology.h"
#include "Transpiler/Layout/LayoutPass.h"
#include "Utils/RandomEngine.h"
#include "support/ChipShapes.h"
#include "support/CircuitBuilders.h"
#include "support/DAGBuilders.h"
#include "support/MatrixAssert.h"
#include "support/ScopedMatchBudget.h"
#include "support/SeededRandom.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <thread>

namespace {

using namespace Zorvex3;
using tavrin_test::cnot;
using tavrin_test::describe;
using tavrin_test::make_gate;
using tavrin_test::parameter_for;
using tavrin_test::tokyo_chip;
using tavrin_test::unbuilt_dag;
using Topology = std::vector<std::vector<int>>;
using Mapping = std::unordered_map<int, int>;
using Texts = std::vector<std::string>;

// The heuristic names each case runs through; the index into this list also decides in
// checks_unitary which runs check the unitary.
const std::vector<std::string> heuristics{"default", "lookahead", "decay"};

DAGQCircuit routed(const std::vector<QGate>& gates, const Topology& topology, const std::string& heuristic,
                   const Mapping& mapping = {})
{
    auto dag = unbuilt_dag(gates);
    // An empty mapping means no starting layout, so the pass draws one of its own.
    dag.m_qubit_mapping = mapping;
    RoutingPass("default", 1).operate(dag, parameter_for(topology, heuristic));
    return dag;
}

bool is_swap(const QGate& gate)
{
    return gate.gate_type() == SWAP;
}

size_t swap_count(const DAGQCircuit& dag)
{
    const auto gates = dag.gate_list();
    return static_cast<size_t>(std::count_if(gates.begin(), gates.end(), is_swap));
}

// ---------------------------------------------------------------- properties of a routed circuit

::testing::AssertionResult two_qubit_gates_on_couplers(const DAGQCircuit& dag, const DAG& chip)
{
    for (const auto& gate : dag.gate_list()) {
        const auto q = gate.qubits();
        // A distance of exactly 1 in the chip's distance table means the two physical qubits share
        // a coupler.
        if (q.size() == 2 && chip.m_distances.at(q[0]).at(q[1]) != 1)
            return ::testing::AssertionFailure() << describe(gate) << " is not on a coupler";
    }
    return ::testing::AssertionSuccess();
}

/// Every vertex of the chip holds exactly one logical qubit, and every used
/// qubit has a place.
::testing::AssertionResult mapping_fills_the_chip(const Mapping& mapping, const DAG& chip,
                                                  const std::vector<QGate>& input)
{
    std::set<int> physical;
    for (const auto& entry : mapping)
        physical.insert(entry.second);
    // Comparing the set of physical qubits with the vertex set, and the mapping size with the
    // vertex count, ensures each vertex holds exactly one logical qubit, unused ones included.
    if (physical != chip.m_vertices || mapping.size() != chip.m_vertices.size())
        return ::testing::AssertionFailure() << "the mapping does not fill the chip one to one";
    // Every qubit any input gate touches must also have an entry.
    for (const auto& gate : input)
        for (const size_t q : gate.qubits())
            if (mapping.count(static_cast<int>(q)) == 0)
                return ::testing::AssertionFailure() << "qubit " << q << " has no place";
    return ::testing::AssertionSuccess();
}

/// Bit position_of[l] of the result is bit l of `basis`.
size_t place_bits(size_t basis, const std::vector<int>& position_of)
{
    // Example: basis 0b011 with position_of {2, 0, 1} sets bit 2 for logical 0 and bit 0 for
    // logical 1, giving 0b101 = 5.
    size_t placed = 0;
    for (size_t logical = 0; logical < position_of.size(); ++logical)
        if ((basis >> logical) & 1U)
            placed |= size_t{1} << position_of[logical];
    return placed;
}

/// The unitary of the gates on qubits 0 .. width-1 (an identity on the last
/// one makes the matrix span them all).
Eigen::MatrixXcd unitary_of(const std::vector<QGate>& gates, size_t width)
{
    QCircuit circuit;
    for (const auto& gate : gates)
        circuit << gate;
    // Without this identity, a circuit that never touches the last qubit would give a smaller
    // matrix than the routed one.
    circuit << make_gate(I, {width - 1});
    return circuit.matrix();
}

/// The routed circuit is the input read from the initial layout (the final
/// mapping with the routed SWAPs undone) to the final mapping:
/// routed = P(final) * input * P(initial)^T, entry by entry.
::testing::AssertionResult routes_the_input_unitary(const DAGQCircuit& dag, const std::vector<QGate>& input,
                                                    size_t width)
{
    const auto routed_gates = dag.gate_list();
    std::vector<int> final_position(width);
    std::vector<int> logical_at(width);
    // .at makes any logical or physical index of width or more throw, rather than write past the
    // end.
    for (const auto& [logical, physical] : dag.m_qubit_mapping) {
        final_position.at(static_cast<size_t>(logical)) = physical;
        logical_at.at(static_cast<size_t>(physical)) = logical;
    }
    // SWAPs are undone from the last to the first, turning the final placement back into the one
    // that held before routing.
    for (auto gate = routed_gates.rbegin(); gate != routed_gates.rend(); ++gate)
        if (is_swap(*gate))
            std::swap(logical_at[gate->target_qubits()[0]], logical_at[gate->target_qubits()[1]]);
    std::vector<int> initial_position(width);
    // Inverts logical_at into the initial position of each logical qubit.
    for (size_t physical = 0; physical < width; ++physical)
        initial_position[static_cast<size_t>(logical_at[physical])] = static_cast<int>(physical);

    const auto logical_unitary = unitary_of(input, width);
    Eigen::MatrixXcd expected(logical_unitary.rows(), logical_unitary.cols());
    // Each entry of the logical unitary moves to the row of its basis placed by the final
    // positions and the column placed by the initial positions.
    for (Eigen::Index row = 0; row < logical_unitary.rows(); ++row)
        for (Eigen::Index col = 0; col < logical_unitary.cols(); ++col)
            expected(static_cast<Eigen::Index>(place_bits(static_cast<size_t>(row), final_position)),
                     static_cast<Eigen::Index>(place_bits(static_cast<size_t>(col), initial_position))) =
                logical_unitary(row, col);
    // The comparison is exact up to 1e-9, with no phase allowance, since SWAPs and relabelling add
    // no phase.
    return tavrin_test::matrices_near(unitary_of(routed_gates, width), expected, 1e-9);
}

/// One- and two-qubit unitary gates on qubits 0 .. qubits-1.
std::vector<QGate> random_unitary_gates(std::mt19937& engine, size_t count, size_t qubits)
{
    std::uniform_int_distribution<size_t> qubit(0, qubits - 1);
    std::uniform_int_distribution<int> shape(0, 6);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    std::vector<QGate> gates;
    // The loop runs until count is reached, because a two-qubit shape whose two qubits coincide
    // adds no gate.
    while (gates.size() < count) {
        const size_t a = qubit(engine);
        const size_t b = qubit(engine);
        switch (shape(engine)) {
        case 0:
            gates.push_back(make_gate(H, {a}));
            break;
        case 1:
            gates.push_back(make_gate(RZ, {a}, {angle(engine)}));
            break;
        case 2:
            gates.push_back(make_gate(RY, {a}, {angle(engine)}));
            break;
        case 3:
            if (a != b)
                gates.push_back(cnot(a, b));
            break;
        case 4:
            if (a != b)
                gates.push_back(make_gate(CZ, {a, b}));
            break;
        case 5:
            if (a != b)
                gates.push_back(make_gate(X, {b}, {a}, {}));
            break;
        default:
            if (a != b)
                gates.push_back(make_gate(RXX, {a, b}, {angle(engine)}));
        }
    }
    return gates;
}

/// A random placement of logical qubits 0 .. n-1 on distinct vertices.
Mapping random_mapping(std::mt19937& engine, size_t n, const DAG& chip)
{
    std::vector<int> vertices(chip.m_vertices.begin(), chip.m_vertices.end());
    // Shuffling with the caller's engine keeps the placement reproducible for a fixed seed.
    std::shuffle(vertices.begin(), vertices.end(), engine);
    Mapping mapping;
    // n must not exceed the vertex count, since only the first n shuffled vertices are taken.
    for (size_t logical = 0; logical < n; ++logical)
        mapping[static_cast<int>(logical)] = vertices[logical];
    return mapping;
}

size_t count_without_barriers(const std::vector<QGate>& gates)
{
    return static_cast<size_t>(
        std::count_if(gates.begin(), gates.end(), [](const QGate& g) { return g.gate_type() != BARRIER; }));
}

// ---------------------------------------------------------------- the three ways of working

TEST(RoutingPass, AnEmptyTopologyLeavesTheDagAsItIs)
{
    // The gates include qubit 5, which is off any small chip, and a three-qubit TOFFOLI, which a
    // chip run refuses; with an empty topology both must pass through unchanged.
    const std::vector<QGate> gates{make_gate(H, {0}), cnot(0, 5), make_gate(TOFFOLI, {0, 1, 2})};
    auto dag = tavrin_test::built_dag(gates);
    dag.m_qubit_mapping = {{0, 9}};
    RoutingPass("default", 1).operate(dag, parameter_for({}));
    EXPECT_EQ(describe(dag.gate_list()), describe(gates));
    EXPECT_EQ(dag.edges().size(), 1u);
    // Even a mapping that names a single qubit is left untouched.
    EXPECT_EQ(dag.m_qubit_mapping, (Mapping{{0, 9}}));
}

TEST(RoutingPass, AGeneratedLayoutRelabelsEveryGateAndInsertsNothing)
{
    auto dag = unbuilt_dag({make_gate(H, {0}), cnot(0, 1), make_gate(BARRIER, {0, 1, 2}), make_gate(TOFFOLI, {0, 1, 2}),
                            make_gate(X, {1}, {2}, {})});
    dag.m_qubit_mapping = {{0, 2}, {1, 0}, {2, 1}};
    dag.m_layout_generated = true;
    RoutingPass("default", 1).operate(dag, parameter_for(generate_topology(4, "linear")));
    // Each qubit, controls included, is renamed through the mapping: CNOT 0,1 becomes CNOT 2,0,
    // and the controlled X on 1 with control 2 becomes X 0 c=1.
    EXPECT_EQ(describe(dag.gate_list()), (Texts{"H 2", "CNOT 2,0", "BARRIER 2,0,1", "TOFFOLI 2,0,1", "X 0 c=1"}));
    EXPECT_EQ(dag.m_qubit_mapping, (Mapping{{0, 2}, {1, 0}, {2, 1}}));
    EXPECT_TRUE(dag.m_layout_generated);

    // A qubit the layout does not place would come out on no qubit at all.
    auto partial = unbuilt_dag({cnot(0, 1), make_gate(H, {2})});
    partial.m_qubit_mapping = {{0, 1}, {1, 0}};
    partial.m_layout_generated = true;
    EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>(
                  [&] { RoutingPass("default", 1).operate(partial, parameter_for(generate_topology(4, "linear"))); }),
              "The initial mapping has no physical qubit for logical qubit 2");
    // The refusal leaves the gates as they were.
    EXPECT_EQ(describe(partial.gate_list()), (Texts{"CNOT 0,1", "H 2"}));
}

TEST(RoutingPass, OneQubitGatesOnlyComeOutInInputOrderWithoutBarriersOrSwaps)
{
    const std::vector<QGate> gates{make_gate(H, {0}), make_gate(BARRIER, {0, 1}), make_gate(X, {1}),
                                   make_gate(RZ, {0}, {0.5}), make_gate(Measure, {2}, {1.0})};
    const auto chip = parameter_for(generate_topology(4, "linear")).coupling_graph;
    for (const bool given : {false, true}) {
        // Runs once with a starting layout and once without, so that both paths drop the barrier.
        const Mapping start = given ? Mapping{{0, 3}, {1, 1}, {2, 0}} : Mapping{};
        const auto dag = routed(gates, generate_topology(4, "linear"), "decay", start);
        const auto& at = dag.m_qubit_mapping;
        ASSERT_TRUE(mapping_fills_the_chip(at, chip, gates));
        if (given) {
            // The given mapping is kept, and logical 3, which no gate uses, takes the free vertex
            // 2.
            EXPECT_EQ(at, (Mapping{{0, 3}, {1, 1}, {2, 0}, {3, 2}}));
        }
        // The expected texts are built from the final mapping, because without a start the
        // placement is drawn.
        const Texts expected{"H " + std::to_string(at.at(0)), "X " + std::to_string(at.at(1)),
                             "RZ " + std::to_string(at.at(0)), "Measure " + std::to_string(at.at(2))};
        EXPECT_EQ(describe(dag.gate_list()), expected) << given;
    }
}

TEST(RoutingPass, AnEmptyCircuitGetsTheIdentityOnEveryVertex)
{
    // The vertices are 0, 1, 3 and 4, with no 2, so the identity covers only those.
    const auto dag = routed({}, {{0, 1}, {1, 3}, {3, 4}}, "default");
    EXPECT_EQ(dag.get_num_gates(), 0u);
    EXPECT_EQ(dag.m_qubit_mapping, (Mapping{{0, 0}, {1, 1}, {3, 3}, {4, 4}}));
}

// ---------------------------------------------------------------- refused input

TEST(RoutingPass, InputTheSearchCannotTakeIsRefusedBeforeTheDagChanges)
{
    struct Case {
        const char* what;
        std::vector<QGate> gates;
        Topology topology;
        Mapping mapping;
        std::string error;
    };
    const auto line4 = generate_topology(4, "linear");
    const Topology four_and_two{{0, 1}, {1, 2}, {2, 3}, {5, 6}};
    // In every case the pass must throw before changing the DAG or its mapping; the error text is
    // compared word for word.
    const std::vector<Case> cases{
        {"five qubits, component of four",
         {cnot(0, 1), cnot(2, 3), make_gate(H, {4})},
         four_and_two,
         {},
         "Your circuit contains 5 qubits that exceed the topology's range 4"},
        {"three-qubit gate",
         {cnot(0, 1), make_gate(TOFFOLI, {0, 1, 2})},
         line4,
         {},
         "You must send single/double quantum gates into this pass"},
        {"three-qubit gate, mapping given",
         {make_gate(TOFFOLI, {0, 1, 2})},
         line4,
         {{0, 0}, {1, 1}, {2, 2}},
         "You must send single/double quantum gates into this pass"},
        {"gate without a qubit",
         {make_gate(H, {})},
         line4,
         {},
         "You must send single/double quantum gates into this pass"},
        {"two-qubit gate on one qubit", {cnot(1, 1)}, line4, {}, "A two-qubit gate acts twice on qubit 1"},
        {"qubit beyond int",
         {make_gate(H, {size_t{1} << 31})},
         line4,
         {},
         "Qubit 2147483648 is beyond the range of qubit numbers routing handles"},
        // Starting mappings the search would read out of range or never finish with.
        {"two qubits on one",
         {cnot(0, 1)},
         line4,
         {{0, 2}, {1, 2}},
         "The initial mapping places logical qubits 0 and 1 both on physical qubit 2"},
        {"used qubit left out",
         {cnot(0, 1), make_gate(H, {2})},
         line4,
         {{0, 0}, {1, 1}},
         "The initial mapping has no physical qubit for logical qubit 2"},
        {"off the topology",
         {cnot(0, 1)},
         line4,
         {{0, 0}, {1, 7}},
         "The initial mapping places logical qubit 1 on 7, which is not a qubit of the topology"},
        {"negative logical qubit",
         {cnot(0, 1)},
         line4,
         {{0, 0}, {1, 1}, {-1, 2}},
         "The initial mapping names the logical qubit -1"},
        {"pair split over two components",
         {make_gate(H, {2}), cnot(0, 1)},
         four_and_two,
         {{0, 0}, {1, 5}, {2, 1}},
         "Logical qubits 0 and 1 share a two-qubit gate, but the initial mapping places them on unconnected parts "
         "of the topology"},
    };
    for (const auto& c : cases) {
        auto dag = unbuilt_dag(c.gates);
        dag.m_qubit_mapping = c.mapping;
        EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>(
                      [&] { RoutingPass("default", 1).operate(dag, parameter_for(c.topology)); }),
                  c.error)
            << c.what;
        // After each refusal, the gates and the starting mapping must be exactly as given.
        EXPECT_EQ(describe(dag.gate_list()), describe(c.gates)) << c.what;
        EXPECT_EQ(dag.m_qubit_mapping, c.mapping) << c.what;
    }
    // The QCircuit overload of operate always throws.
    EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>(
                  [] { RoutingPass("default", 1).operate(QCircuit(), parameter_for(generate_topology(3, "linear"))); }),
              "RoutingPass::operate(const QCircuit& circuit, const TranspilationParameter& param): this function is "
              "deprecated");
}

TEST(RoutingPass, QubitsOnSeparateComponentsAreFineWhenNoGateJoinsThem)
{
    // The pair goes on component {3,4} and the lone H on the other one; the expected order lists
    // both CNOTs before the H.
    const auto dag = routed({cnot(0, 1), make_gate(H, {2}), cnot(1, 0)}, {{0, 1}, {1, 2}, {3, 4}}, "decay",
                            {{0, 3}, {1, 4}, {2, 0}});
    EXPECT_EQ(describe(dag.gate_list()), (Texts{"CNOT 3,4", "CNOT 4,3", "H 0"}));
}

TEST(RoutingPass, AFailureInsideATrialReachesTheCallerAfterBothTrialsEnd)
{
    // A coupling graph whose component list lies: the trials place the pair
    // on two unconnected qubits and refuse it on their own threads.
    auto param = parameter_for({{0, 1}, {2, 3}});
    // The component list claims 0 and 2 form one part, although they are not connected.
    param.coupling_graph.m_largest_component = {0, 2};
    auto dag = unbuilt_dag({cnot(0, 1)});
    EXPECT_EQ(
        tavrin_test::thrown_text<std::runtime_error>([&] { RoutingPass("default", 1).operate(dag, param); }),
        "Logical qubits 0 and 1 share a two-qubit gate, but the initial mapping places them on unconnected parts of "
        "the topology");
    // After the failure, the DAG still holds only its input gate.
    EXPECT_EQ(describe(dag.gate_list()), (Texts{"CNOT 0,1"}));
}

// ---------------------------------------------------------------- the search, step by step

TEST(RoutingPass, HeuristicsChooseTheirSwapsAndTheMappingGivesFinalPositions)
{
    // Line 0-1-2-3, logical = physical. The front gate (0,2) can be closed by
    // (2,1) or (0,1), equal for the front-only score, so the earlier
    // candidate (2,1) wins; the look-ahead sees that 2 next meets 3 and moves
    // 0 instead: one SWAP of logical 0 and 1 on physical 0 and 1.
    // For the second SWAP of the front-only score, (3,2) and (1,2) both close
    // the gate; (1,2) touches the qubits just swapped, whose decay went down
    // by 0.001, and so scores less well.
    struct Case {
        std::string heuristic;
        Texts gates;
        Mapping mapping;
    };
    const std::vector<Case> cases{
        {"lookahead", {"SWAP 0,1", "CNOT 1,2", "CNOT 2,3"}, {{0, 1}, {1, 0}, {2, 2}, {3, 3}}},
        {"decay", {"SWAP 0,1", "CNOT 1,2", "CNOT 2,3"}, {{0, 1}, {1, 0}, {2, 2}, {3, 3}}},
        {"default", {"SWAP 2,1", "CNOT 0,1", "SWAP 3,2", "CNOT 1,2"}, {{0, 0}, {1, 3}, {2, 1}, {3, 2}}},
        {"anything else", {"SWAP 2,1", "CNOT 0,1", "SWAP 3,2", "CNOT 1,2"}, {{0, 0}, {1, 3}, {2, 1}, {3, 2}}},
    };
    for (const auto& c : cases) {
        // Each heuristic starts from the identity mapping on all four qubits; a name that is not
        // known behaves like default.
        const auto dag = routed({cnot(0, 2), cnot(2, 3)}, generate_topology(4, "linear"), c.heuristic,
                                {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
        EXPECT_EQ(describe(dag.gate_list()), c.gates) << c.heuristic;
        EXPECT_EQ(dag.m_qubit_mapping, c.mapping) << c.heuristic;
    }
}

TEST(RoutingPass, AfterAsManySwapsInARowAsQubitsTheSwapsGoAndAShortestPathJoinsThePair)
{
    // Logical 1 on 0, logical 0 on 4 of a line of five. The search moves 0
    // down, (4,3) and (3,2), which reaches the limit of two swaps (two used
    // qubits); left alone it would go on with (2,1). Both swaps go instead,
    // and the pair meets on the path from 1 to 0: 1 walks two steps up, 0 one
    // step down.
    for (const auto& heuristic : heuristics) {
        // Every heuristic must reach the same result here, because the forced fallback decides the
        // swaps.
        const auto dag = routed({cnot(0, 1)}, generate_topology(5, "linear"), heuristic, {{0, 4}, {1, 0}});
        EXPECT_EQ(describe(dag.gate_list()), (Texts{"SWAP 0,1", "SWAP 1,2", "SWAP 4,3", "CNOT 3,2"})) << heuristic;
        // Logical qubits 2, 3 and 4, which no gate uses, fill the vertices left free.
        EXPECT_EQ(dag.m_qubit_mapping, (Mapping{{0, 3}, {1, 2}, {2, 0}, {3, 1}, {4, 4}})) << heuristic;
    }
}

using RoutingPassSeeded = tavrin_test::SeededRandom;

TEST_F(RoutingPassSeeded, ARunWithoutAStartingLayoutDrawsOneOnTheLargestComponentFromTheSeed)
{
    // The two components are {0..5} and {7,8}; only the first is large enough to hold the three
    // qubits.
    const auto param = parameter_for({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {7, 8}});
    const RoutingPass pass("default", 1);
    const std::vector<QGate> gates{cnot(0, 1), cnot(1, 2), make_gate(H, {0}), cnot(2, 0)};
    const std::vector<std::vector<size_t>> qubits{{0, 1}, {1, 2}, {0}, {2, 0}};
    // Each entry gives the two qubits of a CNOT and its index in gates: the last CNOT is gate 3,
    // after the H.
    const auto queues = pass.get_q2_gates_layers_list({{0, 1, 0}, {1, 2, 1}, {2, 0, 3}});
    const auto search = [&](Mapping& mapping, bool layout_run) {
        std::atomic<bool> stop{false};
        return pass.sabre_mapping(gates, qubits, {0, 1, 2}, {3, 4, 5, 7, 8}, queues, {2}, param.coupling_graph, mapping,
                                  stop, "decay", layout_run);
    };
    std::set<std::pair<Texts, std::map<int, int>>> outcomes;
    // Seed 1 appears twice, so at most three distinct outcomes can come from four runs.
    for (const std::uint64_t seed : {1u, 2u, 3u, 1u}) {
        set_random_seed(seed);
        Mapping mapping;
        const auto dag = search(mapping, false);
        EXPECT_TRUE(two_qubit_gates_on_couplers(dag, param.coupling_graph));
        EXPECT_TRUE(mapping_fills_the_chip(mapping, param.coupling_graph, gates));
        for (const int logical : {0, 1, 2})
            EXPECT_LE(mapping.at(logical), 5) << "logical " << logical << " left the largest component";
        outcomes.insert({describe(dag.gate_list()), std::map<int, int>(mapping.begin(), mapping.end())});
    }
    EXPECT_LE(outcomes.size(), 3u); // the repeated seed repeats its run

    // A layout run emits nothing and only moves the layout.
    Mapping mapping{{0, 0}, {1, 1}, {2, 2}};
    // A layout run returns a DAG with no gates, while the mapping it moved must still fill the
    // chip.
    EXPECT_EQ(search(mapping, true).get_num_gates(), 0u);
    EXPECT_TRUE(mapping_fills_the_chip(mapping, param.coupling_graph, gates));
}

// ---------------------------------------------------------------- random circuits

enum class UnitaryCheck { none, half, every };

struct Chip {
    const char* name;
    Topology topology;
    size_t gate_count;
    /// The unitary costs 4^n per gate (about 14 ms a gate at 9 qubits): on
    /// the grid, each heuristic is checked once, alternating with and
    /// without a starting mapping.
    UnitaryCheck unitary;
};

std::vector<Chip> small_chips()
{
    return {{"line 6", generate_topology(6, "linear"), 18, UnitaryCheck::every},
            {"all-to-all 6", generate_topology(6, "all-to-all"), 18, UnitaryCheck::every},
            {"grid 3x3", generate_topology(8, "square"), 10, UnitaryCheck::half},
            {"line 10", generate_topology(10, "linear"), 40, UnitaryCheck::none},
            {"tokyo 20", tokyo_chip(), 60, UnitaryCheck::none}};
}

bool checks_unitary(const Chip& chip, size_t heuristic, bool given)
{
    // For half, the parity of heuristic index plus 1-if-given selects the run: index 0 checks
    // without a start, index 1 with one, index 2 without, so each heuristic is checked once.
    return chip.unitary == UnitaryCheck::every ||
           (chip.unitary == UnitaryCheck::half && (heuristic + (given ? 1 : 0)) % 2 == 0);
}

TEST(RoutingPass, RandomCircuitsAreRoutedOntoCouplersWithTheirUnitary)
{
    // The fixed seed makes the random circuits and mappings the same on every run.
    std::mt19937 engine(20240917);
    for (const auto& chip : small_chips()) {
        const auto chip_graph = parameter_for(chip.topology).coupling_graph;
        // The width is the vertex count, so gates and mappings cover every physical qubit.
        const size_t width = chip_graph.m_adj_mat.size();
        for (size_t h = 0; h < heuristics.size(); ++h) {
            for (const bool given : {false, true}) {
                const auto gates = random_unitary_gates(engine, chip.gate_count, width);
                const Mapping start = given ? random_mapping(engine, width, chip_graph) : Mapping{};
                const auto dag = routed(gates, chip.topology, heuristics[h], start);
                const std::string what =
                    std::string(chip.name) + " " + heuristics[h] + (given ? " from a mapping" : "");
                EXPECT_TRUE(two_qubit_gates_on_couplers(dag, chip_graph)) << what;
                EXPECT_TRUE(mapping_fills_the_chip(dag.m_qubit_mapping, chip_graph, gates)) << what;
                // Routing may only add SWAPs: the number of non-SWAP gates must equal the input
                // count.
                EXPECT_EQ(dag.get_num_gates() - swap_count(dag), gates.size()) << what;
                if (checks_unitary(chip, h, given)) {
                    EXPECT_TRUE(routes_the_input_unitary(dag, gates, width)) << what;
                }
            }
        }
    }
}

TEST(RoutingPass, CircuitsWithBarriersAndMeasurementsKeepEveryOtherGate)
{
    std::mt19937 engine(7);
    for (const auto& chip : small_chips()) {
        const auto chip_graph = parameter_for(chip.topology).coupling_graph;
        for (const auto& heuristic : heuristics) {
            auto gates = tavrin_test::random_gates(engine, 80, std::min<size_t>(chip_graph.m_adj_mat.size(), 8));
            // Gates on more than two qubits are dropped, since routing refuses them.
            gates.erase(std::remove_if(gates.begin(), gates.end(), [](const QGate& g) { return g.qubits_num() > 2; }),
                        gates.end());
            const auto dag = routed(gates, chip.topology, heuristic);
            EXPECT_TRUE(two_qubit_gates_on_couplers(dag, chip_graph)) << chip.name << " " << heuristic;
            // Barriers are dropped from the output, so they are left out of the expected count.
            EXPECT_EQ(dag.get_num_gates() - swap_count(dag), count_without_barriers(gates))
                << chip.name << " " << heuristic;
        }
    }
}

TEST(RoutingPass, GatesAlreadyOnCouplersUnderTheStartingLayoutNeedNoSwap)
{
    std::mt19937 engine(99);
    for (const auto& topology : {tokyo_chip(), generate_topology(15, "square")}) {
        const auto chip = parameter_for(topology).coupling_graph;
        const size_t width = chip.m_adj_mat.size();
        const auto start = random_mapping(engine, width, chip);
        // The inverse of the starting layout, used to pick logical pairs that already sit on
        // couplers.
        std::vector<int> logical_at(width);
        for (const auto& [logical, physical] : start)
            logical_at[static_cast<size_t>(physical)] = logical;
        std::uniform_int_distribution<size_t> edge(0, chip.m_edges.size() - 1);
        std::uniform_int_distribution<size_t> qubit(0, width - 1);
        std::vector<QGate> gates;
        for (int i = 0; i < 120; ++i) {
            const auto& coupler = chip.m_edges[edge(engine)];
            // Each CNOT joins the two logical qubits that the start puts on a random coupler, so
            // no SWAP is ever needed.
            gates.push_back(cnot(static_cast<size_t>(logical_at[static_cast<size_t>(coupler[0])]),
                                 static_cast<size_t>(logical_at[static_cast<size_t>(coupler[1])])));
            gates.push_back(make_gate(H, {qubit(engine)}));
        }
        for (const auto& heuristic : heuristics) {
            const auto dag = routed(gates, topology, heuristic, start);
            EXPECT_EQ(swap_count(dag), 0u) << heuristic;
            EXPECT_EQ(dag.get_num_gates(), gates.size()) << heuristic;
            // With no SWAP, the final mapping must equal the start.
            EXPECT_EQ(dag.m_qubit_mapping, start) << heuristic;
        }
    }
}

// ---------------------------------------------------------------- with the layout pass and the driver

TEST(RoutingPass, ALayoutFromTheLayoutPassIsRoutedWithoutSwaps)
{
    const tavrin_test::ScopedMatchBudget budget;
    LayoutPass layout("default", 1);
    RoutingPass routing("default", 1);
    Transpiler transpiler({layout, routing});
    const auto chip = parameter_for(generate_topology(8, "square")).coupling_graph;
    QCircuit ring;
    // A four-cycle fits a square of the grid, so the layout pass can place it exactly and routing
    // has nothing to insert.
    ring << cnot(0, 1) << cnot(1, 2) << cnot(2, 3) << cnot(3, 0) << make_gate(H, {4});
    const auto dag = transpiler.transpile(ring, generate_topology(8, "square"), "default", "default", "decay",
                                          "default", "default", "default", 2, {});
    EXPECT_TRUE(dag.m_layout_generated);
    EXPECT_EQ(swap_count(dag), 0u);
    EXPECT_TRUE(two_qubit_gates_on_couplers(dag, chip));

    QCircuit triangle;
    // The grid has no odd cycle, so a triangle cannot fit; the layout is not generated, and
    // routing needs at least one SWAP.
    triangle << cnot(0, 1) << cnot(1, 2) << cnot(2, 0);
    const auto routed_triangle = transpiler.transpile(triangle, generate_topology(8, "square"), "default", "default",
                                                      "decay", "default", "default", "default", 2, {});
    EXPECT_FALSE(routed_triangle.m_layout_generated);
    EXPECT_GE(swap_count(routed_triangle), 1u);
    EXPECT_TRUE(two_qubit_gates_on_couplers(routed_triangle, chip));
}

TEST(RoutingPass, ConcurrentRunsSharingThePassDecideTheEmptyTopologyEachForItself)
{
    // One pass object serves runs with and without a chip at the same time.
    const RoutingPass pass("default", 1);
    const std::vector<QGate> gates{cnot(0, 3), make_gate(H, {1}), cnot(1, 2)};
    const auto line = parameter_for(generate_topology(4, "linear"), "decay");
    const auto none = parameter_for({});
    std::atomic<int> failures{0};
    const auto run = [&](const TranspilationParameter& param, bool expect_routed) {
        for (int i = 0; i < 20; ++i) {
            auto dag = unbuilt_dag(gates);
            pass.operate(dag, param);
            // A routed DAG carries the final mapping; an untouched one none.
            const bool was_routed = !dag.m_qubit_mapping.empty();
            const bool as_expected = expect_routed ? two_qubit_gates_on_couplers(dag, param.coupling_graph)
                                                   : describe(dag.gate_list()) == describe(gates);
            // Failures are counted in an atomic, and the test checks the count once both threads
            // have joined.
            if (was_routed != expect_routed || !as_expected)
                ++failures;
        }
    };
    // std::cref passes references to the parameters, which outlive both joins.
    std::thread with_chip(run, std::cref(line), true);
    std::thread without_chip(run, std::cref(none), false);
    with_chip.join();
    without_chip.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
