/*
 * Tests QCircuit's bookkeeping: generated names, reported qubits, moves, dagger and control runs
 * and how they nest, clear, and remapping with lists or maps, including the messages for bad
 * input. Circuits are built with circuit_of and read back by describing gate_operations. Each
 * expectation therefore lists the flattened gates in execution order, with their controls and
 * dagger marks.
 */
#include "Core/QuantumCircuit/QCircuit.h"
#include "support/CircuitBuilders.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Zorvex3;
using tavrin_test::thrown_text;
using Descriptions = std::vector<std::string>;
using tavrin_test::describe;
using tavrin_test::make_gate;

// Gates are appended in list order.
QCircuit circuit_of(const std::vector<QGate>& gates)
{
    QCircuit circuit;
    for (const auto& gate : gates)
        circuit << gate;
    return circuit;
}

TEST(QCircuit, NameComesFromGeneratorAndCopiesKeepIt)
{
    const QCircuit first;
    const QCircuit second;
    // Parses the digits that follow the "QCircuit_" prefix with std::stol.
    const auto number = [](const QCircuit& c) { return std::stol(c.name().substr(std::string("QCircuit_").size())); };
    EXPECT_EQ(first.name().rfind("QCircuit_", 0), 0U);
    // No other circuit is created between first and second, so their numbers differ by exactly
    // one.
    EXPECT_EQ(number(second), number(first) + 1);
    const QCircuit copy = second;
    EXPECT_EQ(copy.name(), second.name());
}

TEST(QCircuit, DeclaredQubitsAreReportedBeforeUsedOnes)
{
    QCircuit circuit(3);
    circuit << make_gate(X, {5});
    // Declared qubits 0 to 2 come first, then qubit 5 used by the gate.
    EXPECT_EQ(circuit.qubits(), (std::vector<size_t>{0, 1, 2, 5}));
}

TEST(QCircuit, MovedFromCircuitStaysUsable)
{
    QCircuit source(2);
    source << make_gate(X, {3});
    const QCircuit target = std::move(source);
    EXPECT_EQ(target.qubits(), (std::vector<size_t>{0, 1, 3}));
    // Whatever a moved-from circuit holds, it takes appends and answers queries.
    source << make_gate(H, {5});
    const auto qubits = source.qubits();
    EXPECT_NE(std::find(qubits.begin(), qubits.end(), 5U), qubits.end());
}

// A dagger reverses the current operations and marks each one. A second dagger after appending H 3
// moves H 3, marked, to the front and undoes the first run.
TEST(QCircuit, DaggerReversesAndLaterAppendsStayOutsideTheRun)
{
    QCircuit circuit = circuit_of({make_gate(X, {0}), make_gate(Y, {1}), make_gate(Z, {2})});
    circuit.dagger_in_place();
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"Z 2 dag", "Y 1 dag", "X 0 dag"}));
    EXPECT_TRUE(circuit.is_dagger(0));

    circuit << make_gate(H, {3});
    circuit.dagger_in_place();
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"H 3 dag", "X 0", "Y 1", "Z 2"}));
    EXPECT_EQ(circuit.dagger_runs(), (std::vector<QCircuit::DaggerRun>{{1, true}, {3, false}}));

    const auto once = circuit.gate_operations();
    // Two more daggers must give back the same list.
    circuit.dagger_in_place().dagger_in_place();
    EXPECT_EQ(describe(circuit.gate_operations()), describe(once));
}

TEST(QCircuit, DaggerCopyLeavesOriginalAlone)
{
    const QCircuit circuit = circuit_of({make_gate(X, {0}), make_gate(Y, {1})});
    const QCircuit daggered = circuit.dagger();
    EXPECT_FALSE(circuit.is_dagger(0));
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"X 0", "Y 1"}));
    EXPECT_EQ(describe(daggered.gate_operations()), (Descriptions{"Y 1 dag", "X 0 dag"}));
}

// Setting true twice reverses only once, and setting false afterwards restores the plain order.
TEST(QCircuit, SetDaggerSetsTheStateAskedFor)
{
    QCircuit circuit = circuit_of({make_gate(X, {0}), make_gate(Y, {1})});
    circuit.set_dagger(false);
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"X 0", "Y 1"}));
    circuit.set_dagger(true);
    circuit.set_dagger(true);
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"Y 1 dag", "X 0 dag"}));
    circuit.set_dagger(false);
    EXPECT_FALSE(circuit.is_dagger(0));
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"X 0", "Y 1"}));
}

// A control reaches only the operations present when it is added: Z 3 gets 4 but not 2. Qubits are
// reported controls first, then targets.
TEST(QCircuit, ControlsReachOnlyOperationsHeldWhenAdded)
{
    QCircuit circuit = circuit_of({make_gate(X, {0}), make_gate(Y, {1})});
    circuit.control_in_place({2});
    circuit << make_gate(Z, {3});
    circuit.control_in_place({4});
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"X 0 c=2,4", "Y 1 c=2,4", "Z 3 c=4"}));
    EXPECT_EQ(circuit.control_qubits(), (std::vector<size_t>{2, 4}));
    EXPECT_EQ(circuit.qubits(), (std::vector<size_t>{2, 4, 0, 1, 3}));
    EXPECT_EQ(circuit.target_qubits(), (std::vector<size_t>{0, 1, 3}));
}

TEST(QCircuit, ControlsOfEmptyCircuitReachNoGate)
{
    QCircuit circuit;
    // The control on an empty circuit reaches no gate, but qubit 7 is still listed. control() adds
    // 3 only to the copy.
    circuit.add_control_in_place({7});
    circuit << make_gate(X, {0});
    EXPECT_EQ(circuit.control_qubits(), (std::vector<size_t>{7}));
    EXPECT_EQ(circuit.qubits(), (std::vector<size_t>{7, 0}));
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"X 0"}));
    const QCircuit controlled = circuit.control({3});
    EXPECT_EQ(describe(controlled.gate_operations()), (Descriptions{"X 0 c=3"}));
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"X 0"}));
}

TEST(QCircuit, RefusesControlOnUsedQubit)
{
    QCircuit circuit = circuit_of({make_gate(CNOT, {0, 1})});
    // Qubit 1 is a target of the CNOT, so it is refused after 5 has already been added. Adding 5
    // again is then refused as well.
    EXPECT_EQ(thrown_text([&] { circuit.control_in_place({5, 1}); }), "You have set an illegal control qubit 1.");
    // The qubit before the refused one stays added.
    EXPECT_EQ(circuit.control_qubits(), (std::vector<size_t>{5}));
    EXPECT_EQ(thrown_text([&] { circuit.control_in_place({5}); }), "You have set an illegal control qubit 5.");
}

TEST(QCircuit, NestedCircuitControlledByTwoRunsFlattens)
{
    QCircuit inner = circuit_of({make_gate(X, {0})});
    QCircuit outer;
    outer << inner;
    outer.control_in_place({5});
    outer << make_gate(Y, {1});
    outer.control_in_place({6});
    // The nested X gets both runs, 5 and 6, while Y 1, added after the first run, gets only 6.
    EXPECT_EQ(describe(outer.gate_operations()), (Descriptions{"X 0 c=5,6", "Y 1 c=6"}));
}

TEST(QCircuit, NestedRunsApplyInsideOuterRuns)
{
    QCircuit inner = circuit_of({make_gate(X, {0}), make_gate(Y, {1})});
    inner.dagger_in_place();
    inner.control_in_place({2});
    QCircuit outer;
    outer << make_gate(H, {4}) << inner;
    outer.dagger_in_place();
    // The outer dagger puts the nested circuit before H 4. The nested circuit's own dagger cancels
    // it, so X and Y come out unmarked and in their first order.
    EXPECT_EQ(describe(outer.gate_operations()), (Descriptions{"X 0 c=2", "Y 1 c=2", "H 4 dag"}));
    // Passing true leaves out H 4 dag but keeps the nested circuit's gates.
    EXPECT_EQ(describe(outer.gate_operations(true)), (Descriptions{"X 0 c=2", "Y 1 c=2"}));
}

TEST(QCircuit, DaggerAfterPartialControlKeepsControlsOnTheirOperations)
{
    QCircuit circuit = circuit_of({make_gate(X, {0}), make_gate(Y, {1})});
    circuit.control_in_place({2});
    circuit << make_gate(Z, {3});
    circuit.dagger_in_place();
    // Z 3 comes first after reversal and keeps no control, since it was appended after control 2.
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"Z 3 dag", "Y 1 c=2 dag", "X 0 c=2 dag"}));
}

TEST(QCircuit, ClearKeepsQubitsButOldRunsReachNoNewOperation)
{
    QCircuit circuit = circuit_of({make_gate(X, {0}), make_gate(Y, {1})});
    circuit.control_in_place({4});
    circuit.dagger_in_place();
    circuit.clear();
    // Qubits survive clear; the later dagger reaches only H 2, appended after clear.
    EXPECT_EQ(circuit.qubits(), (std::vector<size_t>{4, 0, 1}));
    EXPECT_TRUE(circuit.gate_operations().empty());
    circuit << make_gate(H, {2});
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"H 2"}));
    circuit.dagger_in_place();
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"H 2 dag"}));
}

TEST(QCircuit, RemapWithListMovesSortedQubitsInOrder)
{
    QCircuit circuit = circuit_of({make_gate(CNOT, {3, 1})});
    // Sorted qubits 1 and 3 take the first two list entries, so 1 becomes 7 and 3 becomes 5,
    // giving CNOT 5,7. The third entry is left unused.
    circuit.remap({7, 5, 9});
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"CNOT 5,7"}));
    EXPECT_EQ(circuit.qubits(), (std::vector<size_t>{5, 7}));
}

TEST(QCircuit, RemapHandlesHugeIndicesWithoutATableAsLongAsThem)
{
    QCircuit circuit = circuit_of({make_gate(CNOT, {size_t{1} << 40, 2})});
    // Sorted, qubit 2 becomes 0 and qubit 2^40 becomes 1, giving CNOT 1,0.
    circuit.remap({0, 1});
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"CNOT 1,0"}));
}

TEST(QCircuit, RemapRewritesControlRunsNestedCircuitsAndCache)
{
    QCircuit inner = circuit_of({make_gate(X, {1})});
    inner.control_in_place({2});
    QCircuit circuit = circuit_of({make_gate(H, {0})});
    circuit << inner;
    circuit.control_in_place({3});
    ASSERT_EQ(circuit.qubits(), (std::vector<size_t>{3, 0, 2, 1}));
    // Qubits 0 to 3 in sorted order become 10 to 13, in controls and nested gates too. qubits()
    // keeps its reporting order with the new numbers.
    circuit.remap({10, 11, 12, 13});
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"H 10 c=13", "X 11 c=12,13"}));
    EXPECT_EQ(circuit.control_qubits(), (std::vector<size_t>{13}));
    EXPECT_EQ(circuit.qubits(), (std::vector<size_t>{13, 10, 11, 12}));

    // A map renames only its keys: 10 becomes 0 and the rest stay.
    circuit.remap(std::map<size_t, size_t>{{10, 0}});
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"H 0 c=13", "X 11 c=12,13"}));
    EXPECT_EQ(circuit.qubits(), (std::vector<size_t>{13, 0, 11, 12}));
}

TEST(QCircuit, RemapRefusesBadListsAndChangesNothing)
{
    struct Case {
        std::vector<int> new_qubits;
        std::string message;
    };
    const std::vector<Case> cases{
        {{7}, "remap qubits size error."},
        {{7, -1}, "remap_qubits contains negative values."},
        {{7, 7}, "remap_qubits contains duplicate values."},
    };
    for (const auto& c : cases) {
        QCircuit circuit = circuit_of({make_gate(CNOT, {0, 1})});
        tavrin_test::StderrCapture capture;
        EXPECT_EQ(thrown_text([&] { circuit.remap(c.new_qubits); }), c.message);
        // Only the size error is also written to stderr, prefixed with "remap "; every refusal
        // leaves the CNOT unchanged.
        const bool reported = capture.text().find("remap " + c.message) != std::string::npos;
        EXPECT_EQ(reported, c.message == "remap qubits size error.") << c.message;
        EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"CNOT 0,1"}));
    }
    QCircuit circuit = circuit_of({make_gate(CNOT, {0, 1})});
    EXPECT_EQ(thrown_text([&] {
                  circuit.remap(std::map<size_t, size_t>{{0, 1}, {1, 1}});
              }),
              "remap map contains duplicate bits: 1");
    // Even on an empty circuit, a list holding -1 is refused with std::invalid_argument.
    EXPECT_THROW(QCircuit().remap({-1}), std::invalid_argument);
}

} // namespace
