/*
 * Reads HalvetIR program text through Zorvex3::QProg and checks the gates it yields, the messages
 * for bad statements and parameters, and how the parser sorts gate keywords. Most cases compare
 * gate_texts of the parsed program with expected strings, or catch the failure through
 * read_failure and compare its message or report. For the exactness test, spaced puts blanks
 * between the tokens and exact_gates appends the raw bits of every parameter. A program read in
 * its packed form and in its spaced form must then agree to the last bit, even when the text spans
 * the reader's input chunks.
 */
#include "Compiler/IRQProgNodeCollectorParser.h"
#include "support/HalvetIRText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using CompilerParser::CompilerError;
using CompilerParser::Token;
using tavrin_test::gate_texts;
using tavrin_test::read_failure;
using V = std::vector<std::string>;

TEST(GateStatements, ReadOperandsParametersAndWholeRegisters)
{
    struct Case {
        const char* text;
        V gates;
    };
    // A bare register q stands for every qubit of the latest QINIT, so with QINIT 3 "H q" gives
    // three gates and "H q[0],q" gives four. After QINIT 0 it gives none, and the later QINIT 1
    // makes q[0] valid. An index may be an expression: q[1+1] is qubit 2.
    const Case cases[] = {
        {"QINIT 3\nH q[0],q[2]", {"H 0", "H 2"}},
        {"QINIT 3\nH q", {"H 0", "H 1", "H 2"}},
        {"QINIT 3\nH q[0],q", {"H 0", "H 0", "H 1", "H 2"}},
        {"QINIT 3\nX q[0],q[1],q[2]", {"X 0", "X 1", "X 2"}},
        {"QINIT 0\nH q\nQINIT 1\nT q[0]", {"T 0"}},
        {"QINIT 3\nY q[1+1]", {"Y 2"}},
        {"QINIT 3\nRX q,(0.5)", {"RX 0", "RX 1", "RX 2"}},
        {"QINIT 2\nRPHI q[0],(0.1,0.2)\nRPhi q[1],(0.1,0.2)", {"RPHI 0", "RPHI 1"}},
        {"QINIT 4\nCRX q[3],q[1],(0.5)", {"RX 1 c=3"}},
        {"QINIT 3\nTOFFOLI q[0],q[1],q[2]", {"X 2 c=0,1"}},
        {"QINIT 2\nCR q[1],q[0],(0.3)\nCP q[0],q[1],(0.3)", {"CP 1,0", "CP 0,1"}},
        {"QINIT 2\nCU q[0],q[1],(1,2,3,4)\nSQISWAP q[1],q[0]", {"CU 0,1", "SQISWAP 1,0"}},
        {"QINIT 1\nECHO q[0]\nIDLE q[0],(3)\nI q[0]\nX1 q[0]\nZ1 q[0]", {"ECHO 0", "IDLE 0", "I 0", "X1 0", "Z1 0"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gate_texts(Zorvex3::QProg(c.text, false)), c.gates) << c.text;

    // PI is compared as 3.14159265359, so PI/2 must equal that value halved exactly, for each of
    // the three RX gates.
    const Zorvex3::QProg program("QINIT 3\nRX q,(PI/2)\nU4 q[0],(1,2,3,-4)\nU3 q[1],(0.1,0.2,0.3)", false);
    const auto gates = program.gate_operations();
    // The three RX gates from the bare register, plus U4 and U3, make five gates in all.
    ASSERT_EQ(gates.size(), 5U);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(gates[i].parameters(), std::vector<double>{3.14159265359 / 2});
    EXPECT_EQ(gates[3].parameters(), (std::vector<double>{1, 2, 3, -4}));
    EXPECT_EQ(gates[4].parameters(), (std::vector<double>{0.1, 0.2, 0.3}));
}

TEST(GateStatements, RefuseMalformedAndRepeatedOperands)
{
    // The text is kept word for word as the parser emits it, spacing and punctuation included.
    const std::string double_gate = "qbit idxs of double gate should be different. Here, there are same.Exit.";
    // These runtime failures cover repeated qubits on two- and three-qubit gates, a "," left after
    // a bare register, an unsupported kind, and an index past the register. Only the CNOT message
    // carries the parsing function's prefix.
    const std::pair<const char*, std::string> cases[] = {
        {"QINIT 2\nCNOT q[1],q[1]", "parse_double_gate_without_parameter: " + double_gate},
        // The qubits are compared before the parameter, which is never read.
        {"QINIT 3\nCRX q[2],q[2],(x)", double_gate},
        {"QINIT 3\nCU q[0],q[0],(1,2,3,4)", double_gate},
        {"QINIT 3\nTOFFOLI q[0],q[1],q[0]", "qbit idxs of triple gate should be different. Here, there are same."},
        // The bare register ends the statement; the "," starts the next one.
        {"QINIT 2\nH q,q[1]", "Error:\n\t<Expected> HalvetIR Statement\n\t<Problem> The string is invalid halvetir "
                              "string.It's ,\n\t<Result> Exit.\n"},
        {"QINIT 2\nISWAPTHETA q[0],q[1],(0.5)",
         "BuildQProg | QProgNodeCollector | add_qgate |ISWAPTHETA is not supported by QGate. exit.\n"},
        // q[-1] reads as the largest index and is out of range like any other.
        {"QINIT 2\nH q[-1]", "too little qubits is allocated"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(read_failure<std::runtime_error>(text).message, message) << text;

    // Syntax failures throw CompilerError; each message names the expected and found token, first
    // as text and then as integer kinds. The causes are: a second qubit where RX wants its
    // parameter list, a U4 list one value short, a missing comma, and a missing register name.
    const std::pair<const char*, std::string> syntax[] = {
        {"QINIT 2\nRX q[0],q[1],(0.5)", "Expected '(', got 'q'.\nExpected(int) '58', got(int) '131'."},
        {"QINIT 1\nU4 q[0],(1,2,3)", "Expected ',', got ')'.\nExpected(int) '64', got(int) '59'."},
        {"QINIT 2\nCNOT q[0] q[1]", "Expected ',', got 'q'.\nExpected(int) '64', got(int) '131'."},
        {"QINIT 2\nH [0]", "Expected 'q', got '['.\nExpected(int) '131', got(int) '54'."},
    };
    for (const auto& [text, message] : syntax)
        EXPECT_EQ(read_failure<CompilerError>(text).message, message) << text;
}

TEST(GateStatements, RefuseParametersThatAreNotFiniteNumbers)
{
    // The writer spells such parameters "nan", "inf", "-nan" and "-inf"; no
    // gate matrix can be made of them.
    const std::pair<const char*, std::string> cases[] = {
        {"QINIT 1\nRX q[0],(nan)", "nan"},
        {"QINIT 1\nRZ q[0],(-inf)", "-inf"},
        {"QINIT 1\nU3 q[0],(0.5,-nan,1)", "-nan"},
        {"QINIT 1\nP q[0],(1e300*1e300)", "inf"},
    };
    for (const auto& [text, spelling] : cases) {
        const auto failure = read_failure<CompilerError>(text);
        EXPECT_EQ(failure.message, "A gate parameter must be a finite number, got " + spelling + ".") << text;
        EXPECT_EQ(failure.report.rfind("Error at line 2, column ", 0), 0U) << failure.report;
    }
}

TEST(GateStatements, ClassifyTheGateKeywords)
{
    using Parser = CompilerHalvetIR::IRQProgNodeCollectorParser;
    // Each classifier answers for the keyword of its own arity and parameter count; NOT and C fall
    // in none of the two sets tried.
    EXPECT_TRUE(Parser::is_single_gate_without_parameter(Token::ECHO_KEY));
    EXPECT_TRUE(Parser::is_single_gate_with_one_parameter(Token::IDLE_KEY));
    EXPECT_TRUE(Parser::is_single_gate_with_two_parameter(Token::RPHI_KEY));
    EXPECT_TRUE(Parser::is_single_gate_with_three_parameter(Token::U3_KEY));
    EXPECT_TRUE(Parser::is_single_gate_with_four_parameter(Token::U4_KEY));
    EXPECT_TRUE(Parser::is_double_gate_without_parameter(Token::SQISWAP_KEY));
    EXPECT_TRUE(Parser::is_double_gate_with_one_parameter(Token::ISWAPTHETA_KEY));
    EXPECT_TRUE(Parser::is_double_gate_with_four_parameter(Token::CU_KEY));
    EXPECT_TRUE(Parser::is_triple_gate_without_parameter(Token::TOFFOLI_KEY));
    EXPECT_FALSE(Parser::is_single_gate_without_parameter(Token::NOT_KEY));
    EXPECT_FALSE(Parser::is_single_gate_with_one_parameter(Token::C_KEY));

    // A user-defined gate's body may use the built-in set; the standard set is
    // consulted by nothing but is kept as written.
    const std::tuple<Token::Kind, bool, bool> sets[] = {
        {Token::H_KEY, true, true},     {Token::P_KEY, true, false},     {Token::NOT_KEY, false, true},
        {Token::CRX_KEY, false, false}, {Token::IDLE_KEY, false, false}, {Token::ISWAPTHETA_KEY, true, false},
        {Token::RZX_KEY, true, false},  {Token::CR_KEY, true, true},     {Token::MEASURE_KEY, false, false},
    };
    for (const auto& [kind, built_in, standard] : sets) {
        EXPECT_EQ(Parser::is_gate_built_in(kind), built_in) << kind;
        EXPECT_EQ(Parser::is_StandardGateType(kind), standard) << kind;
    }

    // On a statement that is not a gate declaration, try_parse_quantum_gate_declaration answers
    // false and leaves the current token at NOT_KEY, so nothing was consumed.
    auto parser = tavrin_test::statement_parser("NOT q[0]");
    EXPECT_FALSE(parser->try_parse_quantum_gate_declaration());
    EXPECT_EQ(parser->currentKind(), Token::NOT_KEY);
}

/// Each gate of the program as its name, qubits and the bits of its parameters.
V exact_gates(const Zorvex3::QProg& program)
{
    V texts = gate_texts(program);
    const auto gates = program.gate_operations();
    for (size_t i = 0; i < gates.size(); ++i) {
        for (const double value : gates[i].parameters()) {
            uint64_t bits = 0;
            // The double's bytes are copied into an integer, so -0 and 0, or two values that print
            // alike, still give different texts.
            std::memcpy(&bits, &value, sizeof bits);
            texts[i] += " " + std::to_string(bits);
        }
    }
    return texts;
}

/// The statement with a blank after each "," and before each "[" and "(":
/// the same tokens, which the reader then reads one by one.
std::string spaced(const std::string& text)
{
    // A blank goes before each "[" and "(" and after each ",". For example, "RX q[0],(0.5)"
    // becomes "RX q [0],  (0.5)", with two blanks where the comma meets the parenthesis.
    std::string result;
    for (const char c : text) {
        if (c == '[' || c == '(')
            result += ' ';
        result += c;
        if (c == ',')
            result += ' ';
    }
    return result;
}

TEST(GateStatements, ReadWriterFormOperandsAsTheirTokensRead)
{
    // Operands as the writer writes them are read straight from the text;
    // every form must give what its tokens give, to the last bit.
    const char* const statements[] = {
        "H q[3]",
        "X q[0],q[1],q[2]",
        "RX q[0],(-0.5)",
        "RY q[1],(1.)",
        "RZ q[2],(007.25)",
        "U1 q[0],(-0)",
        "P q[0],(-0.0)",
        "U2 q[0],(1e-3,2)",
        "U3 q[1],(0.1,-2,3.14159265358979311600)",
        "U4 q[0],(0.1,0.2,0.3,0.4)",
        "CNOT q[0],q[3]",
        "CP q[3],q[0],(123456789012345)",
        "RZZ q[1],q[2],(1234567890123456.5)",
        "CU q[0],q[1],(1,2,3,4)",
        "TOFFOLI q[2],q[0],q[1]",
        "RX q[0],(0.1)H q[1]",
    };
    std::string program = "QINIT 4\n";
    for (const char* statement : statements) {
        const std::string text = std::string("QINIT 4\n") + statement;
        // Each statement must give the same gates and parameter bits whether read packed or
        // spaced.
        EXPECT_EQ(exact_gates(Zorvex3::QProg(text, false)), exact_gates(Zorvex3::QProg(spaced(text), false))) << text;
        program += statement + std::string("\n");
    }
    // Long enough that statements straddle the reader's input chunks.
    std::string long_program = "QINIT 4\n";
    while (long_program.size() < 100000)
        long_program += program.substr(8);
    EXPECT_EQ(exact_gates(Zorvex3::QProg(long_program, false)),
              exact_gates(Zorvex3::QProg(spaced(long_program), false)));

    // A syntax error after such operands is found where it stands.
    const auto failure = read_failure<CompilerError>("QINIT 2\nRX q[1],(0.25)\nQINIT 2.5");
    EXPECT_EQ(failure.report, "Error at line 3, column 7: Expected 'Integer_Literal', got 'FloatLiteral'.\n"
                              "Expected(int) '116', got(int) '117'.\n");
}

TEST(GateStatements, ReadNameListsUpToAParameterList)
{
    // Turns a parsed identifier list into its plain names, in order.
    const auto names = [](const CompilerParser::IdentifierList& list) {
        V texts;
        for (const auto& identifier : list.identifiers())
            texts.push_back(identifier->name());
        return texts;
    };
    // parse_identifier_list reads to the end of "a,b,d" and leaves EndOfFile. In "a,b,(theta)" it
    // stops at the parenthesis: the trailing comma is consumed and the current token is LParen.
    auto three = tavrin_test::statement_parser("a,b,d");
    EXPECT_EQ(names(*three->parse_identifier_list()), (V{"a", "b", "d"}));
    EXPECT_EQ(three->currentKind(), Token::EndOfFile);
    auto two = tavrin_test::statement_parser("a,b,(theta)");
    EXPECT_EQ(names(*two->parse_identifier_list()), (V{"a", "b"}));
    EXPECT_EQ(two->currentKind(), Token::LParen);
}

} // namespace
