/*
 * Checks that the statement reader turns QIF/QELSEIF/QELSE, QWHILE, DAGGER and CONTROL blocks into
 * the right program nodes. It also checks that a block ends only at its own closing token, with
 * messages naming the expected and the found token. Circuit blocks must hold gates on declared
 * qubits only, and nesting stops at the ReaderLimits bound. describe_nodes renders a node list as
 * one string, so each case compares a single line.
 */
#include "Compiler/IRQProgNodeCollectorParser.h"
#include "Compiler/ReaderLimits.h"
#include "support/HalvetIRText.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using CompilerParser::CompilerError;
using CompilerParser::ReaderLimits;
using tavrin_test::describe;
using tavrin_test::gate_texts;
using tavrin_test::read_failure;
using V = std::vector<std::string>;

/// The program-level nodes the builder holds after reading `text`.
std::vector<QProgNode> read_nodes(const std::string& text)
{
    // Parses the whole text, then returns the collector's program-level nodes.
    auto parser = tavrin_test::statement_parser(text);
    parser->parseProgram();
    return parser->node_collector().get_nodes();
}

/// A node list described: gates, "M q->c", "[circuit gates]", "QIF(...)", "QWHILE(...)".
std::string describe_nodes(const std::vector<QProgNode>& nodes);

// Renders an arm as its kind number, a colon, its bits and its body in braces: kind 1 on bit 0
// with body H 0 gives "1:c0{H 0}".
std::string describe_arm(const QIFNode& arm)
{
    std::string bits;
    for (const size_t bit : arm.m_bits)
        bits += "c" + std::to_string(bit);
    return std::to_string(arm.m_arm_kind) + ":" + bits + "{" + describe_nodes(arm.m_body) + "}";
}

std::string describe_nodes(const std::vector<QProgNode>& nodes)
{
    std::string text;
    for (const auto& node : nodes) {
        if (!text.empty())
            text += "; ";
        if (const auto* gate = std::get_if<QGate>(&node)) {
            text += describe(*gate);
        } else if (const auto* measure = std::get_if<QMeasure>(&node)) {
            text += "M " + std::to_string(measure->get_qubit()) + "->" + std::to_string(measure->get_cbit().m_index);
        } else if (const auto* circuit = std::get_if<QCircuit>(&node)) {
            text += "[";
            for (const auto& gate : describe(circuit->gate_operations()))
                text += gate + ";";
            text += "]";
        } else if (const auto* branch = std::get_if<std::shared_ptr<QIFNode>>(&node)) {
            text += "QIF(" + describe_arm(**branch);
            for (const auto& arm : (*branch)->m_further_arms)
                text += " " + describe_arm(arm);
            text += ")";
        } else {
            // Every other variant alternative is taken to be a QWhileNode; std::get throws if the
            // node is anything else.
            const auto& loop = *std::get<std::shared_ptr<QWhileNode>>(node);
            std::string bits;
            for (const size_t bit : loop.m_bits)
                bits += "c" + std::to_string(bit);
            text += "QWHILE(" + bits + "{" + describe_nodes(loop.m_body) + "})";
        }
    }
    return text;
}

TEST(BlockStatements, BranchArmsTakeTheNodesOfTheirStatements)
{
    // The expected strings show arm kind 1 for QIF, 3 for QELSEIF and 2 for QELSE. "H q" covers
    // every declared qubit, and a classical assignment inside a QIF leaves no node.
    const std::pair<const char*, std::string> cases[] = {
        {"QINIT 1\nQIF c[0]\nH q[0]\nQENDIF", "QIF(1:c0{H 0})"},
        {"QINIT 2\nQIF c[0]\nH q\nQENDIF", "QIF(1:c0{H 0; H 1})"},
        {"QINIT 1\nX q[0]\nQIF c[0]\nc[1] = 1\nQENDIF", "X 0; QIF(1:c0{})"},
        {"QINIT 1\nQIF c[0]\nQENDIF", "QIF(1:c0{})"},
        {"QINIT 3\nCREG 1\nQIF c[0]\nX q[0]\nQELSEIF c[1]\nY q[1]\nMEASURE q[1],c[0]\nQELSEIF c[2],c[0]\nQELSE\nZ "
         "q[2]\nQENDIF",
         "QIF(1:c0{X 0} 3:c1{Y 1; M 1->0} 3:c2c0{} 2:{Z 2})"},
        {"QINIT 2\nQWHILE c[1]\nH q[0]\nQIF c[0]\nQWHILE c[0]\nX q[1]\nQENDWHILE\nQENDIF\nQENDWHILE",
         "QWHILE(c1{H 0; QIF(1:c0{QWHILE(c0{X 1})})})"},
        {"QINIT 2\nQIF c[0]\nCONTROL q[1]\nX q[0]\nENDCONTROL\nQENDIF", "QIF(1:c0{[X 0 c=1;]})"},
    };
    for (const auto& [text, nodes] : cases)
        EXPECT_EQ(describe_nodes(read_nodes(text)), nodes) << text;
}

TEST(BlockStatements, BlocksEndOnlyAtTheirOwnClosingToken)
{
    // Each message names the expected and the found token, then repeats both as integer codes.
    const std::pair<const char*, std::string> syntax[] = {
        {"QINIT 2\nQIF c[0]\nX q[0]\nQELSE\nY q[0]\nQELSEIF c[1]\nZ q[0]\nQENDIF",
         "Expected 'QENDIF', got 'QELSEIF'.\nExpected(int) '182', got(int) '180'."},
        {"QINIT 2\nQIF c[0]\nQELSE\nQELSE\nQENDIF",
         "Expected 'QENDIF', got 'QELSE'.\nExpected(int) '182', got(int) '181'."},
        {"QINIT 2\nQIF c[0]\nH q[0]", "Expected 'QENDIF', got 'EOF'.\nExpected(int) '182', got(int) '62'."},
        {"QINIT 2\nQIF c[0]\nH q[0]\nQENDWHILE",
         "Expected 'QENDIF', got 'QENDWHILE'.\nExpected(int) '182', got(int) '184'."},
        {"QINIT 2\nQWHILE c[0]\nH q[0]\nQENDIF",
         "Expected 'QENDWHILE', got 'QENDIF'.\nExpected(int) '184', got(int) '182'."},
        {"QINIT 2\nDAGGER { H q[0] ENDDAGGER }", "Expected '}', got 'ENDDAGGER'.\nExpected(int) '57', got(int) '176'."},
        {"QINIT 2\nCONTROL q[1]\nH q[0]\nENDDAGGER",
         "Expected 'ENDCONTROL', got 'ENDDAGGER'.\nExpected(int) '178', got(int) '176'."},
        // A QIF needs a condition: the writer's arm over no bits reads as none.
        {"QINIT 2\nQIF\nH q[0]\nQENDIF", "Expected 'c', got 'H'.\nExpected(int) '132', got(int) '137'."},
        // The control list needs an item.
        {"QINIT 2\nCONTROL {\nH q[0]\n}", "Expected expression, got {."},
    };
    for (const auto& [text, message] : syntax)
        EXPECT_EQ(read_failure<CompilerError>(text).message, message) << text;
    // A DAGGER never closed by ENDDAGGER, whether the text ends or meets ENDCONTROL, fails with a
    // runtime_error from the dagger parser rather than a CompilerError.
    for (const char* text : {"QINIT 1\nDAGGER\nH q[0]", "QINIT 1\nDAGGER\nH q[0]\nENDCONTROL"})
        EXPECT_EQ(read_failure<std::runtime_error>(text).message,
                  "Error: IRQProgNodeCollectorParser::parse_dagger_statement.")
            << text;
}

TEST(BlockStatements, DaggerAndControlBlocksBecomeCircuits)
{
    const V daggered{"H 0 dag"};
    EXPECT_EQ(gate_texts(QProg("QINIT 1\nDAGGER\nH q[0]\nENDDAGGER", false)), daggered);
    EXPECT_EQ(gate_texts(QProg("QINIT 1\nDAGGER { H q[0] }", false)), daggered);
    // The bare 1 counts as a control qubit index, so the X gets controls 0 and 1.
    EXPECT_EQ(gate_texts(QProg("QINIT 3\nCONTROL q[0],1\nX q[2]\nENDCONTROL", false)), V{"X 2 c=0,1"});
    // The dagger inside the control block reverses the gate order and flips both gates, and each
    // gate also takes control 0.
    EXPECT_EQ(gate_texts(QProg("QINIT 3\nCONTROL q[0] { DAGGER\nS q[1]\nT q[2]\nENDDAGGER }", false)),
              (V{"T 2 c=0 dag", "S 1 c=0 dag"}));
    // An empty DAGGER still leaves one empty circuit node.
    EXPECT_EQ(describe_nodes(read_nodes("QINIT 1\nDAGGER\nENDDAGGER")), "[]");
}

TEST(BlockStatements, CircuitBlocksHoldOnlyGatesOnDeclaredQubits)
{
    // A measurement, a QIF and a QWHILE inside a circuit block all give this same message.
    const std::string not_a_gate =
        "Error: \n\t<Code Pos> QProgNodeCollector\n\t<Note>Now shouldn't add QMeasure to QCircuit.\n";
    const std::pair<const char*, std::string> cases[] = {
        {"QINIT 2\nCREG 2\nCONTROL q[0]\nMEASURE q[1],c[1]\nENDCONTROL", not_a_gate},
        {"QINIT 2\nDAGGER\nQIF c[0]\nH q[0]\nQENDIF\nENDDAGGER", not_a_gate},
        {"QINIT 2\nDAGGER\nQWHILE c[0]\nQENDWHILE\nENDDAGGER", not_a_gate},
        {"QINIT 2\nCONTROL q[0]\nX q[0]\nENDCONTROL", "You have set an illegal control qubit 0."},
        // Control qubits are checked against QINIT like every other qubit.
        {"QINIT 2\nCONTROL q[5]\nX q[0]\nENDCONTROL", "too little qubits is allocated"},
        {"QINIT 2\nCONTROL -1\nX q[0]\nENDCONTROL", "too little qubits is allocated"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(read_failure<std::runtime_error>(text).message, message) << text;
}

class BlockNesting : public ::testing::Test {
protected:
    // Restores the default limits after each test, so the lowered bound cannot reach other tests.
    void TearDown() override { ReaderLimits::reset(); }
};

TEST_F(BlockNesting, IsBoundedByTheReaderNestingLimit)
{
    // Level i opens with `open` in which "#" stands for i.
    const auto nested = [](std::string open, const char* close, size_t depth) {
        // For open "QIF c[#]" at depth 2, the text holds "QIF c[0]" and "QIF c[1]", then the X on
        // q[11], then two QENDIF lines. QINIT 12 keeps q[11] apart from every control index up to
        // nine levels.
        std::string text = "QINIT 12\nCREG 1\n";
        const size_t mark = open.find('#');
        for (size_t i = 0; i < depth; ++i)
            text +=
                (mark == std::string::npos ? open : open.substr(0, mark) + std::to_string(i) + open.substr(mark + 1)) +
                "\n";
        text += "X q[11]\n";
        for (size_t i = 0; i < depth; ++i)
            text += std::string(close) + "\n";
        return text;
    };
    ReaderLimits limits;
    limits.nesting_depth = 8;
    ReaderLimits::set(limits);
    for (const auto& [open, close] : {std::pair{"DAGGER", "ENDDAGGER"}, std::pair{"CONTROL q[#]", "ENDCONTROL"},
                                      std::pair{"QIF c[#]", "QENDIF"}, std::pair{"QWHILE c[#]", "QENDWHILE"}}) {
        // Depth 8 is accepted and depth 9 is refused.
        EXPECT_NO_THROW(QProg(nested(open, close, 8), false)) << open;
        const auto failure = read_failure<CompilerError>(nested(open, close, 9));
        EXPECT_EQ(failure.message, "Nesting deeper than 8 levels.") << open;
        EXPECT_EQ(failure.report.rfind("Error at line 11, column 1: ", 0), 0U) << failure.report;
    }
    // The designed bound stops a deep text before the stack does.
    ReaderLimits::reset();
    // With the default limits the bound reads 256, and a 100000-level text is refused with that
    // message.
    EXPECT_EQ(read_failure<CompilerError>(nested("DAGGER", "ENDDAGGER", 100000)).message,
              "Nesting deeper than 256 levels.");
}

} // namespace
