/*
 * Tests the statements that are not plain gates: MEASURE, BARRIER, classical assignments, RESET,
 * and the condition expressions used by branches. Most cases read a whole QProg. Others build a
 * statement parser on a bare text, where nothing has been declared, so both totals are 0. The
 * measurements helper pulls the (qubit, bit) pairs out of a program, and the Conditions fixture
 * parses one condition and checks where the parser stopped.
 */
#include "Compiler/IRQProgNodeCollectorParser.h"
#include "support/HalvetIRText.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using CompilerParser::CompilerError;
using CompilerParser::Token;
using tavrin_test::gate_texts;
using tavrin_test::read_failure;
using V = std::vector<std::string>;

/// The measurements of a program as (qubit, classical bit) pairs, in order.
std::vector<std::pair<size_t, size_t>> measurements(const QProg& program)
{
    std::vector<std::pair<size_t, size_t>> pairs;
    // std::get_if returns null for any element that is not a QMeasure, so gates and other elements
    // are skipped.
    for (const auto& element : program.elements())
        if (const auto* measure = std::get_if<QMeasure>(&element))
            pairs.emplace_back(measure->get_qubit(), measure->get_cbit().m_index);
    return pairs;
}

TEST(NonGateStatements, MeasureOneQubitOrEveryQubitIntoItsBit)
{
    using Pairs = std::vector<std::pair<size_t, size_t>>;
    // The register form measures qubit i into bit i, for every declared qubit.
    EXPECT_EQ(measurements(QProg("QINIT 3\nCREG 3\nMEASURE q,c", false)), (Pairs{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(measurements(QProg("QINIT 3\nCREG 2\nMEASURE q[2],c[1]", false)), (Pairs{{2, 1}}));

    // With both totals 0 nothing is measured, and the read finds no element.
    auto empty = tavrin_test::statement_parser("MEASURE q,c");
    // The bare parser has no QINIT or CREG, so the register form covers zero qubits and adds no
    // node.
    empty->parseProgram();
    EXPECT_TRUE(empty->node_collector().get_nodes().empty());

    const std::pair<const char*, std::string> failures[] = {
        {"QINIT 3\nCREG 2\nMEASURE q,c",
         "Error: For \"MEASURE q c\", qbits' total num should be same as cbits'. Here, they are different."},
        // A measured qubit must be declared like any other.
        {"QINIT 1\nCREG 2\nMEASURE q[1],c[0]", "add_measure_literal too little qubits is allocated"},
        // The register form ends at "c"; the "[" starts no statement.
        {"QINIT 1\nCREG 1\nMEASURE q,c[0]", "Error:\n\t<Expected> HalvetIR Statement\n\t<Problem> The string is "
                                            "invalid halvetir string.It's [\n\t<Result> Exit.\n"},
    };
    for (const auto& [text, message] : failures)
        EXPECT_EQ(read_failure<std::runtime_error>(text).message, message) << text;
    // After "c" in the indexed form a "[" is required, so the end of input fails the expect.
    EXPECT_EQ(read_failure<CompilerError>("QINIT 1\nCREG 1\nMEASURE q[0],c").message,
              "Expected '[', got 'EOF'.\nExpected(int) '54', got(int) '62'.");
}

TEST(NonGateStatements, BarriersCoverTheirListTheRegisterOrNothing)
{
    // A lone q covers every declared qubit. A list that mixes q with indexed qubits keeps only the
    // indexed ones, so "q,q[1]" gives BARRIER 1.
    const std::pair<const char*, V> cases[] = {
        {"QINIT 3\nBARRIER q", {"BARRIER 0,1,2"}},
        {"QINIT 3\nBARRIER q[0],q[2]", {"BARRIER 0,2"}},
        {"QINIT 3\nBARRIER q,q[1]", {"BARRIER 1"}},
        // The writer's barrier over no qubits is a bare BARRIER.
        {"QINIT 3\nBARRIER\nH q[0]\nBARRIER", {"BARRIER ", "H 0", "BARRIER "}},
    };
    for (const auto& [text, gates] : cases)
        EXPECT_EQ(gate_texts(QProg(text, false)), gates) << text;
    // Once the list has started, a bare q must be followed by an index.
    EXPECT_EQ(read_failure<CompilerError>("QINIT 3\nBARRIER q[0],q").message,
              "Expected '[', got 'EOF'.\nExpected(int) '54', got(int) '62'.");
    EXPECT_EQ(read_failure("QINIT 3\nBARRIER q[0],q[3]").message, "too little qubits is allocated");
}

TEST(NonGateStatements, AssignmentsAreEvaluatedAndLeaveNothing)
{
    // Both assignments are evaluated and dropped, leaving only the gate. c[3] is accepted even
    // though no CREG is declared.
    EXPECT_EQ(gate_texts(QProg("QINIT 1\nc[3] = 1.5\nH q[0]\nc[0] = 2 * PI", false)), V{"H 0"});
    // The value must reduce to a number, so a bare name fails when it is evaluated.
    EXPECT_EQ(read_failure("QINIT 1\nc[0] = x\nH q[0]").message, "Error: <Pos>:IdentifierExpression getFP");
}

TEST(NonGateStatements, ResetIsRefusedAsAnException)
{
    const auto failure = read_failure<std::runtime_error>("QINIT 2\nRESET q[0],q[1]");
    const std::string message = "Compiler | BuildQProg | QProgNodeCollector | add_reset_literal | Warrnig: The Reset "
                                "operation will be ok in future.Now, it doesn't work.Exit.\n";
    EXPECT_EQ(failure.message, message);
    EXPECT_EQ(failure.report, message);
}

class Conditions : public ::testing::Test {
protected:
    // Parses one condition on a bare parser and checks the kind of the token it stopped on. The
    // default is the end of input.
    std::vector<size_t> condition(const std::string& text, Token::Kind left = Token::EndOfFile)
    {
        auto parser = tavrin_test::statement_parser(text);
        auto bits = parser->parse_condition_expression();
        EXPECT_EQ(parser->currentKind(), left) << text;
        return bits;
    }
};

TEST_F(Conditions, ListBitsInTheOrderWritten)
{
    EXPECT_EQ(condition("c[2],c[0]"), (std::vector<size_t>{2, 0}));
    // A bare c inside a list adds no bits, so only the indexed bits 1 and 0 remain, in the order
    // written.
    EXPECT_EQ(condition("c[1],c,c[0]"), (std::vector<size_t>{1, 0}));
    EXPECT_EQ(condition("c"), std::vector<size_t>{});
    // A bare c ends the condition at once, leaving the comma unread.
    EXPECT_EQ(condition("c,c[1]", Token::Comma), std::vector<size_t>{});
    // Bits are not compared with CREG: the writer declares only measured bits.
    EXPECT_EQ(condition("c[1048575]"), std::vector<size_t>{1048575});
}

TEST_F(Conditions, RefuseBitsNoRegisterHolds)
{
    // An index of -1 reaches the range check as 2^64 - 1. The limit of 1048576 bits makes 1048575
    // the highest index allowed.
    const std::pair<const char*, std::string> cases[] = {
        {"c[-1]", "Classical bit 18446744073709551615 of a condition is out of range: a register holds 1048576 bits "
                  "at most."},
        {"c[0],c[1048576]", "Classical bit 1048576 of a condition is out of range: a register holds 1048576 bits at "
                            "most."},
        {"c[0],q[1]", "Expected 'c', got 'q'.\nExpected(int) '132', got(int) '131'."},
    };
    for (const auto& [text, message] : cases) {
        // Captures standard error so that each case's error report does not reach the test output.
        tavrin_test::StderrCapture errors;
        auto parser = tavrin_test::statement_parser(text);
        EXPECT_EQ(tavrin_test::thrown_text<CompilerError>([&] { parser->parse_condition_expression(); }), message);
    }
}

} // namespace
