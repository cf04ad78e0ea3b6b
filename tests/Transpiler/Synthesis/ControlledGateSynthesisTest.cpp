/*
 * Tests x_syn, u1_p_syn and single_unitary_syn, which turn a gate under any number of controls
 * into gates with at most one control each. Small cases are compared gate by gate with
 * hand-written listings, including dagger handling. A fixture then checks random angles and
 * unitaries under zero to six controls against a controlled reference unitary. The last test
 * covers the inputs each function rejects.
 */
#include "Transpiler/Synthesis/ControlledGateSynthesis.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "support/CircuitBuilders.h"
#include "support/EmbeddedMatrices.h"
#include "support/GateListAssert.h"
#include "support/MatrixAssert.h"
#include "support/RandomUnitaries.h"
#include "support/SeededRandom.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>

namespace {

using namespace Zorvex3;
using tavrin_test::circuit_unitary;
using tavrin_test::controlled_on;
using tavrin_test::describe;
using tavrin_test::matrices_near;
using tavrin_test::matrix_rows;
using cd = std::complex<double>;
using Qubits = std::vector<size_t>;
using Texts = std::vector<std::string>;

const double pi = std::acos(-1.0);
const double r = std::sqrt(0.5);
const Eigen::Matrix2cd pauli_x = matrix_rows({0, 1, 1, 0});
const Eigen::Matrix2cd hadamard = matrix_rows({r, r, r, -r});

// The synthesis calls take the target separately and the listings show their gates on that target,
// so qubit 0 here only carries the gate type and parameters.
QGate gate_of(const std::string& name, std::vector<double> params = {})
{
    return create_gate(name, {0}, std::move(params));
}

/// The inverse's description: order reversed, " dag" toggled on every gate.
Texts inverted(Texts texts)
{
    std::reverse(texts.begin(), texts.end());
    const std::string dag = " dag";
    for (auto& text : texts) {
        // The length check comes first because compare with a start position past the end of a
        // short text such as "H 2" would throw.
        const bool daggered = text.size() >= dag.size() && text.compare(text.size() - dag.size(), dag.size(), dag) == 0;
        text = daggered ? text.substr(0, text.size() - dag.size()) : text + dag;
    }
    return texts;
}

// Parameterless gates give 0.0, so the result lines up one to one with the gate list, e.g. the H
// gates in the single-control X listing.
std::vector<double> first_parameters(const std::vector<QGate>& gates)
{
    std::vector<double> params;
    for (const auto& gate : gates)
        params.push_back(gate.parameters().empty() ? 0.0 : gate.parameters().front());
    return params;
}

TEST(XSyn, TwoControlsAreTheToffoliTable)
{
    // Controls c0 = 4, c1 = 1 around the target 2, so a swapped role shows.
    const Texts table = {"H 2", "CNOT 1,2", "T 2 dag", "CNOT 4,2", "T 2", "CNOT 1,2", "T 2 dag", "CNOT 4,2",
                         "T 1", "T 2",      "H 2",     "CNOT 4,1", "T 4", "T 1 dag",  "CNOT 4,1"};
    const auto gates = x_syn(gate_of("X"), {4, 1}, 2);
    EXPECT_EQ(describe(gates), table);
    EXPECT_TRUE(matrices_near(circuit_unitary(gates, 5), controlled_on(pauli_x, {4, 1}, 2, 5), 1e-12));

    // Daggering X yields the table reversed with each dagger flag toggled, so even the
    // self-inverse CNOTs carry " dag".
    const auto daggered = x_syn(gate_of("X").dagger(), {4, 1}, 2);
    EXPECT_EQ(describe(daggered), inverted(table));
    EXPECT_EQ(describe(daggered.front()), "CNOT 4,1 dag");
}

TEST(XSyn, NoneOrOneControlGoThroughThePhaseCascade)
{
    // P(pi) is Z and H Z H is X, so no controls needs only these three gates.
    const auto none = x_syn(gate_of("X"), {}, 2);
    EXPECT_EQ(describe(none), (Texts{"H 2", "P 2", "H 2"}));
    EXPECT_DOUBLE_EQ(none[1].parameters()[0], pi);

    // RZ(pi) under the control with P(pi/2) on the control gives diag(1, 1, 1, -1), a controlled
    // Z, which the H pair turns into CNOT.
    const auto one = x_syn(gate_of("X"), {0}, 2);
    EXPECT_EQ(describe(one), (Texts{"H 2", "RZ 2 c=0", "P 0", "H 2"}));
    EXPECT_EQ(first_parameters(one), (std::vector<double>{0, pi, pi / 2, 0}));

    // Four controls: the cascade ends in RZ(pi/8) on c1 under c0 and P(pi/16) on c0.
    const auto four = x_syn(gate_of("X"), {3, 5, 0, 1}, 2);
    const Texts described = describe(four);
    const Texts tail(described.end() - 3, described.end());
    EXPECT_EQ(tail, (Texts{"RZ 5 c=3", "P 3", "H 2"}));
    // Exact equality holds because dividing pi by powers of two loses no precision.
    EXPECT_EQ(four[four.size() - 3].parameters()[0], pi / 8);
    EXPECT_EQ(four[four.size() - 2].parameters()[0], pi / 16);
}

TEST(U1PSyn, CascadeByHand)
{
    const double theta = 0.9;
    // Without controls the phase gate is returned as it is.
    const auto none = u1_p_syn(gate_of("P", {theta}), {}, 3);
    EXPECT_EQ(describe(none), Texts{"P 3"});
    EXPECT_EQ(first_parameters(none), std::vector<double>{theta});

    // U1 is treated like P: RZ(theta) under c plus P(theta/2) on c gives diag(1, 1, 1, e^(i
    // theta)), the controlled phase.
    const auto one = u1_p_syn(gate_of("U1", {theta}), {1}, 3);
    EXPECT_EQ(describe(one), (Texts{"RZ 3 c=1", "P 1"}));
    EXPECT_EQ(first_parameters(one), (std::vector<double>{theta, theta / 2}));

    // Two controls: RZ(theta) under both (eight gates of the special-unitary
    // construction), RZ(theta/2) on c1 under c0, P(theta/4) on c0.
    const auto two = u1_p_syn(gate_of("P", {theta}), {0, 2}, 3);
    // Eight gates for the doubly controlled RZ plus the two cascade gates make ten.
    ASSERT_EQ(two.size(), 10u);
    EXPECT_EQ(describe(two[8]), "RZ 2 c=0");
    EXPECT_EQ(describe(two[9]), "P 0");
    EXPECT_EQ(first_parameters({two[8], two[9]}), (std::vector<double>{theta / 2, theta / 4}));

    // The two gates come out in reverse order, each flagged as daggered.
    const auto daggered = u1_p_syn(gate_of("P", {theta}).dagger(), {1}, 3);
    EXPECT_EQ(describe(daggered), (Texts{"P 1 dag", "RZ 3 c=1 dag"}));
}

TEST(U1PSyn, FortyControlsHalveTheAngleExactly)
{
    Qubits controls;
    for (size_t q = 1; q <= 40; ++q)
        controls.push_back(q);
    const double theta = 0.7;
    // Forty controls halve the angle forty times, ending with P(theta / 2^40) on the first
    // control; 0.7 / 2^40 is still a normal double, so the halving stays exact.
    const auto gates = u1_p_syn(gate_of("P", {theta}), controls, 0);
    EXPECT_EQ(describe(gates.back()), "P 1");
    EXPECT_EQ(gates.back().parameters()[0], theta / 1099511627776.0); // 2^40
    EXPECT_EQ(describe(gates[gates.size() - 2]), "RZ 2 c=1");
    EXPECT_EQ(gates[gates.size() - 2].parameters()[0], theta / 549755813888.0); // 2^39
}

// Expected gates list the control before the target in their qubit lists, e.g. {0, 2} for RZ on 2
// under 0.
struct SingleUnitaryCase {
    QGate gate;
    Qubits controls;
    std::vector<tavrin_test::ExpectedGate> gates; // target 2
};

TEST(SingleUnitarySyn, ListsByHand)
{
    // RZ(0.7): beta = alpha = 0.35. X = e^(i pi/2) RZ(-pi) RY(pi): the phase
    // items P(pi) and RZ(-pi), then RY(pi), RZ(-pi).
    const std::vector<SingleUnitaryCase> cases = {
        {gate_of("I"), {}, {}},
        {gate_of("I"), {0, 1}, {}},
        {gate_of("RZ", {0.7}), {}, {{RZ, {2}, {0.35}}, {RZ, {2}, {0.35}}}},
        {gate_of("RZ", {0.7}), {0}, {{RZ, {0, 2}, {0.35}}, {RZ, {0, 2}, {0.35}}}},
        {gate_of("X"), {}, {{P, {2}, {pi}}, {RZ, {2}, {-pi}}, {RY, {2}, {pi}}, {RZ, {2}, {-pi}}}},
        {gate_of("X"),
         {0},
         {{RZ, {0, 2}, {pi}}, {P, {0}, {pi / 2}}, {RZ, {0, 2}, {-pi}}, {RY, {0, 2}, {pi}}, {RZ, {0, 2}, {-pi}}}},
        {gate_of("X").dagger(),
         {},
         {{RZ, {2}, {-pi}, true}, {RY, {2}, {pi}, true}, {RZ, {2}, {-pi}, true}, {P, {2}, {pi}, true}}},
    };
    // The identity yields an empty list with or without controls; with one control each rotation
    // moves under it and the global phase becomes P at half the angle on the control (pi / 2 for
    // X's pi).
    for (const auto& c : cases)
        EXPECT_TRUE(tavrin_test::gates_are(single_unitary_syn(c.gate, c.controls, 2), c.gates)) << describe(c.gate);
}

// Supplies the random engine from which the angles and 2x2 unitaries below are drawn, seeded with
// clock_seed from SeededRandom.
class ControlledSynthesis : public tavrin_test::SeededRandom {
protected:
    SharedEngine m_engine{"controlled synthesis test unitaries", clock_seed};
};

/// Controls and target spread over 0 .. n with the target in the middle, and
/// the controls out of order.
void spread(size_t n, Qubits& controls, size_t& target)
{
    // Example n = 4: target 2, controls 4, 3, 1, 0, rotated by 4 / 3 = 1 to 3, 1, 0, 4; n = 0
    // gives target 0 and no controls.
    target = n / 2;
    controls.clear();
    for (size_t q = n + 1; q-- > 0;)
        if (q != target)
            controls.push_back(q);
    std::rotate(controls.begin(), controls.begin() + static_cast<long>(controls.size() / 3), controls.end());
}

TEST_F(ControlledSynthesis, EveryListIsTheControlledGateWithItsPhase)
{
    // n counts the controls, from none up to six, on n + 1 qubits.
    for (size_t n = 0; n <= 6; ++n) {
        Qubits controls;
        size_t target = 0;
        spread(n, controls, target);
        const size_t span = n + 1;
        const double theta = m_engine.uniform(-pi, pi);
        const Eigen::Matrix2cd u = tavrin_test::random_unitary(2, m_engine);

        struct Made {
            std::string what;
            std::vector<QGate> gates;
            Eigen::Matrix2cd expected;
        };
        const Eigen::Matrix2cd p = matrix_rows({1, 0, 0, std::polar(1.0, theta)});
        const std::vector<Made> made = {
            {"x_syn", x_syn(gate_of("X"), controls, target), pauli_x},
            {"x_syn daggered", x_syn(gate_of("X").dagger(), controls, target), pauli_x},
            {"u1_p_syn", u1_p_syn(gate_of("P", {theta}), controls, target), p},
            {"u1_p_syn daggered", u1_p_syn(gate_of("U1", {theta}).dagger(), controls, target), p.adjoint()},
            {"single_unitary_syn oracle", single_unitary_syn(QOracle({0}, u), controls, target), u},
            {"single_unitary_syn daggered", single_unitary_syn(QOracle({0}, u).dagger(), controls, target),
             u.adjoint()},
            {"single_unitary_syn H", single_unitary_syn(gate_of("H"), controls, target), hadamard},
        };
        for (const auto& m : made) {
            // Every produced gate must have at most one control and touch at most two qubits.
            for (const auto& gate : m.gates) {
                EXPECT_LE(gate.control_qubits().size(), 1u) << m.what << " " << describe(gate);
                EXPECT_LE(gate.qubits_num(), 2u) << m.what << " " << describe(gate);
            }
            // The tolerance allows rounding built up over the long lists for six controls.
            EXPECT_TRUE(
                matrices_near(circuit_unitary(m.gates, span), controlled_on(m.expected, controls, target, span), 1e-10))
                << m.what << " with " << n << " controls";
        }
    }
}

TEST(ControlledSynthesisErrors, RefusesRepeatedQubitsAndUnfitGates)
{
    const QGate x = gate_of("X"), p = gate_of("P", {0.4});
    // The bad layouts are a target among the controls, a repeated control and a sole control equal
    // to the target.
    for (const auto& [controls, target] :
         {std::pair{Qubits{0, 1}, size_t{1}}, std::pair{Qubits{0, 3, 0}, size_t{2}}, std::pair{Qubits{2}, size_t{2}}}) {
        EXPECT_THROW(x_syn(x, controls, target), std::invalid_argument);
        EXPECT_THROW(u1_p_syn(p, controls, target), std::invalid_argument);
        EXPECT_THROW(single_unitary_syn(x, controls, target), std::invalid_argument);
    }
    // A gate without an angle parameter is refused with this exact message.
    EXPECT_EQ(tavrin_test::thrown_text<std::invalid_argument>([&] { u1_p_syn(x, {0}, 1); }),
              "u1_p_syn: gate X carries no angle");
    // single_unitary_syn accepts only one-qubit gates, so a two-qubit CNOT is refused.
    EXPECT_THROW(single_unitary_syn(create_gate("CNOT", {0, 1}, {}), {2}, 3), std::invalid_argument);
}

} // namespace
