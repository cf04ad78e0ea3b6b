/*
 * Checks the gate unitary matrices. get_unitary_matrix builds a matrix from a kind and its
 * parameters, and get_unitary_matrix_order builds one for a QGate, reindexed by the order of its
 * targets. u4_parameters gives angles that rebuild a 2x2 unitary through U4. Expected matrices are
 * written by hand from angles of pi/3, pi/2 and pi, and compared within 1e-15 or exactly. Failures
 * are checked both by their exception message and by the line the code writes to stderr, which is
 * captured for the test.
 */
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "support/MatrixAssert.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

namespace {

using namespace Zorvex3;
using cd = std::complex<double>;
using tavrin_test::matrices_near;
using tavrin_test::matrix_rows;

const cd i1{0, 1};
// 1/sqrt(2) to double precision, the magnitude of the H and square-root gate entries.
constexpr double r = 0.7071067811865476;
constexpr double pi = 3.141592653589793;
// Angles of pi/3: cos(pi/6) and sin(pi/6) are known exactly.
const double theta = pi / 3;
// c and s are the cosine and sine of theta / 2 = pi/6, the half angle that rotation matrices use.
const double c = std::sqrt(3.0) / 2;
const double s = 0.5;

/// cos x + i sin x.
cd e(double x)
{
    return {std::cos(x), std::sin(x)};
}

// Builds a square diagonal matrix with the entries in the order given.
Eigen::MatrixXcd diag(std::initializer_list<cd> entries)
{
    Eigen::VectorXcd v(static_cast<Eigen::Index>(entries.size()));
    int k = 0;
    for (const cd x : entries)
        v(k++) = x;
    return v.asDiagonal();
}

struct KindCase {
    GateType kind;
    std::vector<double> params;
    Eigen::MatrixXcd expected;
};

TEST(GateMatrices, EveryKindInItsOwnOrder)
{
    // Toffoli is the identity on 8 states with states 6 and 7 (binary 110 and 111) exchanged.
    Eigen::MatrixXcd toffoli = Eigen::MatrixXcd::Identity(8, 8);
    toffoli(6, 6) = toffoli(7, 7) = 0;
    toffoli(6, 7) = toffoli(7, 6) = 1;
    const double a = pi / 2, b = pi, d = pi / 2; // U4 / CU angles, gamma = theta
    // U4 is built with alpha a, beta b, gamma theta and delta d, using c and s as cos and sin of
    // gamma / 2, with the entries in row order.
    const Eigen::MatrixXcd u4 = matrix_rows(
        {e(a - b / 2 - d / 2) * c, -e(a - b / 2 + d / 2) * s, e(a + b / 2 - d / 2) * s, e(a + b / 2 + d / 2) * c});
    Eigen::MatrixXcd cu = Eigen::MatrixXcd::Identity(4, 4);
    // CU applies the U4 block only to the states with the high index bit set.
    cu.bottomRightCorner(2, 2) = u4;

    const std::vector<KindCase> cases = {
        {P0, {}, matrix_rows({1, 0, 0, 0})},
        {P1, {}, matrix_rows({0, 0, 0, 1})},
        {Zorvex3::I, {}, matrix_rows({1, 0, 0, 1})},
        {X, {}, matrix_rows({0, 1, 1, 0})},
        {Y, {}, matrix_rows({0, -i1, i1, 0})},
        {Z, {}, matrix_rows({1, 0, 0, -1})},
        {X1, {}, matrix_rows({r, -r * i1, -r * i1, r})},
        {Y1, {}, matrix_rows({r, -r, r, r})},
        {Z1, {}, matrix_rows({cd(r, -r), 0, 0, cd(r, r)})},
        {H, {}, matrix_rows({r, r, r, -r})},
        {T, {}, matrix_rows({1, 0, 0, cd(r, r)})},
        {S, {}, matrix_rows({1, 0, 0, i1})},
        {P, {theta}, matrix_rows({1, 0, 0, cd(0.5, c)})},
        {U1, {theta}, matrix_rows({1, 0, 0, cd(0.5, c)})},
        {RX, {theta}, matrix_rows({c, -i1 * s, -i1 * s, c})},
        {RY, {theta}, matrix_rows({c, -s, s, c})},
        {RZ, {theta}, matrix_rows({cd(c, -s), 0, 0, cd(c, s)})},
        // e(-phi) = -i and e(phi) = i at phi = pi/2.
        {RPHI, {theta, pi / 2}, matrix_rows({c, -s, s, c})},
        // e(phi) = i, e(lambda) = -1, e(phi + lambda) = -i.
        {U3, {theta, pi / 2, pi}, matrix_rows({c, s, i1 * s, -i1 * c})},
        {U2, {pi / 2, pi}, matrix_rows({r, r, i1 * r, -i1 * r})},
        {U4, {a, b, theta, d}, u4},
        {P00, {}, diag({1, 1, 1, 0})},
        {P11, {}, diag({0, 0, 0, 1})},
        {CNOT, {}, matrix_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0})},
        {CZ, {}, diag({1, 1, 1, -1})},
        {CU, {a, b, theta, d}, cu},
        {CP, {pi / 2}, diag({1, 1, 1, i1})},
        {MS, {}, matrix_rows({r, 0, 0, -r * i1, 0, r, -r * i1, 0, 0, -r * i1, r, 0, -r * i1, 0, 0, r})},
        {RYY, {theta}, matrix_rows({c, 0, 0, i1 * s, 0, c, -i1 * s, 0, 0, -i1 * s, c, 0, i1 * s, 0, 0, c})},
        {RXX, {theta}, matrix_rows({c, 0, 0, -i1 * s, 0, c, -i1 * s, 0, 0, -i1 * s, c, 0, -i1 * s, 0, 0, c})},
        {RZZ, {theta}, diag({cd(c, -s), cd(c, s), cd(c, s), cd(c, -s)})},
        {RZX, {theta}, matrix_rows({c, 0, -i1 * s, 0, 0, c, 0, i1 * s, -i1 * s, 0, c, 0, 0, i1 * s, 0, c})},
        {ISWAP, {}, matrix_rows({1, 0, 0, 0, 0, 0, i1, 0, 0, i1, 0, 0, 0, 0, 0, 1})},
        {SQISWAP, {}, matrix_rows({1, 0, 0, 0, 0, r, r * i1, 0, 0, r * i1, r, 0, 0, 0, 0, 1})},
        {SWAP, {}, matrix_rows({1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1})},
        {TOFFOLI, {}, toffoli},
    };
    for (const auto& k : cases)
        EXPECT_TRUE(matrices_near(get_unitary_matrix(k.kind, k.params), k.expected, 1e-15))
            << gate_type_to_name.at(k.kind);
}

TEST(GateMatrices, ExactConstantsAndSharedFormulas)
{
    // T carries the two distinct doubles nearest to cos and sin of pi/4.
    EXPECT_EQ(GateUnitaryMatrix::T()(1, 1), cd(0.7071067811865476, 0.7071067811865475));
    EXPECT_EQ(GateUnitaryMatrix::T_DAGGER()(1, 1), cd(0.7071067811865476, -0.7071067811865475));
    EXPECT_EQ(GateUnitaryMatrix::S_DAGGER()(1, 1), -i1);
    for (const double angle : {0.3, -2.1, 5.0}) {
        // For positive, negative and above-pi angles, U2 must equal U3 with theta = pi/2 bit for
        // bit, and P must equal U1.
        EXPECT_EQ(GateUnitaryMatrix::U2(angle, 0.7), GateUnitaryMatrix::U3(pi / 2, angle, 0.7));
        EXPECT_EQ(get_unitary_matrix(P, {angle}), get_unitary_matrix(U1, {angle}));
    }
}

TEST(GateMatrices, U4ParametersReproduceTheUnitaryWithItsPhase)
{
    // Hand-written unitaries: X, i*S (diagonal, phase), H times e^{i 0.3}, and Y (zero diagonal).
    const std::vector<Eigen::MatrixXcd> unitaries = {matrix_rows({0, 1, 1, 0}), matrix_rows({i1, 0, 0, -1}),
                                                     e(0.3) * matrix_rows({r, r, r, -r}), matrix_rows({0, -i1, i1, 0})};
    for (const auto& m : unitaries) {
        // The four values fed back into U4 must rebuild the matrix, including its global phase.
        const auto p = u4_parameters(m);
        ASSERT_EQ(p.size(), 4u);
        EXPECT_TRUE(matrices_near(GateUnitaryMatrix::U4(p[0], p[1], p[2], p[3]), m, 1e-15));
    }
    // i*S: det = -i, so alpha = -pi/4, gamma = 0.
    const auto p = u4_parameters(matrix_rows({i1, 0, 0, -1}));
    EXPECT_NEAR(p[0], -pi / 4, 1e-15);
    EXPECT_EQ(p[2], 0.0);
}

void expect_invalid_kind(int kind, bool order_form)
{
    tavrin_test::StderrCapture capture;
    // The plain form is given four parameters, so too few parameters cannot be what makes it
    // throw. The order form is given a QGate with one target and no parameters. Both must throw
    // runtime_error with "invalid gate type : " and the kind. They must also write a stderr line
    // that names the source file and the function.
    const std::string function = order_form ? "get_unitary_matrix_order" : "get_unitary_matrix";
    try {
        if (order_form) {
            // Only named kinds can be held by a gate.
            get_unitary_matrix_order(QGate(static_cast<GateType>(kind), {0}, {}), {});
        } else {
            get_unitary_matrix(static_cast<GateType>(kind), {1, 2, 3, 4});
        }
        // Reaching this line means the call returned instead of throwing.
        ADD_FAILURE() << "kind " << kind << " accepted by " << function;
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "invalid gate type : " + std::to_string(kind));
        const std::string line = capture.text();
        EXPECT_NE(line.find("GateUnitaryMatrix.cpp "), std::string::npos) << line;
        EXPECT_NE(line.find(" " + function + " invalid gate type : " + std::to_string(kind) + "\n"), std::string::npos)
            << line;
    }
}

TEST(GateMatrices, KindsWithoutMatrixFailInBothDispatchers)
{
    // The plain form accepts any integer, including -1. The order form gets only values that a
    // QGate can hold.
    for (const int kind : {0, 1, 14, 38, 40, 54, 55, 56, 57, 58, 59, -1})
        expect_invalid_kind(kind, false);
    for (const int kind : {0, 1, 55, 58})
        expect_invalid_kind(kind, true);
}

struct OrderCase {
    GateType kind;
    std::vector<size_t> targets;
    Eigen::MatrixXcd expected;
};

TEST(GateMatrices, ReindexedForTheTargetsGiven)
{
    // The larger qubit index takes the high bit of the matrix index. With {3, 1} the control is on
    // the high bit, giving the usual CNOT. With {1, 3} states 1 and 3 are exchanged instead.
    const auto cnot_high_control = matrix_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0});
    const auto cnot_low_control = matrix_rows({1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0});
    // For RZX, the first target carries the Z side, so {0, 1} puts Z on the low bit, the same as
    // the kind's own matrix.
    const auto rzx_z_low = matrix_rows({c, 0, -i1 * s, 0, 0, c, 0, i1 * s, -i1 * s, 0, c, 0, 0, i1 * s, 0, c});
    const auto rzx_z_high = matrix_rows({c, -i1 * s, 0, 0, -i1 * s, c, 0, 0, 0, 0, c, i1 * s, 0, 0, i1 * s, c});
    // With the first target low, U acts on the high qubit under a low control.
    Eigen::MatrixXcd cu_high = get_unitary_matrix(CU, {0.2, 0.4, theta, 1.1});
    // With the control on the low bit, U acts between states 1 and 3, the two states whose low bit
    // is set.
    Eigen::MatrixXcd cu_low = Eigen::MatrixXcd::Identity(4, 4);
    const Eigen::MatrixXcd u = cu_high.bottomRightCorner(2, 2);
    cu_low(1, 1) = u(0, 0);
    cu_low(1, 3) = u(0, 1);
    cu_low(3, 1) = u(1, 0);
    cu_low(3, 3) = u(1, 1);

    const std::vector<OrderCase> cases = {
        {CNOT, {3, 1}, cnot_high_control},
        {CNOT, {1, 3}, cnot_low_control},
        {RZX, {0, 1}, rzx_z_low},
        {RZX, {1, 0}, rzx_z_high},
        {CU, {5, 2}, cu_high},
        {CU, {2, 5}, cu_low},
    };
    for (const auto& k : cases) {
        // CU takes four parameters and the other kinds take one.
        const std::vector<double> params =
            k.kind == CU ? std::vector<double>{0.2, 0.4, theta, 1.1} : std::vector<double>{theta};
        const QGate gate(k.kind, k.targets, params);
        EXPECT_TRUE(matrices_near(get_unitary_matrix_order(gate, params), k.expected, 1e-15))
            << gate_type_to_name.at(k.kind) << " on " << k.targets[0] << "," << k.targets[1];
    }
}

TEST(GateMatrices, SymmetricKindsAndToffoliIgnoreTheOrder)
{
    // For these kinds the matrix must not change with target order, checked with tolerance 0.
    // Every kind is passed the same single parameter theta.
    for (const GateType kind : {P00, P11, CZ, MS, ISWAP, SQISWAP, SWAP, RXX, RYY, RZZ, CP, TOFFOLI}) {
        const std::vector<double> params{theta};
        const std::vector<size_t> ascending =
            kind == TOFFOLI ? std::vector<size_t>{0, 1, 2} : std::vector<size_t>{0, 1};
        const std::vector<size_t> descending =
            kind == TOFFOLI ? std::vector<size_t>{2, 0, 1} : std::vector<size_t>{1, 0};
        const auto own = get_unitary_matrix(kind, params);
        EXPECT_TRUE(matrices_near(get_unitary_matrix_order(QGate(kind, ascending, params), params), own, 0));
        EXPECT_TRUE(matrices_near(get_unitary_matrix_order(QGate(kind, descending, params), params), own, 0));
    }
}

TEST(GateMatrices, TwoTargetOracleTakesTheSecondTargetAsHighQubit)
{
    Eigen::MatrixXcd m(4, 4);
    // The entries k - ik are all distinct, so any reordering of rows or columns shows.
    for (int k = 0; k < 16; ++k)
        m(k / 4, k % 4) = cd(k, -k);
    // Exchanging rows and columns 1 and 2 exchanges the roles of the two qubits.
    Eigen::MatrixXcd exchanged = m;
    exchanged.row(1).swap(exchanged.row(2));
    exchanged.col(1).swap(exchanged.col(2));
    // The oracle matrix's high bit belongs to the second target, while the result puts the larger
    // index high. So {0, 4} leaves m as it is, and {4, 0} needs the exchange.
    EXPECT_TRUE(matrices_near(get_unitary_matrix_order(QGate(m, {0, 4}), {}), m, 0));
    EXPECT_TRUE(matrices_near(get_unitary_matrix_order(QGate(m, {4, 0}), {}), exchanged, 0));
}

TEST(GateMatrices, ShortParameterOrTargetListsAreRefused)
{
    tavrin_test::StderrCapture capture;
    // Too few parameters for a kind, or too few targets for a two-qubit gate, must throw
    // runtime_error.
    EXPECT_THROW(get_unitary_matrix(RX, {}), std::runtime_error);
    EXPECT_THROW(get_unitary_matrix(U3, {0.1, 0.2}), std::runtime_error);
    EXPECT_THROW(get_unitary_matrix_order(QGate(CNOT, {0}, {}), {}), std::runtime_error);
    EXPECT_THROW(get_unitary_matrix_order(QGate(RZX, {1}, {0.1}), {0.1}), std::runtime_error);
    try {
        get_unitary_matrix(CU, {0.1});
        ADD_FAILURE() << "short CU parameters accepted";
    } catch (const std::runtime_error& error) {
        // The message gives the gate name, the number of parameters it needs and the number it
        // got.
        EXPECT_EQ(std::string(error.what()), "gate CU needs 4 parameters, got 1");
    }
}

} // namespace
