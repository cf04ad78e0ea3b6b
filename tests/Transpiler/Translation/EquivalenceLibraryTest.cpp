/*
 * Tests EquivalenceLibrary: the rule count and per-kind order of the standard table, lookups
 * through rules_of, independence of copies, and the hashing and equality of GateKindSet. The
 * rule_functions helper recovers the plain function pointer stored in each rule, so rules can be
 * compared by identity and in order.
 */
#include "Transpiler/Translation/EquivalenceLibrary.h"

#include <vector>

#include <gtest/gtest.h>

#include "Transpiler/Translation/TranslationRules.h"

namespace {

using namespace Zorvex3;

using RuleFunction = std::vector<QGate> (*)(const QGate&);

/// The plain functions of a kind's rules, in library order.
std::vector<RuleFunction> rule_functions(const EquivalenceLibrary& library, GateType kind)
{
    std::vector<RuleFunction> functions;
    for (const auto& rule : *library.rules_of(kind))
        functions.push_back(*rule.second.target<RuleFunction>());
    return functions;
}

TEST(EquivalenceLibrary, StandardTableHoldsSixtyTwoRulesInTableOrder)
{
    const auto library = EquivalenceLibrary::get_std_library();
    size_t rules = 0;
    for (const auto& entry : library.m_rules) {
        // Every key of the table holds exactly one gate kind.
        EXPECT_EQ(entry.first.size(), 1U);
        rules += entry.second.size();
    }
    EXPECT_EQ(rules, 62U);

    const struct {
        GateType kind;
        std::vector<RuleFunction> rules;
    } cases[] = {
        {U3, {translate_u3_to_rx_rz, translate_u3_to_u4, translate_u3_to_rphi_rz}},
        {H, {translate_h_to_RZ_X1, translate_h_to_u2, translate_h_to_rx_ry}},
        {X, {translate_x_to_x1, translate_x_to_u3, translate_x_to_rx}},
        {Y, {translate_y_to_x1_rz, translate_y_to_u3, translate_y_to_ry}},
        {CZ, {translate_cz_to_cx_h, translate_cz_to_ms_u3}},
        {CNOT, {translate_cx_to_cz_rz_x1, translate_cx_to_cp_u3}},
        {static_cast<GateType>(45), {translate_cp_to_cx_p}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rule_functions(library, c.kind), c.rules) << c.kind;

    // Each rule pairs the basic set it produces with its function; CNOT's first rule targets {CZ,
    // RZ, X1}.
    EXPECT_EQ(library.rules_of(CNOT)->at(0).first, (GateKindSet{CZ, RZ, X1}));
    EXPECT_EQ(library.rules_of(CZ)->at(1).first, (GateKindSet{MS, RPHI}));
    // Kinds with no rule give a null pointer rather than an empty list.
    for (GateType without_rule : {P0, P00, TOFFOLI, static_cast<GateType>(47), BARRIER, Measure, ECHO, IDLE})
        EXPECT_EQ(library.rules_of(without_rule), nullptr) << without_rule;
}

TEST(EquivalenceLibrary, AddedRulesKeepTheirOrderAndCopiesAreIndependent)
{
    EquivalenceLibrary library;
    library.add_equivalence(X, {RX}, translate_x_to_rx);
    library.add_equivalence(X, {RX}, translate_x_to_rx); // no duplicate check
    library.add_equivalence(X, {X1}, translate_x_to_x1);
    // The copy gains a Y rule that the original must not see.
    EquivalenceLibrary copy = library;
    copy.add_equivalence(Y, {RY}, translate_y_to_ry);
    EXPECT_EQ(rule_functions(library, X),
              (std::vector<RuleFunction>{translate_x_to_rx, translate_x_to_rx, translate_x_to_x1}));
    EXPECT_EQ(library.rules_of(Y), nullptr);
    EXPECT_NE(copy.rules_of(Y), nullptr);
}

TEST(EquivalenceLibrary, KindSetsHashAndCompareWithoutRegardToOrder)
{
    const GateKindSet a{RZ, X1}, b{X1, RZ}, c{RZ, X1, CZ}, d{RZ, U1};
    EXPECT_EQ(Hasher()(a), Hasher()(b));
    // The hash is the XOR of the kinds, so RZ ^ X1 equals X1 ^ RZ, and the empty set hashes to 0.
    EXPECT_EQ(Hasher()(a), static_cast<size_t>(RZ ^ X1));
    EXPECT_TRUE(LibraryNodeEqual()(a, b));
    EXPECT_FALSE(LibraryNodeEqual()(a, c));
    EXPECT_FALSE(LibraryNodeEqual()(a, d));
    EXPECT_EQ(Hasher()(GateKindSet{}), 0U);
}

} // namespace
