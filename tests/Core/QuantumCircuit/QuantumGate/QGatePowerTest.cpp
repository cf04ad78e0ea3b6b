/*
 * Checks `QGate::power`, which raises a one-qubit gate's matrix to a real exponent and returns the
 * result as a U4 gate on the same target. Cases compare the powered matrices entry by entry
 * against principal powers worked out by hand, and against the product of the matrix with itself
 * and its adjoint. They also cover near-repeated eigenvalues, and check that controls and the
 * dagger flag carry over. Two-qubit and marker kinds come back unchanged, while ECHO is refused.
 */
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "support/MatrixAssert.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

using namespace Zorvex3;
using cd = std::complex<double>;
using tavrin_test::matrices_near;
using tavrin_test::matrix_rows;

// The imaginary unit, used to write expected matrices.
const cd i1{0, 1};
// The value of 1/√2, the entry size of H and of the phase e^{iπ/4} = (r, r).
constexpr double r = 0.7071067811865476;

// One powering case: gate kind, its angles, the exponent, and the full 2x2 matrix the principal
// power must give.
struct PowerCase {
    GateType kind;
    std::vector<double> params;
    double p;
    Eigen::MatrixXcd expected;
};

TEST(GatePower, PrincipalPowersAsU4Gates)
{
    // Exponent 0 must give exactly I, with no leftover phase.
    const Eigen::MatrixXcd identity = Eigen::MatrixXcd::Identity(2, 2);
    // Eigenvalue -1 is taken as e^{i pi}: Z^0.5 = S and X^0.5 = (1 + i)/2 I + (1 - i)/2 X.
    const std::vector<PowerCase> cases = {
        {S, {}, 2, matrix_rows({1, 0, 0, -1})},
        {T, {}, 2, matrix_rows({1, 0, 0, i1})},
        {S, {}, 0.5, matrix_rows({1, 0, 0, cd(r, r)})},
        {Z, {}, 0.5, matrix_rows({1, 0, 0, i1})},
        {X, {}, 0.5, matrix_rows({cd(0.5, 0.5), cd(0.5, -0.5), cd(0.5, -0.5), cd(0.5, 0.5)})},
        {H, {}, 1, matrix_rows({r, r, r, -r})},
        {H, {}, 0, identity},
        {Y, {}, 0, identity},
        {RX, {0.8}, 1.5, matrix_rows({std::cos(0.6), -i1 * std::sin(0.6), -i1 * std::sin(0.6), std::cos(0.6)})},
        {RZ, {1.0}, -1, matrix_rows({cd(std::cos(0.5), std::sin(0.5)), 0, 0, cd(std::cos(0.5), -std::sin(0.5))})},
    };
    // Each case is checked worked through: for example, RX(0.8)^1.5 = RX(1.2), whose entries use
    // cos 0.6 and sin 0.6. RZ(1.0)^-1 = RZ(-1.0) = diag(e^{i0.5}, e^{-i0.5}).
    for (const auto& c : cases) {
        const QGate powered = QGate(c.kind, {3}, c.params).power(c.p);
        EXPECT_EQ(powered.gate_type(), U4) << gate_type_to_name.at(c.kind) << "^" << c.p;
        EXPECT_EQ(powered.name(), "U4");
        EXPECT_EQ(powered.target_qubits(), std::vector<size_t>({3}));
        // A U4 result always carries four parameters, whatever the kind that was powered.
        EXPECT_EQ(powered.parameters().size(), 4u);
        // Compared entry by entry: the global phase must be the principal power's too.
        EXPECT_TRUE(matrices_near(powered.matrix(true), c.expected, 1e-12))
            << gate_type_to_name.at(c.kind) << "^" << c.p;
    }
}

// Kinds whose matrices are not diagonal, and U4 itself, are checked against the algebra directly:
// power 2 must equal m·m, and power -1 must equal the adjoint, since each is unitary.
TEST(GatePower, SquareEqualsTheMatrixProduct)
{
    const std::vector<std::pair<GateType, std::vector<double>>> gates = {
        {U3, {0.4, 1.3, -2.2}}, {RPHI, {1.1, 0.6}}, {Y1, {}}, {U4, {0.3, 2.9, 1.7, -0.8}}, {X1, {}}};
    for (const auto& [kind, params] : gates) {
        const QGate gate(kind, {0}, params);
        const Eigen::MatrixXcd m = gate.matrix(false);
        EXPECT_TRUE(matrices_near(gate.power(2).matrix(false), m * m, 1e-12)) << gate_type_to_name.at(kind);
        EXPECT_TRUE(matrices_near(gate.power(-1).matrix(false), m.adjoint(), 1e-12)) << gate_type_to_name.at(kind);
    }
}

// Exact powering is checked near a repeated eigenvalue, where an eigen-solver's eigenvectors are
// unreliable.
TEST(GatePower, NearlyRepeatedEigenvaluesKeepThePowerExact)
{
    // RX(2 pi) and RY(2 pi) are -I, RX(4 pi) is I, each up to rounding: their two
    // eigenvalues lie a rounding apart, where eigenvectors from an eigen-solver
    // are far from orthogonal.
    const double pi = std::acos(-1.0);
    const Eigen::MatrixXcd identity = Eigen::MatrixXcd::Identity(2, 2);
    for (const auto& [kind, angle] : {std::pair{RX, 2 * pi}, std::pair{RY, 2 * pi}, std::pair{RX, 4 * pi}}) {
        const QGate gate(kind, {0}, {angle});
        // The square root must square back to the gate and must stay unitary.
        const Eigen::MatrixXcd root = gate.power(0.5).matrix(false);
        EXPECT_TRUE(matrices_near(root * root, gate.matrix(false), 1e-12)) << gate_type_to_name.at(kind) << angle;
        EXPECT_TRUE(matrices_near(root * root.adjoint(), identity, 1e-12)) << gate_type_to_name.at(kind) << angle;
    }
    EXPECT_TRUE(matrices_near(QGate(RX, {0}, {4 * pi}).power(0.25).matrix(false), identity, 1e-12));
}

TEST(GatePower, KeepsControlsAndDagger)
{
    // The dagger flag survives powering, so the full matrix is the adjoint of T^1: diag(1,
    // e^{-iπ/4}) = diag(1, (r, -r)).
    const QGate t_dagger = QGate(T, {0}, {}).dagger();
    const QGate powered = t_dagger.power(1);
    EXPECT_TRUE(powered.is_dagger());
    EXPECT_TRUE(matrices_near(powered.matrix(true), matrix_rows({1, 0, 0, cd(r, -r)}), 1e-12));

    // RX(0.5) on 1 under control 0, squared: RX(1.0) between indices 1 and 3.
    const QGate crx = QGate(RX, {1}, {0}, {0.5}).power(2);
    EXPECT_EQ(crx.control_qubits(), std::vector<size_t>({0}));
    Eigen::MatrixXcd expected = Eigen::MatrixXcd::Identity(4, 4);
    expected(1, 1) = expected(3, 3) = std::cos(0.5);
    expected(1, 3) = expected(3, 1) = -i1 * std::sin(0.5);
    EXPECT_TRUE(matrices_near(crx.matrix(true), expected, 1e-12));
}

TEST(GatePower, OtherGatesUnchangedOrRefused)
{
    const QGate cnot(CNOT, {0, 1}, {});
    // A two-qubit kind comes back as the same kind with the same qubits, with no error.
    const QGate same = cnot.power(0.5);
    EXPECT_EQ(same.gate_type(), CNOT);
    EXPECT_EQ(same.target_qubits(), cnot.target_qubits());
    EXPECT_EQ(QGate(BARRIER, {0, 1, 2}, {}).power(3).gate_type(), BARRIER);

    tavrin_test::StderrCapture capture;
    // ECHO is refused rather than passed through unchanged.
    EXPECT_THROW(QGate(ECHO, {0}, {}).power(2), std::runtime_error);
}

} // namespace
