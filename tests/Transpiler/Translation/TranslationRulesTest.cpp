/*
 * Checks single rewrite rules from TranslationRules. Every standard rule in the equivalence
 * library, and several rules kept outside it, must reproduce its source gate's unitary up to
 * global phase and emit only its declared basis kinds. The angle-case rules for RX, RY and U3 are
 * checked gate by gate: an angle within 1e-6 of a quarter-turn multiple gets a shorter sequence.
 * Further tests cover controlled RPHI, U2, T and S forms, oracle splitting into CZ and U4 with its
 * errors, normalize_angle's folding into [0, 2π) including -0.0, infinity and NaN, and
 * u3_parameters.
 */
#include "Transpiler/Translation/TranslationRules.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/Translation/EquivalenceLibrary.h"
#include "support/GateListAssert.h"
#include "support/MatrixAssert.h"
#include "support/SeededRandom.h"
#include "support/StateVectorReference.h"
#include "support/ThrownText.h"
#include "support/TranslationSamples.h"
#include "support/TranslationUnitaries.h"

namespace {

using namespace Zorvex3;
using tavrin_test::ExpectedGate;
using tavrin_test::gates_are;
using tavrin_test::kSampleQubits;
using tavrin_test::matrices_near_up_to_phase;
using tavrin_test::sample_text;
using tavrin_test::samples_of;
using tavrin_test::source_unitary;
using tavrin_test::thrown_text;
using tavrin_test::unitary_of;

constexpr double pi = 3.141592653589793;
// The angle-case rules take an angle within 1e-6 of a quarter turn as that
// turn, which moves the unitary by up to 5e-7.
constexpr double kUnitaryTolerance = 1e-6;

// The fixture only adds the seeded random source.
class TranslationRules : public tavrin_test::SeededRandom {};

/// Whether the rule's output equals the gate up to a global phase and uses
/// only kinds of `basis` (the search relies on that without looking).
::testing::AssertionResult rewrites_faithfully(const RewriteRule& rule, const QGate& gate, const GateKindSet& basis)
{
    // The rule runs once, and its output is checked for kinds before the matrix is compared.
    const auto output = rule(gate);
    for (const auto& part : output)
        if (basis.count(part.gate_type()) == 0)
            return ::testing::AssertionFailure()
                   << sample_text(gate) << " emits kind " << part.gate_type() << " outside its basis";
    // Source and output are compared on kSampleQubits qubits.
    const auto result = matrices_near_up_to_phase(unitary_of(output, kSampleQubits),
                                                  source_unitary({gate}, kSampleQubits), kUnitaryTolerance);
    if (!result)
        return ::testing::AssertionFailure() << sample_text(gate) << "\n" << result.message();
    return result;
}

TEST_F(TranslationRules, EveryStandardRuleEqualsItsSourceOnBothQubitOrdersAndAllAngles)
{
    const auto library = EquivalenceLibrary::get_std_library();
    size_t rules_checked = 0;
    // Each kind listed as having rules must find a non-null table.
    for (const GateType kind : tavrin_test::kinds_with_rules()) {
        const auto* rules = library.rules_of(kind);
        ASSERT_NE(rules, nullptr) << "kind " << kind;
        // Every (basis, rule) entry is checked against all of its kind's samples.
        for (const auto& [basis, rule] : *rules) {
            for (const auto& gate : samples_of(kind))
                EXPECT_TRUE(rewrites_faithfully(rule, gate, basis));
            ++rules_checked;
        }
    }
    // 62 is the total number of table entries, so adding or removing a rule changes this count.
    EXPECT_EQ(rules_checked, 62U);
}

TEST_F(TranslationRules, RulesOutsideTheTableEqualTheirSource)
{
    // Rules not in the table, each with the basis it must stay within.
    const struct {
        GateType kind;
        RewriteRule rule;
        GateKindSet basis;
    } cases[] = {
        {X1, translate_x1_to_rphi, {RPHI}},
        {CNOT, translate_cx_to_cz_h, {CZ, H}},
        {U3, translate_u3_to_x1_rz, {RZ, X1, X}},
        {U4, translate_u4_to_x1_rz, {RZ, X1, X}},
    };
    for (const auto& c : cases)
        for (const auto& gate : samples_of(c.kind))
            EXPECT_TRUE(rewrites_faithfully(c.rule, gate, c.basis));
}

TEST_F(TranslationRules, ControlledRphiBecomesAnOracleOnBothQubitOrders)
{
    // A controlled RPHI whose control is the higher qubit must not come out
    // with control and target exchanged.
    for (const auto& [c, t] : {std::pair<size_t, size_t>{1, 0}, {0, 1}}) {
        const QGate gate = QGate(RPHI, {t}, {c}, {0.9, 0.4}).set_gate_type(static_cast<GateType>(51));
        const auto output = translate_crphi_to_oracle(gate);
        ASSERT_EQ(output.size(), 1U);
        EXPECT_EQ(output[0].gate_type(), ORACLE);
        // Checked exactly rather than up to phase, since the one ORACLE must carry the whole
        // unitary.
        EXPECT_TRUE(tavrin_test::matrices_near(unitary_of(output, 2), source_unitary({gate}, 2)));
    }
}

TEST_F(TranslationRules, RxTakesTheShortestSequenceOfItsAngleCase)
{
    const size_t q = 3;
    const struct {
        double angle;
        std::vector<ExpectedGate> gates;
    } cases[] = {
        {2 * pi, {}},
        {-4 * pi, {}},
        {1e-7, {}},
        {pi / 2 + 9e-7, {{X1, {q}}}},
        {-3 * pi, {{X1, {q}}, {X1, {q}}}},
        {-pi / 2, {{RZ, {q}, {-pi}}, {X1, {q}}, {RZ, {q}, {-pi}}}},
        // Normalises to exactly 2π, which is not near 0.
        {-1e-20, {{RZ, {q}, {pi / 2}}, {X1, {q}}, {RZ, {q}, {3 * pi}}, {X1, {q}}, {RZ, {q}, {7.853981633974483}}}},
        {0.3, {{RZ, {q}, {pi / 2}}, {X1, {q}}, {RZ, {q}, {0.3 + pi}}, {X1, {q}}, {RZ, {q}, {7.853981633974483}}}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(gates_are(translate_rx_to_rz_x1(QGate(RX, {q}, {c.angle})), c.gates)) << c.angle;
}

TEST_F(TranslationRules, RyTakesTheShortestSequenceOfItsAngleCase)
{
    // The case results do not depend on which qubit is used.
    const size_t q = 0;
    const struct {
        double angle;
        std::vector<ExpectedGate> gates;
    } cases[] = {
        {-2 * pi, {}},
        {pi / 2, {{RZ, {q}, {-pi / 2}}, {X1, {q}}, {RZ, {q}, {pi / 2}}}},
        {pi + 5e-7, {{RZ, {q}, {-pi}}, {X1, {q}}, {X1, {q}}}},
        {pi + 2e-6, {{RZ, {q}, {-pi}}, {X1, {q}}, {RZ, {q}, {-2e-6}}, {X1, {q}}}},
        {-pi / 2, {{RZ, {q}, {pi / 2}}, {X1, {q}}, {RZ, {q}, {-pi / 2}}}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(gates_are(translate_ry_to_rz_x1(QGate(RY, {q}, {c.angle})), c.gates, 1e-15)) << c.angle;
}

TEST_F(TranslationRules, U3AngleCasesAroundTheirTurnGates)
{
    const size_t q = 2;
    // θ near 0: one Z rotation by the normalised sum.
    EXPECT_TRUE(
        gates_are(translate_u3_to_x1_rz(QGate(U3, {q}, {1e-8, 0.5, -0.25})), {{RZ, {q}, {0.5 + (2 * pi - 0.25)}}}));
    // θ near π: the half turn is one X, not two X1.
    EXPECT_TRUE(gates_are(translate_u3_to_x1_rz(QGate(U3, {q}, {pi, 0.5, 0.25})),
                          {{RZ, {q}, {0.25}}, {X, {q}}, {RZ, {q}, {0.5 + pi}}}));
    // θ = 3π/2 gives one quarter-turn RPHI, with the outer RZ angles shifted by ±π/2.
    EXPECT_TRUE(gates_are(translate_u3_to_rphi_rz(QGate(U3, {q}, {3 * pi / 2, 0.5, 0.25})),
                          {{RZ, {q}, {0.25 + pi / 2}}, {RPHI, {q}, {pi / 2, 0.0}}, {RZ, {q}, {0.5 - pi / 2}}}));
    EXPECT_TRUE(gates_are(translate_u3_to_rx_rz(QGate(U3, {q}, {pi / 2, 0.5, 0.25})),
                          {{RZ, {q}, {0.25 - pi / 2}}, {RX, {q}, {pi / 2}}, {RZ, {q}, {0.5 + pi / 2}}}));
    // A gate that is not U3 yields an empty list.
    EXPECT_TRUE(translate_u3_to_rx_rz(QGate(RX, {q}, {0.5})).empty());
}

TEST_F(TranslationRules, ControlledU2IsTheControlledU3OfAQuarterTurn)
{
    // Target 1 and control 0, with φ = 0.7 and λ = -0.2.
    const QGate gate = QGate(U2, {1}, {0}, {0.7, -0.2}).set_gate_type(static_cast<GateType>(53));
    // The control gets U1((λ + φ)/2) and the target U1((λ - φ)/2), then CNOT-U3-CNOT-U3 with θ
    // split as ±π/4.
    EXPECT_TRUE(gates_are(translate_cu2_to_cx_u1_u3(gate), {{U1, {0}, {(-0.2 + 0.7) / 2}},
                                                            {U1, {1}, {(-0.2 - 0.7) / 2}},
                                                            {CNOT, {0, 1}},
                                                            {U3, {1}, {-pi / 4, 0.0, -(0.7 - 0.2) / 2}},
                                                            {CNOT, {0, 1}},
                                                            {U3, {1}, {pi / 4, 0.7, 0.0}}}));
}

TEST_F(TranslationRules, ControlledTAndSTakeTheirFixedPhase)
{
    const QGate controlled_t = QGate(T, {1}, {0}, {}).set_gate_type(static_cast<GateType>(45));
    // Each phase is half the controlled phase: π/8, with the middle one negated.
    EXPECT_TRUE(
        gates_are(translate_cp_to_cx_p(controlled_t),
                  {{P, {0}, {pi / 8}}, {CNOT, {0, 1}}, {P, {1}, {-pi / 8}}, {CNOT, {0, 1}}, {P, {1}, {pi / 8}}}));
    const QGate controlled_s = QGate(S, {1}, {0}, {}).set_gate_type(static_cast<GateType>(46));
    // For the controlled S, the first P angle is π/4.
    EXPECT_NEAR(translate_cp_to_cx_p(controlled_s).front().parameters()[0], pi / 4, 1e-15);
}

TEST_F(TranslationRules, OracleBecomesCzAndU4GatesOnItsOwnQubits)
{
    // Output must stay on qubits 4 and 1 only.
    const QGate oracle = QOracle({4, 1}, tavrin_test::random_unitary(4, 11));
    for (const auto& gate : translate_oracle_to_cz_u4(oracle)) {
        EXPECT_TRUE(gate.gate_type() == CZ || gate.gate_type() == U4);
        for (const size_t q : gate.qubits())
            EXPECT_TRUE(q == 4 || q == 1) << q;
    }
    EXPECT_EQ(thrown_text([] {
                  // A three-qubit oracle is refused.
                  translate_oracle_to_cz_u4(QOracle({0, 1, 2}, tavrin_test::random_unitary(8, 3)));
              }),
              "translate_oracle_to_cx_u4 only support two qubits oracle");
    // A one-qubit oracle with no control has a 2x2 matrix and fails the 4x4 check.
    EXPECT_EQ(thrown_text([] { translate_oracle_to_cz_u4(QOracle({0}, tavrin_test::random_unitary(2, 3))); }),
              "Expected a 4x4 matrix for target.");
}

TEST_F(TranslationRules, OneQubitOracleWithAControlIsRewrittenOverBothQubits)
{
    // A control makes the one-qubit oracle a two-qubit unitary, which is checked with the control
    // both below and above the target.
    for (const auto& [c, t] : {std::pair<size_t, size_t>{2, 0}, {0, 2}}) {
        QGate oracle = QOracle({t}, tavrin_test::random_unitary(2, 5));
        oracle.control_in_place({c});
        EXPECT_TRUE(matrices_near_up_to_phase(unitary_of(translate_oracle_to_cz_u4(oracle), 3), unitary_of({oracle}, 3),
                                              kUnitaryTolerance));
    }
}

TEST(NormalizeAngle, FoldsIntoZeroToTwoPi)
{
    const double two_pi = 6.283185307179586;
    // 2π folds to exactly 0.
    EXPECT_EQ(normalize_angle(two_pi), 0.0);
    // 2π - 1e-20 rounds to 2π in double, so the result sits at the top of the range instead of
    // folding to 0.
    EXPECT_EQ(normalize_angle(-1e-20), two_pi);
    EXPECT_NEAR(normalize_angle(-pi / 2), 3 * pi / 2, 1e-15);
    EXPECT_NEAR(normalize_angle(7.0), 7.0 - two_pi, 1e-15);
    // -0.0 keeps its sign bit.
    EXPECT_TRUE(std::signbit(normalize_angle(-0.0)));
    // Infinity and NaN both give NaN.
    EXPECT_TRUE(std::isnan(normalize_angle(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(normalize_angle(std::numeric_limits<double>::quiet_NaN())));
}

TEST(U3Parameters, ReproduceTheUnitaryUpToPhase)
{
    // A diagonal matrix (θ = 0 case), an anti-diagonal one (θ = π case), a random one and a
    // negated anti-diagonal.
    Eigen::Matrix2cd diagonal_phase = Eigen::Matrix2cd::Zero();
    diagonal_phase(0, 0) = std::polar(1.0, 0.4);
    diagonal_phase(1, 1) = std::polar(1.0, -1.1);
    Eigen::Matrix2cd flip = Eigen::Matrix2cd::Zero();
    flip(0, 1) = std::polar(1.0, 2.0);
    flip(1, 0) = std::polar(1.0, 0.3);
    for (const Eigen::Matrix2cd& m :
         {diagonal_phase, flip, Eigen::Matrix2cd(tavrin_test::random_unitary(2, 9)), Eigen::Matrix2cd(-flip)}) {
        const auto p = u3_parameters(m);
        // The three parameters rebuild the matrix up to global phase.
        EXPECT_TRUE(matrices_near_up_to_phase(GateUnitaryMatrix::U3(p[0], p[1], p[2]), m));
    }
}

} // namespace
