#include "Compiler/ReaderLimits.h"
#include "support/ChildProcess.h"
#include "support/HalvetIRText.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace {

using CompilerParser::CompilerError;
using CompilerParser::ReaderLimits;
using tavrin_test::gate_texts;
using tavrin_test::read_failure;
using V = std::vector<std::string>;

const std::string definition_source = "IRQProgNodeCollectorParser | parse_custom_gate_definition | ";
const std::string operation_source = "IRQProgNodeCollectorParser | parse_custom_gate_operations | ";
const std::string call_source = "IRQProgNodeCollectorParser | parse_custom_gate_call_statement | ";

/// The one parameter of the single gate a read of `text` makes.
double only_parameter(const std::string& text)
{
    const auto gates = Zorvex3::QProg(text, false).gate_operations();
    EXPECT_EQ(gates.size(), 1U) << text;
    return gates.empty() || gates[0].parameters().empty() ? std::nan("") : gates[0].parameters()[0];
}

TEST(CustomGateStatements, RefuseBadDefinitions)
{
    const std::pair<const char*, std::string> cases[] = {
        {"QGATE CX a,b\nENDQGATE",
         definition_source + "CX (i.e. Custom gate) conflict with built-in gates supported by HalvetIR.\n"},
        {"QGATE ccx a\nENDQGATE",
         definition_source + "ccx (i.e. Custom gate) conflict with built-in gates supported by HalvetIR.\n"},
        {"QGATE sx a\nENDQGATE",
         definition_source + "sx (i.e. Custom gate) conflict with built-in gates supported by HalvetIR.\n"},
        // A body may call only gates registered before it, so not itself.
        {"QGATE f a\nf a\nENDQGATE",
         operation_source + "f is not a built-in gate or an existed QGATE supported by HalvetIR.\n"},
        {"QINIT 2\nQGATE f a,b\nCRX a,b,(1)\nENDQGATE",
         operation_source + "CRX is not a built-in gate or an existed QGATE supported by HalvetIR.\n"},
        // The end of the text carries no name.
        {"QGATE f a\nH a\n", operation_source + " is not a built-in gate or an existed QGATE supported by HalvetIR.\n"},
        // The first ")" ends a body's parameter list.
        {"QGATE f a,(theta)\nRZ a,(theta*(1+2))\nENDQGATE",
         operation_source + " is not a built-in gate or an existed QGATE supported by HalvetIR.\n"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(read_failure(text).message, message) << text;
}

TEST(CustomGateStatements, RefuseOperandsThatNameNoQubitParameter)
{
    // Keywords cannot name a gate, and bodies address qubits only through
    // their parameters.
    EXPECT_NE(read_failure<CompilerError>("QGATE H a\nENDQGATE").message.find("Expected 'Identifier'"),
              std::string::npos);
    EXPECT_NE(read_failure<CompilerError>("QGATE g a\nH q[0]\nENDQGATE").message.find("Expected 'Identifier'"),
              std::string::npos);
    // An unclosed parameter list ends at the end of the input.
    EXPECT_EQ(read_failure<CompilerError>("QINIT 1\nQGATE g a,(theta)\nRZ a,(thetq[0]").message,
              "Expected ')', got 'EOF'.\nExpected(int) '59', got(int) '62'.");
    const auto unknown = read_failure<CompilerError>("QINIT 2\nQGATE g a\nH a\nCNOT a,b\nENDQGATE\ng q[1]");
    EXPECT_EQ(unknown.message, "b is not a qubit parameter of g (i.e. Custom gate).");
    EXPECT_NE(unknown.report.find("Error at line 4, column 1"), std::string::npos) << unknown.report;
}

TEST(CustomGateStatements, CallsExpandInBodyOrderWithTheirQubitsBound)
{
    struct Case {
        const char* text;
        V gates;
    };
    const Case cases[] = {
        // The set of refused names is case-sensitive; an empty body adds nothing.
        {"QINIT 1\nQGATE Ccx a\nENDQGATE\nCcx q[0]\nH q[0]", {"H 0"}},
        // A whole register binds every declared qubit in its place.
        {"QINIT 3\nQGATE foo a,b,k,d\nX a\nY b\nZ k\nH d\nENDQGATE\nfoo q[2],q", {"X 2", "Y 0", "Z 1", "H 2"}},
        {"QINIT 3\nQGATE foo a,b,k\nCNOT a,k\nTOFFOLI k,b,a\nENDQGATE\nfoo q", {"CNOT 0,2", "X 0 c=2,1"}},
        // A parameter list may follow the qubits with or without a comma.
        {"QINIT 2\nQGATE g a,b,(t)\nCZ b,a\nENDQGATE\ng q[0],q[1](1)\ng q[1],q[0],(2)", {"CZ 1,0", "CZ 0,1"}},
        // A redefinition replaces the body for later calls.
        {"QINIT 1\nQGATE g a\nH a\nENDQGATE\ng q[0]\nQGATE g a\nX a\nENDQGATE\ng q[0]", {"H 0", "X 0"}},
        // A call expands into the block it stands in.
        {"QINIT 1\nQGATE g a\nS a\nT a\nENDQGATE\nDAGGER\ng q[0]\nENDDAGGER", {"T 0 dag", "S 0 dag"}},
        // Nested calls expand in place, each with its own bindings.
        {"QINIT 3\nQGATE inner a,b\nCNOT a,b\nENDQGATE\nQGATE outer a,b,k\ninner k,a\nH b\ninner a,b\nENDQGATE\n"
         "outer q[0],q[1],q[2]",
         {"CNOT 2,0", "H 1", "CNOT 0,1"}},
    };
    for (const auto& c : cases) {
        tavrin_test::StdoutCapture quiet;
        EXPECT_EQ(gate_texts(Zorvex3::QProg(c.text, false)), c.gates) << c.text;
    }
}

TEST(CustomGateStatements, BindParametersAsWholeTokens)
{
    struct Case {
        const char* params;
        const char* expression;
        const char* values;
        double value;
    };
    const Case cases[] = {
        {"theta", "theta*2", "0.25", 0.5},
        {"theta", "theta*2", "0.1", 0.2},
        {"a,b", "a-b", "1,2", -1.0},
        {"theta", "theta - 1", "0.5", -0.5},
        // A name inside another is no occurrence of it.
        {"t,theta", "theta+t", "1,2", 3.0},
        {"a,ab", "ab", "1,5", 5.0},
        // A value whose text holds the parameter's name binds once.
        {"e", "e", "1e-05", 1e-05},
        {"theta", "2*theta", "-0.5", -1.0},
        {"theta", "2^theta", "-1", 0.5},
        {"theta", "PI/theta", "4", 3.14159265359 / 4},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("QINIT 1\nQGATE g a,(") + c.params + ")\nRZ a,(" + c.expression +
                                 ")\nENDQGATE\ng q[0],(" + c.values + ")";
        EXPECT_DOUBLE_EQ(only_parameter(text), c.value) << text;
    }
    // Values are bound exactly, not through a printed text.
    EXPECT_EQ(only_parameter("QINIT 1\nQGATE g a,(p)\nRZ a,(p)\nENDQGATE\ng q[0],(0.1+0.2)"), 0.1 + 0.2);

    // Every call, also a nested one, evaluates the body with its own values.
    tavrin_test::StdoutCapture quiet;
    const auto gates = Zorvex3::QProg("QINIT 1\nQGATE g a,(t)\nRZ a,(t*2)\nRX a,(t-t/2)\nENDQGATE\n"
                                      "QGATE twice a,(u)\ng a,(u)\ng a,(u+1)\nENDQGATE\n"
                                      "g q[0],(1)\ntwice q[0],(2)\ng q[0],(4)",
                                      false)
                           .gate_operations();
    std::vector<std::vector<double>> values;
    for (const auto& gate : gates)
        values.push_back(gate.parameters());
    EXPECT_EQ(values, (std::vector<std::vector<double>>{{2}, {0.5}, {4}, {1}, {6}, {1.5}, {8}, {2}}));
}

TEST(CustomGateStatements, RefuseCallsThatDoNotMatchTheDefinition)
{
    const std::string one_qubit = "QINIT 3\nQGATE g a,(theta)\nRZ a,(theta)\nENDQGATE\n";
    const std::string two_qubits = "QINIT 3\nQGATE two a,b\nCNOT a,b\nENDQGATE\n";
    const std::pair<std::string, std::string> cases[] = {
        {one_qubit + "g q[0]", call_source + "Gate parameter count of g (i.e. Custom gate) mismatch.\n"},
        {one_qubit + "g q[0],(1,2)", call_source + "Gate parameter count of g (i.e. Custom gate) mismatch.\n"},
        {two_qubits + "two q[0],(0.5)", call_source + "Qubit parameter count of two (i.e. Custom gate) mismatch.\n"},
        {two_qubits + "two q[0]", call_source + "Qubit parameter count of two (i.e. Custom gate) mismatch.\n"},
        {two_qubits + "two q[0],q[1],q[2]",
         call_source + "Qubit parameter count of two (i.e. Custom gate) mismatch.\n"},
        {two_qubits + "two q", call_source + "Qubit parameter count of two (i.e. Custom gate) mismatch.\n"},
        {"QINIT 1\nQGATE g a,(x)\nRZ a,(x * x)\nENDQGATE\ng q[0],(1e200)",
         "CustomHalvetIRGate | update_gate_operations | the parameter x*x of RZ in g (i.e. Custom gate) is inf, not "
         "a finite number.\n"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(read_failure(text).message, message) << text;
    // The call's own values are checked like a built-in gate's.
    EXPECT_NE(read_failure<CompilerError>(one_qubit + "g q[0],(nan)").message.find("finite"), std::string::npos);
}

TEST(CustomGateStatements, OnlyNestedExpansionsPrintTheirDefinition)
{
    const std::string text = "QINIT 2\nQGATE inner a,(p)\nRX a,(p)\nENDQGATE\nQGATE outer b\ninner b,(0.5)\n"
                             "ENDQGATE\nouter q[1]\ninner q[0],(1)";
    tavrin_test::StdoutCapture output;
    EXPECT_EQ(gate_texts(Zorvex3::QProg(text, false)), (V{"RX 1", "RX 0"}));
    EXPECT_EQ(output.text(), "Custom Gate: inner\nQbit Params: a=1\nGate Params: p=0.5\n\nGate Operations: "
                             "\n\tRX 1,0.5,\n");
}

TEST(CustomGateStatements, RefuseGatesThatCallThemselves)
{
    const std::pair<const char*, const char*> cases[] = {
        {"QINIT 1\nQGATE g a\nH a\nENDQGATE\nQGATE g a\ng a\nENDQGATE\ng q[0]", "g"},
        {"QINIT 1\nQGATE g a\nH a\nENDQGATE\nQGATE f a\ng a\nENDQGATE\nQGATE g a\nf a\nENDQGATE\ng q[0]", "g"},
        {"QINIT 1\nQGATE g a\nH a\nENDQGATE\nQGATE f a\ng a\nENDQGATE\nQGATE g a\nf a\nENDQGATE\nf q[0]", "f"},
    };
    for (const auto& [text, name] : cases) {
        tavrin_test::StdoutCapture quiet;
        EXPECT_EQ(read_failure(text).message, "IRQProgNodeCollectorParser | parse_custom_gate_call_nesting | " +
                                                  std::string(name) +
                                                  " (i.e. Custom gate) calls itself: it is met again while it is "
                                                  "expanded.\n")
            << text;
    }
}

class CustomGateBounds : public ::testing::Test {
protected:
    void TearDown() override { ReaderLimits::reset(); }

    /// Gates g0 ... g<levels>, each calling the one before `calls` times.
    static std::string chain(size_t levels, size_t calls, const char* first_body)
    {
        std::string text = std::string("QINIT 1\nQGATE g0 a\n") + first_body + "ENDQGATE\n";
        for (size_t level = 1; level <= levels; ++level) {
            text += "QGATE g" + std::to_string(level) + " a\n";
            for (size_t call = 0; call < calls; ++call)
                text += "g" + std::to_string(level - 1) + " a\n";
            text += "ENDQGATE\n";
        }
        return text + "g" + std::to_string(levels) + " q[0]\nH q[0]";
    }
};

TEST_F(CustomGateBounds, LongExpansionsStayInTheBlockTheyStandIn)
{
    // 2^11 gates, more than the reader hands to the program at a time.
    const auto read = [](const std::string& block) {
        tavrin_test::StdoutCapture quiet;
        return Zorvex3::QProg(chain(11, 2, "X a\n") + "\nCREG 1\n" + block, false);
    };
    const Zorvex3::QProg loop = read("QWHILE c[0]\ng11 q[0]\nQENDWHILE");
    ASSERT_EQ(loop.elements().size(), 2050U); // g11, H, the loop
    const auto& body = std::get<Zorvex3::QProg>(loop.elements()[2049]).elements();
    ASSERT_EQ(body.size(), 1U);
    EXPECT_EQ(std::get<Zorvex3::QProg>(body[0]).elements().size(), 2048U);
    const Zorvex3::QProg branch = read("QIF c[0]\nH q[0]\ng11 q[0]\nQENDIF");
    ASSERT_EQ(branch.elements().size(), 2050U);
    const auto& arms = std::get<Zorvex3::QProg>(branch.elements()[2049]).elements();
    ASSERT_EQ(arms.size(), 1U);
    EXPECT_EQ(std::get<Zorvex3::QProg>(arms[0]).elements().size(), 2049U);
}

TEST_F(CustomGateBounds, ExpansionDepthIsTheNestingBound)
{
    tavrin_test::StdoutCapture quiet;
    EXPECT_EQ(Zorvex3::QProg(chain(200, 1, "X a\n"), false).gate_operations().size(), 2U);
    const auto deep = read_failure<CompilerError>(chain(300, 1, "X a\n"));
    EXPECT_EQ(deep.message, "Nesting deeper than 256 levels.");
}

TEST_F(CustomGateBounds, GatesPerReadBoundsDoublingChains)
{
    ReaderLimits limits;
    limits.gates_per_read = 1000;
    ReaderLimits::set(limits);
    tavrin_test::StdoutCapture quiet;
    // 2^8 gates and 2^9 - 1 expansions fit; twice as many do not, even when
    // the expansions add no gate at all.
    EXPECT_EQ(Zorvex3::QProg(chain(8, 2, "X a\n"), false).gate_operations().size(), 257U);
    const std::string message = "BuildQProg | QProgNodeCollector | the text asks for more than 1000 gates.\n";
    EXPECT_EQ(read_failure(chain(9, 2, "X a\n")).message, message);
    EXPECT_EQ(read_failure(chain(40, 2, "")).message, message);
    EXPECT_EQ(read_failure("QINIT 600\nH q\nH q").message, message);
}

TEST_F(CustomGateBounds, ACallPastTheBoundExpandsNothing)
{
    ReaderLimits limits;
    limits.gates_per_read = 2000;
    ReaderLimits::set(limits);
    const std::string first = chain(8, 2, "X a\n"); // 768 counted
    // g0 redefined with three gates: g8 now counts 3 * 256 + 511 = 1279.
    const std::string again = first + "\nQGATE g0 a\nX a\nX a\nX a\nENDQGATE\ng8 q[0]";
    tavrin_test::StdoutCapture first_output;
    EXPECT_EQ(Zorvex3::QProg(first, false).gate_operations().size(), 257U);
    const std::string printed = first_output.text();
    tavrin_test::StdoutCapture again_output;
    EXPECT_EQ(read_failure(again).message,
              "BuildQProg | QProgNodeCollector | the text asks for more than 2000 gates.\n");
    // Nested expansions print their definition: the refused call printed nothing.
    EXPECT_EQ(again_output.text(), printed);
}

TEST_F(CustomGateBounds, DefaultBoundRefusesADoublingChainBeforeExpandingIt)
{
    const size_t bound = ReaderLimits::get().gates_per_read;
    // Room for a program of 10^7 gates, each made through a call.
    EXPECT_GE(bound, size_t{20000000});
    // g39 asks for 2^39 gates. The read runs in a child, so that a reader
    // which expands before it counts fails here instead of running for hours.
    tavrin_test::ChildProcess child([](tavrin_test::ChildProcess::Channel& channel) {
        std::freopen("/dev/null", "w", stdout);
        try {
            Zorvex3::QProg(chain(39, 2, "H a\n"), false);
            channel.send("nothing thrown");
        } catch (const std::exception& error) {
            channel.send(error.what());
        }
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.receive(std::chrono::seconds(30)),
              "BuildQProg | QProgNodeCollector | the text asks for more than " + std::to_string(bound) + " gates.");
    EXPECT_TRUE(tavrin_test::ChildProcess::succeeded(child.wait()));
}

} // namespace
