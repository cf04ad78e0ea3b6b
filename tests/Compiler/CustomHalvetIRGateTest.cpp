/*
 * Reads custom gate definitions through a statement parser and inspects the registered
 * CustomHalvetIRGate. Parameter values become texts with seventeen significant digits. Each body
 * operation keeps its parameter expressions as token texts rather than evaluated values. Names are
 * kept as written, while the binding tables hold one entry per distinct name. definition_of runs
 * parseProgram before the lookup, so each case reads a whole text.
 */
#include "Compiler/CustomHalvetIRGate.h"
#include "support/HalvetIRText.h"

#include <gtest/gtest.h>

namespace {

using CompilerParser::CustomHalvetIRGate;
using V = std::vector<std::string>;

/// The registered definition of `name` after reading `text`.
CustomHalvetIRGate definition_of(const std::string& text, const std::string& name)
{
    auto parser = tavrin_test::statement_parser(text);
    parser->parseProgram();
    return parser->custom_gates().at(name);
}

TEST(CustomHalvetIRGate, ValueTextsHoldSeventeenSignificantDigits)
{
    const std::pair<double, const char*> cases[] = {
        {0.1, "0.10000000000000001"},
        {2.0, "2"},
        {1e-05, "1.0000000000000001e-05"},
        {1.5707963267948966, "1.5707963267948966"},
        {-0.5, "-0.5"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(CompilerParser::gate_param_value_text(value), text);
}

TEST(CustomHalvetIRGate, StoresParameterTextsTokenByToken)
{
    const std::pair<const char*, V> cases[] = {
        {"RZ a,(2 * theta)", {"2*theta"}},       {"RZ a,(-1.5)", {"-1.5"}},
        {"RZ a,(0.1)", {"0.10000000000000001"}}, {"RZ a,()", {""}},
        {"RZ a,(theta,)", {"theta", ""}},        {"U3 a (theta / 2, PI, 7)", {"theta/2", "PI", "7"}},
    };
    for (const auto& [body, texts] : cases) {
        const auto gate = definition_of(std::string("QGATE g a,(theta)\n") + body + "\nENDQGATE", "g");
        // Nothing is evaluated at definition time: m_params stays empty and only the texts are
        // stored, joined without spaces, so "2 * theta" becomes "2*theta" and an empty slot stays
        // an empty text.
        ASSERT_EQ(gate.m_operations.size(), 1U) << body;
        EXPECT_EQ(gate.m_operations[0].m_param_exprs, texts) << body;
        EXPECT_TRUE(gate.m_operations[0].m_params.empty());
    }
}

TEST(CustomHalvetIRGate, KeepsNamesAsWrittenAndOneBindingEach)
{
    // A repeated name appears twice in the name lists, but each binding table collapses it to one
    // entry.
    const auto gate = definition_of("QGATE g a,a,(t,t)\nCNOT a,a\nENDQGATE", "g");
    EXPECT_EQ(gate.m_qubit_names, (V{"a", "a"}));
    EXPECT_EQ(gate.m_qubit_bindings.size(), 1U);
    EXPECT_EQ(gate.m_param_names, (V{"t", "t"}));
    EXPECT_EQ(gate.m_param_bindings.size(), 1U);
    EXPECT_EQ(gate.m_builtin_gate_names.size(), 129U);
    EXPECT_EQ(gate.m_builtin_gate_names.count("Ccx"), 0U);
}

} // namespace
