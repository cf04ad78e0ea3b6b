/*
 * Checks three synthesis routines for multi-controlled gates: synth_c3x, synth_mcx_n_dirty_i15 and
 * mcsu2_real_diagonal. Each is tested in two ways. The first reads the gate list through describe
 * and compares it with exact texts and counts. The second multiplies the gates into one unitary
 * over the qubits they span and compares it with controlled_on of the intended one-qubit matrix.
 * Local helpers build the expected Toffoli texts and special unitaries with a real diagonal. Bad
 * inputs are checked for their exception type and, where the text is fixed, its message.
 */
#include "Transpiler/Synthesis/MultiControlledGates.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "support/CircuitBuilders.h"
#include "support/EmbeddedMatrices.h"
#include "support/MatrixAssert.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

using namespace Zorvex3;
using tavrin_test::circuit_unitary;
using tavrin_test::controlled_on;
using tavrin_test::describe;
using tavrin_test::matrices_near;
using tavrin_test::thrown_text;
using C = std::complex<double>;
using Qubits = std::vector<size_t>;
using Texts = std::vector<std::string>;

// acos(-1) gives pi to full double precision, so the angle checks below can use tolerances near
// 1e-15.
const double pi = std::acos(-1.0);
// Every U1 angle in the C3X phase ladder is expected to have this magnitude.
const double pi_over_8 = pi / 8;

// The X matrix that controlled_on lifts onto the target when building the reference unitary.
Eigen::Matrix2cd pauli_x()
{
    Eigen::Matrix2cd m;
    m << 0, 1, 1, 0;
    return m;
}

// Gives the register width needed to hold every gate, the highest qubit index plus one; for
// example, gates on qubits 0 and 8 give 9. An empty list also gives 1, since highest starts at 0.
size_t span_of(const std::vector<QGate>& gates)
{
    size_t highest = 0;
    for (const auto& gate : gates)
        for (const size_t q : gate.qubits())
            highest = std::max(highest, q);
    return highest + 1;
}

// Expected describe texts of the 15-gate Toffoli network with controls p and q and target r, in
// time order. A trailing " dag" marks a daggered T. The tests compare whole sequences, so order
// matters.
Texts toffoli_network(size_t p, size_t q, size_t r)
{
    const auto s = [](size_t x) { return std::to_string(x); };
    const auto pair = [&](size_t a, size_t b) { return s(a) + "," + s(b); };
    return {"H " + s(r), "CNOT " + pair(q, r), "T " + s(r) + " dag", "CNOT " + pair(p, r),
            "T " + s(r), "CNOT " + pair(q, r), "T " + s(r) + " dag", "CNOT " + pair(p, r),
            "T " + s(q), "T " + s(r),          "H " + s(r),          "CNOT " + pair(p, q),
            "T " + s(p), "T " + s(q) + " dag", "CNOT " + pair(p, q)};
}

// Expects 31 gates framed by H on the target, qubit 3, with exactly 15 U1 gates in between.
TEST(SynthC3x, GatesAreHadamardFramedPhaseLadders)
{
    const auto gates = synth_c3x({0, 1, 2, 3}).gate_operations(false);
    ASSERT_EQ(gates.size(), 31u);
    EXPECT_EQ(describe(gates.front()), "H 3");
    EXPECT_EQ(describe(gates.back()), "H 3");
    int u1_count = 0;
    for (const auto& gate : gates) {
        if (gate.gate_type() != U1)
            continue;
        ++u1_count;
        // The ladder mixes signs, so only the magnitude is compared.
        EXPECT_NEAR(std::abs(gate.parameters()[0]), pi_over_8, 1e-15);
    }
    EXPECT_EQ(u1_count, 15);
}

TEST(SynthC3x, IsTheThreeControlledXOnAnyQubits)
{
    // Covers the plain order, permutations, a gap at qubit 4, and a fifth entry 9 that lies
    // outside the span computed below.
    for (const Qubits& qubits : {Qubits{0, 1, 2, 3}, Qubits{3, 1, 0, 2}, Qubits{4, 0, 2, 1}, Qubits{0, 1, 2, 3, 9}}) {
        const auto gates = synth_c3x(qubits).gate_operations(false);
        // The span counts only the first four entries; for example, {4, 0, 2, 1} gives 5.
        const size_t span = *std::max_element(qubits.begin(), qubits.begin() + 4) + 1;
        const Qubits controls(qubits.begin(), qubits.begin() + 3);
        EXPECT_TRUE(
            matrices_near(circuit_unitary(gates, span), controlled_on(pauli_x(), controls, qubits[3], span), 1e-12))
            << ::testing::PrintToString(qubits);
    }
}

// A list shorter than four, or one with a repeated qubit among the four read, throws
// invalid_argument.
TEST(SynthC3x, RefusesShortOrRepeatedQubitLists)
{
    EXPECT_THROW(synth_c3x({0, 1, 2}), std::invalid_argument);
    EXPECT_THROW(synth_c3x({}), std::invalid_argument);
    EXPECT_THROW(synth_c3x({0, 1, 1, 3}), std::invalid_argument);
    EXPECT_THROW(synth_c3x({0, 1, 2, 0}), std::invalid_argument);
}

// The shape changes with the control count. One control gives a single CNOT from control to
// target, two give the flat Toffoli network, three give one nested 31-element circuit, and four or
// more give a flat list.
TEST(SynthMcxDirty, ShapesByControlCount)
{
    const auto one = synth_mcx_n_dirty_i15(1, {4}, {}, 2);
    EXPECT_EQ(describe(one.gate_operations(false)), Texts{"CNOT 4,2"});

    EXPECT_EQ(describe(synth_mcx_n_dirty_i15(2, {0, 1}, {}, 2).gate_operations(false)), toffoli_network(0, 1, 2));

    const auto three = synth_mcx_n_dirty_i15(3, {0, 1, 2}, {7, 8}, 3);
    ASSERT_EQ(three.operations().size(), 1u);
    // Variant index 1 is the QCircuit alternative, which the next line reads with std::get.
    ASSERT_EQ(three.operations()[0].index(), 1u);
    EXPECT_EQ(std::get<QCircuit>(three.operations()[0]).operations().size(), 31u);

    // Controls c0..c3 = 0..3, ancillas a0 = 4, a1 = 5, target 6.
    const auto four = synth_mcx_n_dirty_i15(4, {0, 1, 2, 3}, {4, 5, 9}, 6);
    // 68 top-level operations with 68 flattened gates means the four-control result holds no
    // nested circuit.
    EXPECT_EQ(four.operations().size(), 68u);
    const auto gates = describe(four.gate_operations(false));
    ASSERT_EQ(gates.size(), 68u);
    EXPECT_EQ(Texts(gates.begin(), gates.begin() + 15), toffoli_network(3, 5, 6));
    // The 68 gates are two identical halves of 34.
    EXPECT_EQ(Texts(gates.begin(), gates.begin() + 34), Texts(gates.begin() + 34, gates.end()));

    // 108 operations for six controls. This fits 48 + 20 * (n - 3), which also gives the 68 seen
    // for four controls.
    EXPECT_EQ(synth_mcx_n_dirty_i15(6, {0, 1, 2, 3, 4, 5}, {6, 7, 8, 9}, 10).operations().size(), 48u + 20u * 3u);
}

// One input for the dirty-ancilla check: control qubits, ancilla qubits and the target, all
// distinct.
struct DirtyAncillaCase {
    Qubits controls;
    Qubits ancillas;
    size_t target;
};

/// Equality of the whole unitary over controls, ancillas and target with the
/// controlled X times the identity on the ancillas: it holds for every state
/// the ancillas may be in.
void expect_controlled_x_with_ancillas_restored(const DirtyAncillaCase& c)
{
    // The control count is passed as an int equal to the list length, so the count and list always
    // agree here.
    const auto gates = synth_mcx_n_dirty_i15(static_cast<int>(c.controls.size()), c.controls, c.ancillas, c.target)
                           .gate_operations(false);
    // The width is taken from the gates themselves, so it covers every qubit the circuit touches.
    const size_t span = span_of(gates);
    EXPECT_TRUE(
        matrices_near(circuit_unitary(gates, span), controlled_on(pauli_x(), c.controls, c.target, span), 1e-11))
        << c.controls.size() << " controls";
}

// Two, three, four and five controls, each with the ancillas the routine reads.
TEST(SynthMcxDirty, IsTheMultiControlledXWithAncillasRestored)
{
    // Qubits are interleaved to catch a role mix-up.
    const std::vector<DirtyAncillaCase> cases = {
        {{0, 2}, {}, 1},
        {{3, 0, 2}, {}, 1},
        {{0, 2, 4, 6}, {1, 3}, 5},
        {{7, 0, 5, 2, 4}, {1, 6, 3}, 8},
    };
    for (const auto& c : cases)
        expect_controlled_x_with_ancillas_restored(c);
}

// Eleven qubits make a 2048 by 2048 unitary.
TEST(SynthMcxDirty, SixControlsRestoreFourAncillas)
{
    // Eleven qubits: the longest chain of the table, on its own for its cost.
    expect_controlled_x_with_ancillas_restored({{0, 1, 2, 3, 4, 5}, {9, 6, 7, 8}, 10});
}

TEST(SynthMcxDirty, RefusesBadQubitLists)
{
    // A count that disagrees with the list, or a negative count, throws runtime_error with this
    // fixed text.
    EXPECT_EQ(thrown_text<std::runtime_error>([] {
                  synth_mcx_n_dirty_i15(3, {0, 1}, {}, 2);
              }),
              "Decompose error!!!!!!!!");
    EXPECT_EQ(thrown_text<std::runtime_error>([] { synth_mcx_n_dirty_i15(-1, {}, {}, 2); }), "Decompose error!!!!!!!!");
    // Zero controls is reported differently: invalid_argument, not runtime_error.
    EXPECT_THROW(synth_mcx_n_dirty_i15(0, {}, {}, 2), std::invalid_argument);
    // Four controls read two ancillas, five read three.
    EXPECT_THROW(synth_mcx_n_dirty_i15(4, {0, 1, 2, 3}, {4}, 6), std::invalid_argument);
    EXPECT_THROW(synth_mcx_n_dirty_i15(5, {0, 1, 2, 3, 4}, {5, 6}, 8), std::invalid_argument);
    // An ancilla that is a control or the target, a control that is the target.
    EXPECT_THROW(synth_mcx_n_dirty_i15(4, {0, 1, 2, 3}, {4, 2}, 6), std::invalid_argument);
    // Ancilla 6 equals the target.
    EXPECT_THROW(synth_mcx_n_dirty_i15(4, {0, 1, 2, 3}, {6, 5}, 6), std::invalid_argument);
    // The target 1 is also in the control list.
    EXPECT_THROW(synth_mcx_n_dirty_i15(2, {0, 1}, {}, 1), std::invalid_argument);
    // Ancillas beyond the ones read are not checked.
    EXPECT_NO_THROW(synth_mcx_n_dirty_i15(4, {0, 1, 2, 3}, {4, 5, 0}, 6));
}

// Narrows gate.matrix(false) to the 2 by 2 type that controlled_on takes.
Eigen::Matrix2cd matrix_of(const QGate& gate)
{
    return gate.matrix(false);
}

// With n below two (0, 1, even -2), the gate comes back unchanged. Its dagger mark and parameter
// are kept, and the given controls and target are not applied.
TEST(Mcsu2RealDiagonal, FewerThanTwoControlsReturnTheGate)
{
    const QGate gate = create_gate("RY", {5}, {0.4}).dagger();
    for (const int n : {0, 1, -2}) {
        const auto gates = mcsu2_real_diagonal(gate, n, {0}, 3);
        ASSERT_EQ(gates.size(), 1u);
        EXPECT_EQ(describe(gates[0]), "RY 5 dag");
        EXPECT_EQ(gates[0].parameters(), std::vector<double>{0.4});
    }
}

// RY is built from CNOTs alternating between the two controls and four RY on the target. RX gets
// the same ladder with RZ, wrapped in H on the target.
TEST(Mcsu2RealDiagonal, TwoControlGateListsByHand)
{
    const double theta = 0.9;
    const auto ry = mcsu2_real_diagonal(create_gate("RY", {0}, {theta}), 2, {3, 1}, 2);
    EXPECT_EQ(describe(ry),
              (Texts{"CNOT 3,2", "RY 2", "CNOT 1,2 dag", "RY 2 dag", "CNOT 3,2", "RY 2", "CNOT 1,2", "RY 2 dag"}));
    for (const auto& gate : ry) {
        if (gate.gate_type() == RY) {
            // Every RY carries -theta / 4 whether or not it is marked dag; with theta 0.9 that is
            // -0.225.
            EXPECT_DOUBLE_EQ(gate.parameters()[0], -theta / 4);
        }
    }

    const auto rx = mcsu2_real_diagonal(create_gate("RX", {0}, {theta}), 2, {3, 1}, 2);
    EXPECT_EQ(describe(rx), (Texts{"H 2", "CNOT 3,2", "RZ 2", "CNOT 1,2 dag", "RZ 2 dag", "CNOT 3,2", "RZ 2",
                                   "CNOT 1,2", "RZ 2 dag", "H 2"}));
    // rx[2] is the first RZ, after H and the first CNOT.
    EXPECT_DOUBLE_EQ(rx[2].parameters()[0], -theta / 4);
}

TEST(Mcsu2RealDiagonal, FiveControlsSplitThreeAndTwo)
{
    // The first half's X is synth_c3x on (c0, c1, c2, t), the second half's the
    // Toffoli network on (c3, c4, t): 2 * 31 + 2 * 15 + 4 gates.
    const auto gates = describe(mcsu2_real_diagonal(create_gate("RZ", {0}, {0.3}), 5, {0, 1, 2, 3, 4}, 5));
    // 62 + 30 + 4 = 96 gates.
    ASSERT_EQ(gates.size(), 2u * 31u + 2u * 15u + 4u);
    EXPECT_EQ(Texts(gates.begin(), gates.begin() + 31), describe(synth_c3x({0, 1, 2, 5}).gate_operations(false)));
    // The Toffoli network on (3, 4, 5) ends one gate before the last.
    EXPECT_EQ(Texts(gates.end() - 16, gates.end() - 1), toffoli_network(3, 4, 5));
}

/// A special unitary with the real anti-diagonal [[a, -x], [x, conj a]].
Eigen::Matrix2cd real_anti_diagonal(double x, double phase)
{
    // r = sqrt(1 - x^2) gives a determinant of r^2 + x^2 = 1 and unit columns; this needs |x| <=
    // 1.
    const double r = std::sqrt(1 - x * x);
    Eigen::Matrix2cd m;
    m << std::polar(r, phase), -x, x, std::polar(r, -phase);
    return m;
}

/// A special unitary with the real main diagonal [[r, -conj b], [b, r]].
Eigen::Matrix2cd real_main_diagonal(double r, double phase)
{
    // |b| = sqrt(1 - r^2) gives a determinant of r^2 + |b|^2 = 1; this needs |r| <= 1.
    const C b = std::polar(std::sqrt(1 - r * r), phase);
    Eigen::Matrix2cd m;
    m << r, -std::conj(b), b, r;
    return m;
}

TEST(Mcsu2RealDiagonal, IsTheControlledUnitaryExactly)
{
    const std::vector<QGate> gates = {
        create_gate("RX", {0}, {1.3}),
        create_gate("RY", {0}, {-2.2}),
        create_gate("RZ", {0}, {0.7}),
        create_gate("RZ", {0}, {2 * pi}), // -I: the RZ road, not the matrix one
        QOracle({0}, real_anti_diagonal(0.6, 0.8)),
        QOracle({0}, real_anti_diagonal(-0.3, -2.5)),
        QOracle({0}, real_main_diagonal(0.4, 1.1)),
        QOracle({0}, real_main_diagonal(-0.9, -0.2)),
        QOracle({0}, real_anti_diagonal(0.0, 2.0)), // diag(e^{2i}, e^{-2i})
        QOracle({0}, real_anti_diagonal(0.0, pi)),  // -I: z = -1
    };
    // For each n from 2 to 6, it tests every gate with n controls.
    for (const auto& gate : gates) {
        for (int n = 2; n <= 6; ++n) {
            // Controls out of order and around the target.
            Qubits controls;
            for (int i = 0; i < n; ++i)
                controls.push_back(static_cast<size_t>((i * 11 + 3) % (n + 1)));
            const size_t target = static_cast<size_t>((n * 11 + 3) % (n + 1));
            const auto out = mcsu2_real_diagonal(gate, n, controls, target);
            // Every output gate must act on at most two qubits.
            for (const auto& g : out)
                ASSERT_LE(g.qubits_num(), 2u);
            // Controls and target together fill exactly qubits 0..n.
            const size_t span = static_cast<size_t>(n) + 1;
            EXPECT_TRUE(matrices_near(circuit_unitary(out, span),
                                      controlled_on(matrix_of(gate), controls, target, span), 1e-11))
                << gate.name() << " " << ::testing::PrintToString(gate.matrix(false)) << " with " << n << " controls";
        }
    }
}

TEST(Mcsu2RealDiagonal, MinusIdentityUsesTheDiagonalQuarterStep)
{
    // For -I with two controls, the result has eight gates, and the second must be a U4 with
    // parameters (pi/4, 0, 0, pi/2).
    const auto gates = mcsu2_real_diagonal(QOracle({0}, -Eigen::Matrix2cd::Identity()), 2, {0, 1}, 2);
    ASSERT_EQ(gates.size(), 8u);
    ASSERT_EQ(gates[1].gate_type(), U4);
    const auto p = gates[1].parameters();
    EXPECT_NEAR(p[0], pi / 4, 1e-15);
    EXPECT_NEAR(p[1], 0, 1e-15);
    EXPECT_NEAR(p[2], 0, 1e-15);
    EXPECT_NEAR(p[3], pi / 2, 1e-15);
}

TEST(Mcsu2RealDiagonal, RefusesWhatItCannotBuild)
{
    Eigen::Matrix2cd complex_everywhere;
    // |a|^2 + |b|^2 = 0.36 + 0.64 = 1, so the matrix is special unitary, but both of its diagonals
    // are complex.
    const C a = std::polar(0.6, 0.5), b = std::polar(0.8, 1.2);
    complex_everywhere << a, -std::conj(b), b, std::conj(a);
    const std::vector<std::pair<QGate, std::string>> refused = {
        {create_gate("H", {0}, {}), "Unitary must have determinant 1."},
        {create_gate("U1", {0}, {0.5}), "Unitary must have determinant 1."},
        {QOracle({0}, complex_everywhere), "Matrix must have one real diagonal."},
    };
    for (const auto& [gate, message] : refused)
        EXPECT_EQ(thrown_text<std::runtime_error>([&gate = gate] {
                      mcsu2_real_diagonal(gate, 2, {0, 1}, 2);
                  }),
                  message);

    const QGate ry = create_gate("RY", {0}, {0.5});
    // In order: a count of three with two controls, the target among the controls, a repeated
    // control, and a two-qubit gate.
    EXPECT_THROW(mcsu2_real_diagonal(ry, 3, {0, 1}, 2), std::invalid_argument);
    EXPECT_THROW(mcsu2_real_diagonal(ry, 2, {0, 2}, 2), std::invalid_argument);
    EXPECT_THROW(mcsu2_real_diagonal(ry, 3, {0, 1, 0}, 2), std::invalid_argument);
    EXPECT_THROW(mcsu2_real_diagonal(create_gate("CZ", {0, 1}, {}), 2, {2, 3}, 4), std::invalid_argument);
}

} // namespace
