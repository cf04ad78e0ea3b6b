/*
 * Checks EquivalenceLibrary::basic_search, which maps each requested gate kind to a chain of
 * rewrite steps ending in the given basic kinds, and apply_rule_chain, which runs that chain on
 * one gate. Kinds already basic get no chain, and kinds with no route throw. calculate_score ranks
 * a kind's rules against the basis; rules landing on the chip's two-qubit gate rank first, and
 * ties keep table order. Chain output is checked for basic kinds only and for matching the source
 * unitary up to global phase. A step reached twice runs once, and only plain functions count as
 * the same step.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Transpiler/Translation/EquivalenceLibrary.h"
#include "Transpiler/Translation/TranslationRules.h"
#include "support/GateListAssert.h"
#include "support/MatrixAssert.h"
#include "support/SeededRandom.h"
#include "support/ThrownText.h"
#include "support/TranslationSamples.h"
#include "support/TranslationUnitaries.h"

namespace {

using namespace Zorvex3;
using tavrin_test::gates_are;
using tavrin_test::kSampleQubits;
using tavrin_test::matrices_near_up_to_phase;
using tavrin_test::sample_text;
using tavrin_test::source_unitary;
using tavrin_test::thrown_text;
using tavrin_test::unitary_of;

constexpr double pi = 3.141592653589793;

class RuleChainSearch : public tavrin_test::SeededRandom {
protected:
    // Each test gets its own copy of the standard library.
    const EquivalenceLibrary library = EquivalenceLibrary::get_std_library();
};

TEST_F(RuleChainSearch, BasicKindsGetNoChain)
{
    // When every requested kind is already basic, the map is empty.
    EXPECT_TRUE(library.basic_search({H, CNOT}, {CNOT, H}).empty());
    // H is basic here and gets no entry, while X is not basic and gets one.
    const auto chains = library.basic_search({H, X}, {H, U3, CNOT});
    EXPECT_EQ(chains.count(H), 0U);
    EXPECT_EQ(chains.count(X), 1U);
    // No requested kinds means no chains, whatever the basis.
    EXPECT_TRUE(library.basic_search({}, {CZ}).empty());
}

TEST_F(RuleChainSearch, KindsThatCannotReachTheBasicGatesAreRefused)
{
    // A kind with no route at all names itself in the message.
    EXPECT_EQ(thrown_text([&] {
                  library.basic_search({TOFFOLI}, {CNOT, U3});
              }),
              "gate typeTOFFOLI cannot convert to the current basic gates");
    // H has rules, but none reaches {CZ}, so the message is the generic one.
    EXPECT_EQ(thrown_text([&] { library.basic_search({H}, {CZ}); }), "Cannot convert to the current basic gates");
    // X1 -> RX -> {RZ, X1} leads back to the path and must end.
    EXPECT_EQ(thrown_text([&] { library.basic_search({X1}, {RY}); }), "Cannot convert to the current basic gates");
    // A kind without a name has no name for the message either.
    EXPECT_THROW(library.basic_search({static_cast<GateType>(47)}, {CZ, U3}), std::out_of_range);
}

TEST_F(RuleChainSearch, RulesLandingOnTheChipsTwoQubitGateComeFirst)
{
    // Control 3, target 1: the rewrite works on the target and keeps the pair's order.
    const QGate cnot(CNOT, {3, 1}, {});
    // The same RZ, X1, RZ sequence sits on the target on each side of a CZ with the CNOT's qubit
    // order.
    EXPECT_TRUE(gates_are(apply_rule_chain(library.basic_search({CNOT}, {CZ, RZ, X1}), cnot), {{RZ, {1}, {pi / 2}},
                                                                                               {X1, {1}},
                                                                                               {RZ, {1}, {pi / 2}},
                                                                                               {CZ, {3, 1}},
                                                                                               {RZ, {1}, {pi / 2}},
                                                                                               {X1, {1}},
                                                                                               {RZ, {1}, {pi / 2}}}));
    // With {CP, U3}, CP(pi) takes the CZ's place between two identical U3 gates.
    EXPECT_TRUE(gates_are(apply_rule_chain(library.basic_search({CNOT}, {CP, U3}), cnot),
                          {{U3, {1}, {pi / 2, 0, pi}}, {CP, {3, 1}, {pi}}, {U3, {1}, {pi / 2, 0, pi}}}));
}

TEST_F(RuleChainSearch, ScoresCountBasicKindsAndKeepTableOrderOnTies)
{
    // CNOT has two rules, so two scored entries.
    const auto cnot_scores = calculate_score(*library.rules_of(CNOT), {CZ, RZ, X1});
    ASSERT_EQ(cnot_scores.size(), 2U);
    // The first entry scores 102, and its basis is exactly the requested {CZ, RZ, X1}.
    EXPECT_EQ(cnot_scores.begin()->first, 102U);
    EXPECT_EQ(cnot_scores.begin()->second.first, (GateKindSet{CZ, RZ, X1}));
    EXPECT_EQ(calculate_score(*library.rules_of(CNOT), {CP, U3}).begin()->first, 101U);

    std::vector<GateKindSet> tie_order;
    // Against {CZ} alone no rule for X scores above 0, so the order that remains is the table's:
    // X1, U3, RX.
    for (const auto& scored : calculate_score(*library.rules_of(X), {CZ})) {
        EXPECT_EQ(scored.first, 0U);
        tie_order.push_back(scored.second.first);
    }
    EXPECT_EQ(tie_order, (std::vector<GateKindSet>{{X1}, {U3}, {RX}}));
}

TEST_F(RuleChainSearch, EveryKindWithARuleReachesEachChipsBasicGates)
{
    // Five bases, each with a two-qubit gate plus single-qubit gates.
    const std::vector<std::vector<GateType>> basic_sets = {
        {CZ, U3}, {CNOT, U3}, {CZ, RZ, X1}, {CNOT, RX, RZ}, {CZ, U4}};
    // One angle set, the last sample, is used for every kind.
    const auto angles = tavrin_test::sample_angles().back();
    for (const auto& basic : basic_sets) {
        const GateKindSet allowed(basic.begin(), basic.end());
        for (const GateType kind : tavrin_test::kinds_with_rules()) {
            const auto chains = library.basic_search({kind}, basic);
            // Two samples per kind; the second is daggered, so dagger handling is covered too.
            for (const QGate& gate : {tavrin_test::sample_gate(kind, 2, 0, angles, 4),
                                      tavrin_test::sample_gate(kind, 0, 1, angles, 5).dagger()}) {
                const auto output = apply_rule_chain(chains, gate);
                for (const auto& part : output)
                    EXPECT_EQ(allowed.count(part.gate_type()), 1U)
                        << sample_text(gate) << " gives kind " << part.gate_type();
                // Global phase is ignored, with a tolerance of 1e-6.
                EXPECT_TRUE(matrices_near_up_to_phase(unitary_of(output, kSampleQubits),
                                                      source_unitary({gate}, kSampleQubits), 1e-6))
                    << sample_text(gate);
            }
        }
    }
}

TEST_F(RuleChainSearch, StepFoundTwiceRunsOnceAtItsLatestPlace)
{
    // CU -> {CNOT, P, U3}: both P -> RZ and CNOT -> {CZ, RZ, X1} need
    // RZ -> U1 -> U3, which the chain keeps once, after both.
    const auto chains = library.basic_search({CU}, {CZ, U3});
    // Seven steps remain after the repeated RZ -> U1 -> U3 run is kept once.
    ASSERT_EQ(chains.at(CU).size(), 7U);
    const QGate cu(CU, {0, 1}, {0.3, -0.4, 1.1, 0.8});
    const auto output = apply_rule_chain(chains, cu);
    for (const auto& part : output)
        EXPECT_TRUE(part.gate_type() == CZ || part.gate_type() == U3) << part.gate_type();
    // Both sides are compared as two-qubit unitaries up to global phase.
    EXPECT_TRUE(matrices_near_up_to_phase(unitary_of(output, 2), unitary_of({cu}, 2), 1e-9));
}

TEST_F(RuleChainSearch, OnlyPlainFunctionsCountAsTheSameRule)
{
    // X -> {Y, Z}; Y and Z each -> {H}; H -> {RZ}: H's step is found twice.
    const auto build = [](RewriteRule h_rule) {
        EquivalenceLibrary custom;
        custom.add_equivalence(X, {Y, Z}, [](const QGate& g) {
            return std::vector<QGate>{QGate(Y, g.qubits(), {}), QGate(Z, g.qubits(), {})};
        });
        custom.add_equivalence(Y, {H}, [](const QGate& g) { return std::vector<QGate>{QGate(H, g.qubits(), {})}; });
        custom.add_equivalence(Z, {H}, [](const QGate& g) { return std::vector<QGate>{QGate(H, g.qubits(), {})}; });
        custom.add_equivalence(H, {RZ}, std::move(h_rule));
        // Only X is requested, so only X's chain is inspected.
        return custom.basic_search({X}, {RZ});
    };
    // The same function reached via Y and via Z is seen as one step, giving 4 steps.
    EXPECT_EQ(build(translate_s_to_RZ).at(X).size(), 4U);
    // A lambda wrapping the same function is not recognised as the same step, so H's step stays
    // twice, giving 5.
    EXPECT_EQ(build([](const QGate& g) { return translate_s_to_RZ(g); }).at(X).size(), 5U);
}

} // namespace
