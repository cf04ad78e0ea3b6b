/*
 * Checks QProg's bookkeeping of qubits and classical bits, names, construction limits and branch
 * rules. Qubit lists start with any declared register and then add indices in first-use order,
 * while counts are one past the highest index. Classical bits follow the same scheme, and
 * measurement queries cover top-level measurements only. Branch programs take
 * CBitConditionExpression conditions, whose key ignores bit order, and refuse a second arm with
 * the same key; plain programs refuse branch operations altogether.
 */
#include "Core/QuantumCircuit/QProg.h"
#include "support/CircuitBuilders.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Zorvex3;
using tavrin_test::thrown_text;
using Qubits = std::vector<size_t>;
using tavrin_test::make_gate;

// Program with a single X gate, used as a branch arm or loop body.
QProg single_gate_program(size_t qubit)
{
    QProg program;
    program << make_gate(X, {qubit});
    return program;
}

TEST(QProg, EmptyProgramUsesNothing)
{
    const QProg program;
    EXPECT_TRUE(program.qubits().empty());
    EXPECT_EQ(program.qubits_num(), 0U);
    EXPECT_TRUE(program.cbits().empty());
    EXPECT_EQ(program.cbits_num(), 0U);
    EXPECT_EQ(program.kind(), QProg::PLAIN_PROG);
    EXPECT_FALSE(program.is_control_flow());
}

TEST(QProg, QubitCacheKeepsDeclaredThenFirstUseOrder)
{
    // A declared register of 3 lists 0, 1, 2 first; the later X on qubit 5 adds 5 and raises the
    // count to 6.
    QProg declared(3);
    declared << make_gate(X, {5});
    EXPECT_EQ(declared.qubits(), (Qubits{0, 1, 2, 5}));
    EXPECT_EQ(declared.qubits_num(), 6U);

    QProg program;
    program << make_gate(X, {4}) << make_gate(Y, {1});
    EXPECT_EQ(program.qubits(), (Qubits{4, 1}));
    EXPECT_EQ(program.qubits_num(), 5U);

    // Appends after a query are picked up by the next one.
    QCircuit circuit;
    circuit << make_gate(CNOT, {7, 2});
    circuit.control_in_place({9});
    // The circuit's control 9 is listed before its targets 7 and 2, followed by the Kraus qubit,
    // the measured qubit and the nested program's qubit; the highest, 11, gives a count of 12.
    program << circuit << Karus({8}, {}) << QMeasure(6, 0) << single_gate_program(11);
    EXPECT_EQ(program.qubits(), (Qubits{4, 1, 9, 7, 2, 8, 6, 11}));
    EXPECT_EQ(program.qubits_num(), 12U);
}

TEST(QProg, MovedFromProgramStaysUsable)
{
    QProg source(2);
    source << make_gate(X, {3});
    const QProg target = std::move(source);
    // The target keeps the declared 0 and 1 plus qubit 3.
    EXPECT_EQ(target.qubits(), (Qubits{0, 1, 3}));
    // Whatever a moved-from program holds, it takes appends and answers queries.
    source << make_gate(H, {5});
    // Only the presence of 5 and a count of at least 6 are required of the moved-from program.
    const auto qubits = source.qubits();
    EXPECT_NE(std::find(qubits.begin(), qubits.end(), 5U), qubits.end());
    EXPECT_GE(source.qubits_num(), 6U);
}

TEST(QProg, ClassicalBitsAndMeasurementQueries)
{
    QProg nested;
    nested << QMeasure(4, 7);
    QProg program;
    program << QMeasure(0, 3) << QMeasure(2, 1);
    // The highest bit, 3, gives a count of 4.
    EXPECT_EQ(program.cbits_num(), 4U);
    program << nested << QMeasure(0, 3);
    // Bits appear in first-use order with the repeated 3 listed once, and the nested bit 7 lifts
    // the count to 8.
    EXPECT_EQ(program.cbits(), (Qubits{3, 1, 7}));
    EXPECT_EQ(program.cbits_num(), 8U);
    // The nested qubit 4 and bit 7 are absent here, and the repeated measurement of qubit 0 into
    // bit 3 appears once in each list.
    EXPECT_EQ(program.measure_cbits(), (Qubits{1, 3}));
    EXPECT_EQ(program.measure_qubits(), (Qubits{0, 2}));
    const auto nodes = program.get_measure_nodes();
    // Measure nodes keep every top-level measurement in program order, the repeat included.
    ASSERT_EQ(nodes.size(), 3U);
    EXPECT_EQ(std::get<QMeasure>(nodes[1]).get_cbit().m_index, 1U);
}

TEST(QProg, NamesAndConstruction)
{
    const QProg first;
    const QProg second(2);
    // Names are "QProg_" followed by a number; each construction takes the next number, and a copy
    // keeps its source's name.
    const auto number = [](const QProg& p) { return std::stol(p.name().substr(std::string("QProg_").size())); };
    EXPECT_EQ(number(second), number(first) + 1);
    const QProg copy = second;
    EXPECT_EQ(copy.name(), second.name());
    EXPECT_EQ(copy.qubits(), (Qubits{0, 1}));

    QCircuit circuit;
    circuit << make_gate(H, {1});
    const QProg from_circuit(circuit);
    ASSERT_EQ(from_circuit.elements().size(), 1U);
    // A program built from a circuit holds it as one element rather than as its gates.
    EXPECT_TRUE(std::holds_alternative<QCircuit>(from_circuit.elements()[0]));
}

TEST(QProg, AQubitCountBeyondTheRegistersBoundIsRefusedAsItWasAsked)
{
    for (const size_t count : {size_t{1} << 31, size_t{1} << 32, size_t{1000000000000}}) {
        // Counts from 2^31 upward are refused, with the message quoting the count exactly as it
        // was asked.
        EXPECT_EQ(thrown_text<std::invalid_argument>([count] { QProg{count}; }),
                  "size of quantum register " + std::to_string(count) + " is too large: at most 2147483647");
    }
}

TEST(CBitConditionExpression, TextAndKey)
{
    const CBitConditionExpression condition({1, 0});
    // The text follows the given bit order, while the key is the same for {1, 0} and {0, 1}: it
    // hashes the sorted bits written with a comma after each.
    EXPECT_EQ(condition.to_string("c"), "c[1],c[0]");
    EXPECT_EQ(condition.key(), CBitConditionExpression({0, 1}).key());
    EXPECT_EQ(condition.key(), std::hash<std::string>{}("0,1,"));
    EXPECT_NE(condition.key(), CBitConditionExpression({0, 2}).key());
    const auto otherwise = CBitConditionExpression::else_condition();
    EXPECT_TRUE(otherwise.is_else());
    EXPECT_EQ(otherwise.to_string("c"), "");
    EXPECT_EQ(otherwise.key(), std::hash<std::string>{}(""));
    EXPECT_EQ(CBitConditionExpression({}).to_string("c"), "");
}

TEST(QProg, BranchRefusesArmsOverSameBits)
{
    QProg branch = QProg::create_branch();
    EXPECT_EQ(branch.kind(), QProg::BRANCH_PROG);
    EXPECT_TRUE(branch.is_control_flow());
    branch.add_condition_branch(CBitConditionExpression({1, 0}), single_gate_program(0));
    branch.add_condition_branch(CBitConditionExpression::else_condition(), single_gate_program(1));
    const std::string same = "Shouldn't use same CBitConditionExpression";
    // {0, 1} has the same key as the {1, 0} arm, and a second else arm repeats the else key; both
    // are refused without adding an element.
    EXPECT_EQ(thrown_text([&] { branch.add_condition_branch(CBitConditionExpression({0, 1}), QProg()); }), same);
    EXPECT_EQ(thrown_text([&] { branch.add_condition_branch(CBitConditionExpression::else_condition(), QProg()); }),
              same);
    EXPECT_EQ(branch.elements().size(), 2U);
    EXPECT_EQ(branch.branch_exps().size(), 2U);
    // The branch's qubits come from its arms, 0 and 1.
    EXPECT_EQ(branch.qubits(), (Qubits{0, 1}));

    // After the arms are finished, a late arm is still checked against all arms.
    branch.finished_branch();
    EXPECT_EQ(thrown_text([&] { branch.add_condition_branch(CBitConditionExpression({0, 1}), QProg()); }), same);
    // Arms over new bits are still accepted after finishing, and this arm's qubit 3 joins the
    // list.
    branch.add_condition_branch(CBitConditionExpression({2}), single_gate_program(3));
    EXPECT_EQ(branch.qubits(), (Qubits{0, 1, 3}));
}

TEST(QProg, BranchOperationsOnPlainProgramAreRefused)
{
    QProg plain;
    // A plain program refuses all three branch operations.
    EXPECT_EQ(thrown_text([&] { plain.add_condition_branch(CBitConditionExpression({0}), QProg()); }),
              "The prog is not branch qprog, shouldn't add_condition_branch");
    EXPECT_EQ(thrown_text([&] { plain.branch_exps(); }), "The prog is not branch qprog. Shouldn't use branch_exps()");
    EXPECT_EQ(thrown_text([&] { plain.finished_branch(); }),
              "The prog is not branch qprog, shouldn't finished_branch()");
}

TEST(QProg, ControlFlowFlagFollowsNestedBranchesAndLoops)
{
    const QProg loop = QProg::create_while(CBitConditionExpression({1}), single_gate_program(0));
    EXPECT_EQ(loop.kind(), QProg::WHILE_PROG);
    // while_condition gives access to the loop's condition bits.
    EXPECT_EQ(loop.while_condition()->bits(), (Qubits{1}));
    QProg outer;
    outer << single_gate_program(2);
    EXPECT_FALSE(outer.is_control_flow());
    // Appending a loop makes the outer program control flow, while the nested plain program before
    // it did not.
    outer << loop;
    EXPECT_TRUE(outer.is_control_flow());
}

} // namespace
