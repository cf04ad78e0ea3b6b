/*
 * Exercises the layering and counting queries of QCircuit and QProg. These are the greedy splitter
 * that packs each gate's qubit set into layers, depth with and without its flag, operation counts
 * and two-qubit gate counts. It also covers operation layers that can open nested circuits or
 * programs by name. The local helper turns each layer into readable names, so expected layer
 * shapes can be written as literals. Gates come from make_gate in the test support, built from a
 * kind and lists of qubits.
 */
#include "Core/QuantumCircuit/CircuitLayers.h"
#include "support/CircuitBuilders.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using Layers = std::vector<std::vector<size_t>>;
using Counts = std::unordered_map<std::string, int>;
using tavrin_test::make_gate;

/// Each layer as the names of its operations ("circuit" for a nested circuit).
std::vector<std::vector<std::string>> layer_names(const std::vector<std::vector<QProgOperation>>& layers)
{
    // The variant alternatives are tried in turn. Anything that is not a gate, measure or circuit
    // is reported as "prog", which is how nested programs appear in the expectations below.
    std::vector<std::vector<std::string>> names;
    for (const auto& layer : layers) {
        names.emplace_back();
        for (const auto& operation : layer) {
            const auto& element = operation.m_operation;
            if (const auto* gate = std::get_if<QGate>(&element))
                names.back().push_back(tavrin_test::describe(*gate));
            else if (std::holds_alternative<QMeasure>(element))
                names.back().push_back("measure");
            else if (std::holds_alternative<QCircuit>(element))
                names.back().push_back("circuit");
            else
                names.back().push_back("prog");
        }
    }
    return names;
}

TEST(CircuitLayers, GreedyLayeringKeepsOrderOnEveryQubit)
{
    // Each case pairs the qubit set of each gate with the expected layers of gate indices.
    struct Case {
        Layers sets;
        Layers layers;
    };
    // In the first case gate 2 shares qubit 0 with gate 0, so it moves to the second layer with
    // gate 1. In the third case the gate with an empty set is left out of every layer. No sets
    // give no layers.
    const std::vector<Case> cases{
        {{{0, 1}, {1, 2}, {0}}, {{0}, {1, 2}}},
        // The waiting second set blocks qubit 1 in the first pass.
        {{{0}, {0, 1}, {1}}, {{0}, {1}, {2}}},
        {{{0}, {}, {1}}, {{0, 2}}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utils::seperate_into_different_layers(c.sets), c.layers);
}

TEST(CircuitLayers, EmptyCircuitHasNoMeasures)
{
    // A default-constructed circuit returns zero or empty from every query, including operation
    // layers asked for with no options.
    const QCircuit circuit;
    EXPECT_EQ(circuit.depth(false), 0U);
    EXPECT_TRUE(circuit.count_ops(false).empty());
    EXPECT_EQ(circuit.num_2q_gate(), 0);
    EXPECT_TRUE(circuit.get_qubits_of_gates().empty());
    EXPECT_TRUE(circuit.layers_of_gate().empty());
    EXPECT_TRUE(circuit.layers_of_operation({}).empty());
}

TEST(CircuitLayers, GateLayersDepthAndSplit)
{
    QCircuit circuit;
    // H on 0 and X on 2 share no qubit and form layer 0. CNOT needs qubit 0 after H, so it forms
    // layer 1.
    circuit << make_gate(H, {0}) << make_gate(CNOT, {0, 1}) << make_gate(X, {2});
    EXPECT_EQ(circuit.layers_of_gate(), (Layers{{0, 2}, {1}}));
    EXPECT_EQ(circuit.depth(false), 2U);
    // With the flag set the depth is 1, matching the one layer that holds the two-qubit gate.
    EXPECT_EQ(circuit.depth(true), 1U);
    // Each entry pairs the single-qubit gate indices of a layer (first) with its two-qubit gate
    // indices (second).
    const auto split = circuit.layer_of_gate_with_single_double_gates_seperated();
    ASSERT_EQ(split.size(), 2U);
    EXPECT_EQ(split[0].first, (std::vector<size_t>{0, 2}));
    EXPECT_TRUE(split[0].second.empty());
    EXPECT_TRUE(split[1].first.empty());
    EXPECT_EQ(split[1].second, (std::vector<size_t>{1}));
}

TEST(CircuitLayers, QubitPairsOfGates)
{
    QCircuit circuit;
    // Qubits are listed in the order given: SWAP keeps {4, 2}, and X with a second list {5} gives
    // {1, 5}.
    circuit << make_gate(H, {3}) << make_gate(SWAP, {4, 2}) << make_gate(X, {1}, {5}, {});
    EXPECT_EQ(circuit.get_qubits_of_gates(), (Layers{{3}, {4, 2}, {1, 5}}));
    // Gates built with controls only have no first target; their qubits stand in.
    QCircuit without_targets;
    without_targets << make_gate(X, {}, {6}, {}) << make_gate(X, {}, {7, 8}, {});
    EXPECT_EQ(without_targets.get_qubits_of_gates(), (Layers{{6}, {7, 8}}));
    // This gate has three qubits, so all three queries below throw. Each throws the message that
    // names get_qubits_of_gates.
    circuit << make_gate(X, {0}, {1, 2}, {});
    for (const auto& call :
         std::vector<std::function<void()>>{[&] { circuit.get_qubits_of_gates(); }, [&] { circuit.layers_of_gate(); },
                                            [&] { circuit.layer_of_gate_with_single_double_gates_seperated(); }}) {
        // A try block is used instead of EXPECT_THROW so the exact message can be compared.
        try {
            call();
            FAIL() << "a three-qubit gate was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "QCircuit::get_qubits_of_gates not support circuits with more than two qubits");
        }
    }
}

TEST(CircuitLayers, CountsSeeControlRunsButTwoQubitCountDoesNot)
{
    QCircuit circuit;
    circuit << make_gate(X, {0});
    // After qubit 1 is added as a control over the whole circuit, count_ops names the gate CX. Yet
    // num_2q_gate stays 0, because the added control is seen by the counts but not by the
    // two-qubit count.
    circuit.control_in_place({1});
    EXPECT_EQ(circuit.count_ops(false), (Counts{{"CX", 1}}));
    EXPECT_EQ(circuit.num_2q_gate(), 0);
    EXPECT_EQ(circuit.depth(true), 1U);

    QCircuit outer;
    outer << circuit << make_gate(CZ, {2, 3}) << make_gate(X, {4}, {2, 3}, {});
    // Only the CZ counts as a two-qubit gate here. The nested controlled X is not counted, and the
    // last gate has three qubits.
    EXPECT_EQ(outer.num_2q_gate(), 1);
    EXPECT_EQ(outer.count_ops(false), (Counts{{"CX", 1}, {"CZ", 1}, {"CCX", 1}}));
}

TEST(CircuitLayers, OperationLayersExpandByOptions)
{
    QCircuit inner;
    inner << make_gate(H, {0}) << make_gate(X, {1});
    QCircuit circuit;
    // The empty circuit appended here yields no entry in any layer.
    circuit << make_gate(Y, {2}) << inner << QCircuit() << make_gate(Z, {0});

    using Names = std::vector<std::vector<std::string>>;
    // With no options the nested circuit stays a single "circuit" entry beside Y on 2, and Z on 0
    // waits for it. The key "all" with 1 opens every nested circuit, and the circuit's own name
    // with 1 opens just that one. Its name with 0 leaves it closed.
    EXPECT_EQ(layer_names(circuit.layers_of_operation({})), (Names{{"Y 2", "circuit"}, {"Z 0"}}));
    EXPECT_EQ(layer_names(circuit.layers_of_operation({{"all", 1}})), (Names{{"Y 2", "H 0", "X 1"}, {"Z 0"}}));
    EXPECT_EQ(layer_names(circuit.layers_of_operation({{inner.name(), 1}})), (Names{{"Y 2", "H 0", "X 1"}, {"Z 0"}}));
    EXPECT_EQ(layer_names(circuit.layers_of_operation({{inner.name(), 0}})), (Names{{"Y 2", "circuit"}, {"Z 0"}}));

    // The runs of the circuit being layered are applied first.
    circuit.control_in_place({5});
    // Once control 5 is added, every operation carries qubit 5, so each one lands in a layer of
    // its own.
    EXPECT_EQ(layer_names(circuit.layers_of_operation({{"all", 1}})),
              (Names{{"Y 2 c=5"}, {"H 0 c=5"}, {"X 1 c=5"}, {"Z 0 c=5"}}));
}

TEST(CircuitLayers, ProgramMeasuresAndLayers)
{
    QProg program;
    program << make_gate(H, {0}) << make_gate(CNOT, {0, 1}) << make_gate(H, {2});
    EXPECT_EQ(program.depth(false), 2U);
    EXPECT_EQ(QProg().depth(false), 0U);

    QProg counted;
    // Program counts name each gate by its total number of controls: X, CX and CCX.
    counted << make_gate(X, {0}) << make_gate(X, {1}, {0}, {}) << make_gate(X, {2}, {0, 1}, {});
    EXPECT_EQ(counted.count_ops(false), (Counts{{"X", 1}, {"CX", 1}, {"CCX", 1}}));

    using Names = std::vector<std::vector<std::string>>;
    QProg first;
    first << make_gate(H, {0}) << make_gate(X, {1}) << make_gate(CNOT, {0, 1}) << make_gate(H, {2});
    // H 0, X 1 and H 2 touch separate qubits and share the first layer. CNOT must wait for qubits
    // 0 and 1.
    EXPECT_EQ(layer_names(first.layers_of_operation({})), (Names{{"H 0", "X 1", "H 2"}, {"CNOT 0,1"}}));
    QProg second;
    second << make_gate(H, {0}) << make_gate(CNOT, {0, 1}) << make_gate(X, {1}) << QMeasure(2, 0) << Karus({2}, {});
    // The measure on qubit 2 joins the first layer. The Karus entry appears in no layer, and X 1
    // follows the CNOT.
    EXPECT_EQ(layer_names(second.layers_of_operation({})), (Names{{"H 0", "measure"}, {"CNOT 0,1"}, {"X 1"}}));

    QProg nested;
    nested << make_gate(Y, {3}) << QMeasure(3, 1);
    QProg outer;
    outer << nested << make_gate(Z, {3});
    // With no options the nested program is a single "prog" entry. "All" with 1 opens it but drops
    // its measure. Its name with 2 keeps the measure, which waits on qubit 3 after Y.
    EXPECT_EQ(layer_names(outer.layers_of_operation({})), (Names{{"prog"}, {"Z 3"}}));
    EXPECT_EQ(layer_names(outer.layers_of_operation({{"all", 1}})), (Names{{"Y 3"}, {"Z 3"}}));
    EXPECT_EQ(layer_names(outer.layers_of_operation({{nested.name(), 2}})), (Names{{"Y 3"}, {"measure"}, {"Z 3"}}));
}

} // namespace
