/*
 * Checks the exact text written for programs and circuits in a line-based IR. A whole program or
 * circuit is headed by QINIT and CREG, each one past the highest index used and at least 1. Gates
 * follow one per line, with parameters at the requested number of decimals and wrapped in CONTROL
 * and DAGGER blocks. Loops and branches become QWHILE and QIF blocks. A single element's ir_str
 * writes its line and raises the highest-index counters passed by reference.
 */
#include "Core/QuantumCircuit/HalvetIRWriter.h"
#include "support/CircuitBuilders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace Zorvex3;
using tavrin_test::make_gate;

// Puts one gate in a program so its text carries the header.
QProg single_gate_program(const QGate& gate)
{
    QProg program;
    program << gate;
    return program;
}

TEST(HalvetIRWriter, EmptyProgramDeclaresOneQubitAndOneBit)
{
    // Even an empty program declares one qubit and one classical bit.
    EXPECT_EQ(QProg().halvetir(8), "QINIT 1\nCREG 1\n");
}

TEST(HalvetIRWriter, BellProgram)
{
    QProg program;
    program << make_gate(H, {0}) << make_gate(CNOT, {0, 1}) << QMeasure(0, 0) << QMeasure(1, 1);
    // QINIT 2 and CREG 2 come from qubit 1 and bit 1, each the highest index plus one.
    EXPECT_EQ(program.halvetir(8), "QINIT 2\nCREG 2\nH q[0]\nCNOT q[0],q[1]\nMEASURE q[0],c[0]\nMEASURE q[1],c[1]\n");
}

TEST(HalvetIRWriter, GateLines)
{
    struct Case {
        QGate gate;
        unsigned precision;
        std::string text;
    };
    // X on qubit 4 alone gives QINIT 5, since the header counts up to the highest index; CP is
    // written CR, RPHI as RPhi, and controls keep the order given.
    const std::vector<Case> cases{
        {make_gate(X, {4}), 8, "QINIT 5\nCREG 1\nX q[4]\n"},
        {make_gate(RX, {0}, {M_PI / 2}), 8, "QINIT 1\nCREG 1\nRX q[0],(1.57079633)\n"},
        {make_gate(RX, {0}, {M_PI / 2}), 2, "QINIT 1\nCREG 1\nRX q[0],(1.57)\n"},
        {make_gate(RZ, {1}, {-0.5}), 8, "QINIT 2\nCREG 1\nRZ q[1],(-0.50000000)\n"},
        {make_gate(CP, {0, 1}, {0.5}), 8, "QINIT 2\nCREG 1\nCR q[0],q[1],(0.50000000)\n"},
        {make_gate(RPHI, {0}, {0.1, 0.2}), 8, "QINIT 1\nCREG 1\nRPhi q[0],(0.10000000,0.20000000)\n"},
        // TOFFOLI flips its smallest qubit; text names the flipped qubit last.
        {make_gate(TOFFOLI, {0, 1, 2}), 8, "QINIT 3\nCREG 1\nTOFFOLI q[1],q[2],q[0]\n"},
        {make_gate(TOFFOLI, {4, 0, 2}), 8, "QINIT 5\nCREG 1\nTOFFOLI q[4],q[2],q[0]\n"},
        {make_gate(RX, {0}, {2}, {0.5}).dagger(), 8,
         "QINIT 3\nCREG 1\nCONTROL q[2]\nDAGGER\nRX q[0],(0.50000000)\nENDDAGGER\nENDCONTROL\n"},
        {make_gate(U3, {1}, {3, 0}, {0.1, 0.2, 0.3}), 3,
         "QINIT 4\nCREG 1\nCONTROL q[3],q[0]\nU3 q[1],(0.100,0.200,0.300)\nENDCONTROL\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(single_gate_program(c.gate).halvetir(c.precision), c.text);
}

TEST(HalvetIRWriter, ParametersRoundExactlyAtEveryPrecision)
{
    struct Case {
        double value;
        unsigned precision;
        std::string text;
    };
    // Digits come from the double's exact binary value: 0.125 and 0.375 are exact ties going to
    // the even last digit, and 2.5 at precision 0 gives 2 with no point.
    const std::vector<Case> cases{
        {0.125, 2, "0.12"}, // an exact tie rounds to even
        {0.375, 2, "0.38"},
        {2.5, 0, "2"},
        {0.1, 20, "0.10000000000000000555"}, // the double's exact expansion
        {-0.0, 8, "-0.00000000"},
        {1e20, 1, "100000000000000000000.0"},
        // 2^256, exact in a double, written wider than the short form's buffer.
        {std::ldexp(1.0, 256), 60,
         "115792089237316195423570985008687907853269984665640564039457584007913129639936." + std::string(60, '0')},
        {0.5, 70, "0." + std::string(1, '5') + std::string(69, '0')},
        {std::numeric_limits<double>::infinity(), 8, "inf"},
    };
    for (const auto& c : cases) {
        size_t qubit = 0;
        EXPECT_EQ(make_gate(RZ, {0}, {c.value}).ir_str(qubit, c.precision), "RZ q[0],(" + c.text + ")\n")
            << c.value << " with " << c.precision;
    }
}

TEST(HalvetIRWriter, ElementMembersRaiseTheHighestIndices)
{
    // The counter holds the highest qubit index seen, not a count: CNOT on 2 and 3 leaves it at 6,
    // and H on 9 raises it to 9.
    size_t qubit = 6;
    EXPECT_EQ(make_gate(CNOT, {2, 3}).ir_str(qubit, 8), "CNOT q[2],q[3]\n");
    EXPECT_EQ(qubit, 6U);
    EXPECT_EQ(make_gate(H, {9}).ir_str(qubit, 8), "H q[9]\n");
    EXPECT_EQ(qubit, 9U);
    size_t cbit = 0;
    EXPECT_EQ(QMeasure(11, 4).ir_str(qubit, cbit), "MEASURE q[11],c[4]\n");
    EXPECT_EQ(qubit, 11U);
    EXPECT_EQ(cbit, 4U);
}

TEST(HalvetIRWriter, ProgramCircuitsAreWrittenAsTheirGates)
{
    QCircuit circuit;
    circuit << make_gate(H, {0}) << make_gate(S, {1});
    circuit.control_in_place({2});
    circuit.dagger_in_place();
    QProg program;
    program << circuit;
    // Inside a program the controlled, daggered circuit is written gate by gate, each in its own
    // blocks and in reverse order, S before H.
    EXPECT_EQ(program.halvetir(8), "QINIT 3\nCREG 1\n"
                                   "CONTROL q[2]\nDAGGER\nS q[1]\nENDDAGGER\nENDCONTROL\n"
                                   "CONTROL q[2]\nDAGGER\nH q[0]\nENDDAGGER\nENDCONTROL\n");
}

TEST(HalvetIRWriter, NestedPlainProgramsAreSplicedInPlace)
{
    QCircuit circuit;
    circuit << make_gate(CZ, {1, 2});
    circuit.dagger_in_place();
    QProg inner;
    inner << circuit << QMeasure(2, 1);
    QProg loop_body;
    loop_body << make_gate(X, {0});
    QProg program;
    program << make_gate(H, {0}) << inner << QProg::create_while(CBitConditionExpression({1}), loop_body)
            << make_gate(Y, {3});
    // The inner plain program is written inline rather than as a block; CREG 2 follows from the
    // measurement into c[1].
    const std::string expected = "QINIT 4\nCREG 2\nH q[0]\nDAGGER\nCZ q[1],q[2]\nENDDAGGER\nMEASURE q[2],c[1]\n"
                                 "QWHILE c[1]\nX q[0]\nQENDWHILE\nY q[3]\n";
    EXPECT_EQ(program.halvetir(8), expected);
    // The flattened program reads the same.
    EXPECT_EQ(program.flatten().halvetir(8), expected);
}

TEST(HalvetIRWriter, BranchProgram)
{
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), single_gate_program(make_gate(X, {1})));
    branch.add_condition_branch(CBitConditionExpression::else_condition(), single_gate_program(make_gate(H, {1})));
    branch.finished_branch();
    // An arm with condition bits opens QIF, the else arm becomes QELSE, and QENDIF closes the
    // block.
    EXPECT_EQ(branch.halvetir(8), "QINIT 2\nCREG 1\nQIF c[0]\nX q[1]\nQELSE\nH q[1]\nQENDIF\n");

    QProg chain = QProg::create_branch();
    chain.add_condition_branch(CBitConditionExpression({1, 0}), single_gate_program(make_gate(X, {0})));
    chain.add_condition_branch(CBitConditionExpression({2}), single_gate_program(make_gate(Y, {0})));
    QProg program;
    program << QMeasure(0, 2) << chain;
    // Both condition bits are listed in the order given, the second arm becomes QELSEIF, and
    // QENDIF is written even though finished_branch was not called.
    EXPECT_EQ(program.halvetir(8), "QINIT 1\nCREG 3\nMEASURE q[0],c[2]\nQIF c[1],c[0]\nX q[0]\nQELSEIF c[2]\n"
                                   "Y q[0]\nQENDIF\n");

    size_t qubit = 0;
    size_t cbit = 0;
    // A branch program with no arms writes nothing.
    EXPECT_EQ(QProg::create_branch().ir_str(qubit, cbit, 8), "");
}

TEST(HalvetIRWriter, LoopProgram)
{
    QProg body;
    body << QMeasure(0, 1) << make_gate(X, {0});
    const QProg loop = QProg::create_while(CBitConditionExpression({1}), body);
    EXPECT_EQ(loop.halvetir(8), "QINIT 1\nCREG 2\nQWHILE c[1]\nMEASURE q[0],c[1]\nX q[0]\nQENDWHILE\n");
}

TEST(HalvetIRWriter, BadArmsAreRefused)
{
    QProg with_gate_arm = QProg::create_branch();
    with_gate_arm << make_gate(X, {0});
    with_gate_arm.add_condition_branch(CBitConditionExpression({0}), QProg());
    try {
        // A gate put into a branch program with << is not an arm, and writing it throws
        // std::bad_variant_access.
        with_gate_arm.halvetir(8);
        FAIL() << "a gate arm was written";
    } catch (const std::bad_variant_access& e) {
        EXPECT_STREQ(e.what(), "Unexpected index");
    }
}

TEST(HalvetIRWriter, KrausNodeBecomesCommentWithWarning)
{
    QProg program;
    program << make_gate(H, {0}) << Karus({0}, {}) << make_gate(X, {1});
    tavrin_test::StderrCapture capture;
    const auto text = program.halvetir(8);
    // The Karus node becomes a comment line between its neighbouring gates.
    EXPECT_EQ(text, "QINIT 2\nCREG 1\nH q[0]\n// Karus\nX q[1]\n");
    EXPECT_EQ(capture.text(),
              "Warrning: \n\t<Code Pos> QProg\n\t<Note> The QProg Node is Karus, it will not be show\n");
}

TEST(HalvetIRWriter, CircuitTextReadsAsTheSameCircuit)
{
    QCircuit circuit;
    circuit << make_gate(H, {0}) << make_gate(CNOT, {0, 1});
    EXPECT_EQ(circuit.halvetir(8), "QINIT 2\nCREG 1\nH q[0]\nCNOT q[0],q[1]\n");

    // Daggered as a whole: a DAGGER block around the original order, which a
    // reader daggers (reverses) back into the stored circuit.
    circuit.dagger_in_place();
    // A circuit daggered as a whole keeps its stored order inside one DAGGER block, followed by an
    // empty line.
    EXPECT_EQ(circuit.halvetir(8), "QINIT 2\nCREG 1\nDAGGER\nH q[0]\nCNOT q[0],q[1]\nENDDAGGER\n\n");

    QCircuit controlled;
    controlled << make_gate(X, {0}) << circuit;
    controlled.control_in_place({3});
    // The control covers every operation, so one CONTROL block holds X and the nested DAGGER
    // block.
    EXPECT_EQ(controlled.halvetir(8),
              "QINIT 4\nCREG 1\nCONTROL q[3]\nX q[0]\nDAGGER\nH q[0]\nCNOT q[0],q[1]\nENDDAGGER\n\nENDCONTROL\n\n");

    // Runs that cover only some operations: the flattened gates.
    controlled << make_gate(Y, {2});
    // Y is added after the control, so no single block covers every operation; each gate gets its
    // own blocks, the daggered part reversed, and Y is written bare.
    EXPECT_EQ(controlled.halvetir(8), "QINIT 4\nCREG 1\nCONTROL q[3]\nX q[0]\nENDCONTROL\n"
                                      "CONTROL q[3]\nDAGGER\nCNOT q[0],q[1]\nENDDAGGER\nENDCONTROL\n"
                                      "CONTROL q[3]\nDAGGER\nH q[0]\nENDDAGGER\nENDCONTROL\nY q[2]\n");
}

} // namespace
