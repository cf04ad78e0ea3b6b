/*
 * Tests the HalvetIR statement reader through whole programs read into Zorvex3::QProg, and through
 * a statement parser built on a bare text. The tests cover how statements are split, the errors
 * for unexpected tokens, how QINIT and CREG bound the statements after them, the register size
 * limit and the refusal of include. read_failure gives both the thrown message and the report
 * written alongside it, so each case checks both. The ReaderRegisterBound fixture changes the
 * process-wide ReaderLimits and restores them after every test.
 */
#include "Compiler/IRQProgNodeCollectorParser.h"
#include "Compiler/ReaderLimits.h"
#include "support/HalvetIRText.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

namespace {

using CompilerParser::CompilerError;
using CompilerParser::ReaderLimits;
using CompilerParser::Token;
using tavrin_test::gate_texts;
using tavrin_test::read_failure;
using V = std::vector<std::string>;

std::string invalid_statement(const std::string& token)
{
    // Builds the exact message a statement gets when it starts with an unexpected token, with the
    // token rendered as the scanner prints it.
    return "Error:\n\t<Expected> HalvetIR Statement\n\t<Problem> The string is invalid halvetir string.It's " + token +
           "\n\t<Result> Exit.\n";
}

TEST(IRQProgNodeCollectorParser, DelimitsStatementsByTheirTokensAlone)
{
    const Zorvex3::QProg lines("QINIT 2\nCREG 1\nH q[0]\nMEASURE q[0],c[0]\n", false);
    const Zorvex3::QProg one_line("QINIT 2 CREG 1 H q[0] MEASURE q[0],c[0]", false);
    for (const auto* program : {&lines, &one_line}) {
        // The two elements are the H gate and the measurement. QINIT and CREG add no element.
        ASSERT_EQ(program->elements().size(), 2U);
        EXPECT_EQ(gate_texts(*program), V{"H 0"});
        EXPECT_EQ(program->measure_qubits(), std::vector<size_t>{0});
    }
    // Comments are skipped, pragma comments too.
    EXPECT_EQ(gate_texts(Zorvex3::QProg("// i 1 2\nQINIT 1 /* block */ H q[0] // end", false)), V{"H 0"});
}

TEST(IRQProgNodeCollectorParser, ReportsAStatementThatStartsWithAnUnexpectedToken)
{
    const std::pair<const char*, std::string> cases[] = {
        {"foo", "Identifier (foo)"},
        {"halvetir", "halvetir"},
        {"QINIT 1\nq[0]", "q"},
        {"QINIT 1\n1.5", "FloatLiteral (1.5)"},
        {"QINIT 1\nh q[0]", "Identifier (h)"},
        {"QINIT 1\nNOT q[0]", "NOT"},
        {"QINIT 1\nMS q[0],q[1]", "Identifier (MS)"},
        // User-defined gates are not read yet.
        {"QINIT 1\nQGATE g a\nH a\nENDQGATE", "QGATE"},
        // A closing token at the program level closes nothing.
        {"QINIT 1\nH q[0]\nENDDAGGER", "ENDDAGGER"},
        {"QINIT 1\nQENDIF", "QENDIF"},
        {"}", "}"},
        {"QELSE", "QELSE"},
    };
    for (const auto& [text, token] : cases) {
        const auto failure = read_failure<std::runtime_error>(text);
        EXPECT_EQ(failure.message, invalid_statement(token)) << text;
        // For these failures the report is the message itself, with no line and column prefix.
        EXPECT_EQ(failure.report, failure.message) << text;
    }
}

TEST(IRQProgNodeCollectorParser, DeclarationsTakeAnIntegerLiteral)
{
    const auto failure = read_failure<CompilerError>("QINIT 2.5");
    EXPECT_EQ(failure.message, "Expected 'Integer_Literal', got 'FloatLiteral'.\nExpected(int) '116', got(int) '117'.");
    // Column 7 is where "2.5" starts, after the six characters of "QINIT ".
    EXPECT_EQ(failure.report, "Error at line 1, column 7: " + failure.message + "\n");
}

TEST(IRQProgNodeCollectorParser, EachDeclarationBoundsTheStatementsAfterIt)
{
    EXPECT_EQ(read_failure("H q[0]").message, "too little qubits is allocated");
    // A later QINIT raises the bound only for the statements after it. Here q[3] fails because, at
    // that point, only 2 qubits are declared.
    EXPECT_EQ(read_failure("QINIT 2\nH q[3]\nQINIT 4").message, "too little qubits is allocated");
    EXPECT_EQ(gate_texts(Zorvex3::QProg("QINIT 2\nH q[1]\nQINIT 4\nH q[3]", false)), (V{"H 1", "H 3"}));
    // CREG 1 allows only bit 0, so c[1] fails.
    EXPECT_EQ(read_failure("QINIT 4\nCREG 1\nMEASURE q[0],c[1]").message,
              "add_measure_literal too little cbits is allocated");
}

class ReaderRegisterBound : public ::testing::Test {
protected:
    // Restores the default limits so that a limit set by one test never reaches the next.
    void TearDown() override { ReaderLimits::reset(); }
};

TEST_F(ReaderRegisterBound, RefusesNegativeAndOversizedTotals)
{
    // The default register size is 1048576 (2^20). The limit is inclusive, so 1048576 is allowed
    // and 1048577 is refused.
    ASSERT_EQ(ReaderLimits::get().register_size, 1048576U);
    // -1 once wrapped to 2^64 - 1, switched every index check off and made
    // "H q" loop for ever.
    const std::pair<const char*, std::string> cases[] = {
        {"QINIT -1\nH q", "-1 qubits cannot be declared: a register holds 0 to 1048576."},
        {"QINIT 1048577", "1048577 qubits cannot be declared: a register holds 0 to 1048576."},
        {"QINIT 1\nCREG -3\nMEASURE q,c", "-3 classical bits cannot be declared: a register holds 0 to 1048576."},
    };
    for (const auto& [text, message] : cases) {
        const auto failure = read_failure<CompilerError>(text);
        EXPECT_EQ(failure.message, message) << text;
        EXPECT_NE(failure.report.find("Error at line"), std::string::npos) << text;
    }

    ReaderLimits limits;
    limits.register_size = 4;
    ReaderLimits::set(limits);
    // With the limit set to 4, QINIT 4 is still accepted, and a bare "H q" expands into one H per
    // declared qubit.
    EXPECT_EQ(gate_texts(Zorvex3::QProg("QINIT 0\nQINIT 4\nH q", false)), (V{"H 0", "H 1", "H 2", "H 3"}));
    EXPECT_EQ(read_failure<CompilerError>("QINIT 5").message, "5 qubits cannot be declared: a register holds 0 to 4.");
}

TEST(IRQProgNodeCollectorParser, RefusesIncludeInsteadOfDroppingTheFile)
{
    // The included statements used to vanish silently, with the token after
    // the file name.
    const auto failure = read_failure<CompilerError>("QINIT 1\ninclude \"lib.ir\" ;\nCREG 2\nH q[0]");
    EXPECT_EQ(failure.message, "include \"lib.ir\" is not supported: included files are not read.");
    EXPECT_EQ(failure.report, "Error at line 2, column 1: " + failure.message + "\n");
    // include must be followed by a string literal, so a keyword in that place fails as a
    // mismatch.
    EXPECT_EQ(read_failure<CompilerError>("include QINIT 2").message,
              "Expected 'StringLiteral', got 'QINIT'.\nExpected(int) '115', got(int) '129'.");
}

TEST(IRQProgNodeCollectorParser, BlockStatementHelperReadsBlocksAndRefusesClosingTokens)
{
    for (const char* closing : {"QENDIF", "}", "ENDCONTROL"}) {
        auto parser = tavrin_test::statement_parser(closing);
        // The expected message embeds the closing token as the parser renders it.
        const std::string token = parser->current().toString(tavrin_test::kind_texts());
        EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([&] { parser->try_parse_block_statement(); }),
                  "Error: Now, don't supprot:" + token + " Exit.\n");
    }
    auto plain = tavrin_test::statement_parser("H q[0]");
    EXPECT_TRUE(plain->try_parse_block_statement());
    // For a plain statement the helper returns true without consuming anything, so the parser
    // stays on H.
    EXPECT_EQ(plain->currentKind(), Token::H_KEY);

    auto dagger = tavrin_test::statement_parser("DAGGER ENDDAGGER X");
    EXPECT_TRUE(dagger->try_parse_block_statement());
    EXPECT_EQ(dagger->currentKind(), Token::X_KEY);
    // A DAGGER block is consumed through ENDDAGGER. It leaves the parser on the next statement and
    // adds one node, even though its body is empty.
    EXPECT_EQ(dagger->node_collector().get_nodes().size(), 1U);
}

} // namespace
