/*
 * Checks how a program is broken into plain operations and rebuilt. operations() and
 * flatten_operations() inline circuits, applying a circuit's dagger, and also inline nested plain
 * programs, while measurements, Kraus nodes and loop programs stay single entries. flatten()
 * returns a renamed copy whose branch programs keep their name, conditions and arms.
 * gate_operations() gathers gates from every branch arm, to_circuit() keeps them in the same
 * order, and fusion() merges circuits into gates while leaving measurements and Kraus nodes in
 * place.
 */
#include "Core/QuantumCircuit/QProg.h"
#include "support/CircuitBuilders.h"
#include "support/ElementDescriptions.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using Descriptions = std::vector<std::string>;
using tavrin_test::describe;
using tavrin_test::describe_elements;
using tavrin_test::make_gate;

// Wraps one gate in a program, so a branch arm or loop body can be built in one call.
QProg single_gate_program(GateType kind, size_t qubit)
{
    QProg program;
    program << make_gate(kind, {qubit});
    return program;
}

TEST(QProgFlatten, OperationsExpandCircuitsAndNestedPlainPrograms)
{
    QCircuit circuit;
    circuit << make_gate(X, {0}) << make_gate(Y, {1});
    // The dagger reverses the circuit, which is why the expected list below has Y 1 before X 0.
    circuit.dagger_in_place();
    QProg inner;
    inner << circuit << QMeasure(1, 0);
    const QProg loop = QProg::create_while(CBitConditionExpression({0}), single_gate_program(H, 2));
    QProg program;
    program << make_gate(H, {3}) << inner << Karus({0}, {}) << loop;

    // H 3 comes first, then the inner program inlined (its daggered circuit expanded, then its
    // measurement), then the Kraus node, and last the loop left as one program entry.
    const Descriptions expected{"H 3", "Y 1 dag", "X 0 dag", "M 1", "karus", "prog kind 1"};
    EXPECT_EQ(describe_elements(program.operations()), expected);
    EXPECT_EQ(describe_elements(program.flatten_operations()), expected);
    // A loop program's operations are its elements, unchanged.
    EXPECT_EQ(describe_elements(loop.operations()), (Descriptions{"prog kind 3"}));
}

TEST(QProgFlatten, FlattenOfPlainProgramIsNewAndBranchesKeepTheirShape)
{
    QCircuit arm_circuit;
    arm_circuit << make_gate(X, {1});
    arm_circuit.control_in_place({0});
    QProg arm;
    arm << arm_circuit;
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), arm);
    branch.add_condition_branch(CBitConditionExpression::else_condition(), single_gate_program(H, 1));
    QProg program;
    program << make_gate(H, {0}) << branch;

    // The program holds a branch, so flatten has to go into it; the outer result gets a new name
    // while the branch keeps its own.
    const QProg flat = program.flatten();
    EXPECT_NE(flat.name(), program.name());
    ASSERT_EQ(flat.elements().size(), 2U);
    const auto& flat_branch = std::get<QProg>(flat.elements()[1]);
    EXPECT_EQ(flat_branch.name(), branch.name());
    EXPECT_EQ(flat_branch.branch_exps().size(), 2U);
    EXPECT_TRUE(flat_branch.branch_exps()[1].is_else());
    // The arm's circuit was controlled on qubit 0, so the flattened arm holds a single gate
    // carrying that control.
    const auto& flat_arm = std::get<QProg>(flat_branch.elements()[0]);
    EXPECT_EQ(describe_elements(flat_arm.elements()), (Descriptions{"X 1 c=0"}));
    // Holding a branch makes the flattened program count as control flow.
    EXPECT_TRUE(flat.is_control_flow());

    QProg broken = QProg::create_branch();
    // Appending a gate with << puts a non-program element into a branch, and flatten is expected
    // to fail when it reads that element as an arm.
    broken << make_gate(X, {0});
    try {
        (void)broken.flatten();
        FAIL() << "an arm that is not a program was accepted";
    } catch (const std::bad_variant_access& e) {
        EXPECT_STREQ(e.what(), "Unexpected index");
    }
}

TEST(QProgFlatten, GateOperationsReachEveryArmAndFilterTwoQubitGates)
{
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), single_gate_program(H, 4));
    QProg program;
    program << make_gate(CNOT, {0, 1}) << make_gate(X, {2}, {0}, {}) << make_gate(Y, {3})
            << make_gate(X, {2}, {0, 1}, {}) << QMeasure(0, 0) << branch;
    // With false, every gate is listed in order, including H 4 from inside the branch arm. With
    // true, only gates on exactly two qubits (controls counted) remain: CNOT and the singly
    // controlled X stay, while the doubly controlled X and the single-qubit gates drop.
    EXPECT_EQ(tavrin_test::describe(program.gate_operations(false)),
              (Descriptions{"CNOT 0,1", "X 2 c=0", "Y 3", "X 2 c=0,1", "H 4"}));
    EXPECT_EQ(tavrin_test::describe(program.gate_operations(true)), (Descriptions{"CNOT 0,1", "X 2 c=0"}));

    // to_circuit keeps the same gate sequence and leaves out the measurement.
    const QCircuit circuit = program.to_circuit();
    EXPECT_EQ(tavrin_test::describe(circuit.gate_operations()),
              (Descriptions{"CNOT 0,1", "X 2 c=0", "Y 3", "X 2 c=0,1", "H 4"}));
}

TEST(QProgFlatten, FusionKeepsMeasurementsAndKarusNodes)
{
    QCircuit circuit;
    circuit << make_gate(X, {0}) << make_gate(GATE_NOP, {1});
    circuit.dagger_in_place();
    QProg program;
    program << circuit << QMeasure(0, 0) << Karus({1}, {});
    // Fusion leaves the NOP gate out of the result, while the daggered X, the measurement and the
    // Kraus node keep their order; qubit 1 is still reported and one classical bit is used.
    program.fusion();
    EXPECT_EQ(describe_elements(program.elements()), (Descriptions{"X 0 dag", "M 0", "karus"}));
    EXPECT_EQ(program.qubits(), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(program.cbits_num(), 1U);

    const std::string old_name = circuit.name();
    // Fusing a circuit on its own gives it a new name.
    circuit.fusion();
    EXPECT_NE(circuit.name(), old_name);
    EXPECT_EQ(describe(circuit.gate_operations()), (Descriptions{"X 0 dag"}));

    QProg empty;
    // Fusing an empty program leaves it empty.
    empty.fusion();
    EXPECT_TRUE(empty.elements().empty());
}

} // namespace
