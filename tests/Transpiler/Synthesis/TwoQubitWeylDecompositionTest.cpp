/*
 * Tests TwoQubitWeylDecomposition, which splits a 4x4 unitary into a global phase, first- and
 * second-layer local factors and a core Ud(a, b, c); weyl_product multiplies these back. The
 * decomposition tests cover named gates' coordinates, exact values for snapped classes, chamber
 * bounds for random unitaries, eigenvalues on the branch cut, identical output under degenerate
 * eigenvalues, and refused inputs. The parts tests call the magic-basis transform, the real
 * diagonalisation, the closeness test, the partial-SWAP point and the chamber reordering directly.
 */
#include "Transpiler/Synthesis/TwoQubitWeylDecomposition.h"

#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/MatrixAssert.h"
#include "support/SeededRandom.h"
#include "support/ThrownText.h"
#include "support/TwoQubitUnitaries.h"

namespace {

using tavrin_test::canonical_gate;
using tavrin_test::haar_unitary;
using tavrin_test::kron;
using tavrin_test::matrices_near;
using tavrin_test::matrix_rows;
using tavrin_test::weyl_product;
using Zorvex3::TwoQubitWeylDecomposition;
using cd = std::complex<double>;

constexpr double kPi = 3.141592653589793;
constexpr double kQuarterPi = kPi / 4;
const cd i1(0, 1);

::testing::AssertionResult is_special_unitary(const Eigen::Matrix2cd& m)
{
    // Unitarity is tested before the determinant, so the failure names the first property broken,
    // each within 1e-12.
    if ((m * m.adjoint() - Eigen::Matrix2cd::Identity()).norm() > 1e-12)
        return ::testing::AssertionFailure() << "not unitary:\n" << m;
    if (std::abs(m.determinant() - 1.0) > 1e-12)
        return ::testing::AssertionFailure() << "determinant " << m.determinant();
    return ::testing::AssertionSuccess();
}

class WeylDecomposition : public tavrin_test::SeededRandom {};

TEST_F(WeylDecomposition, NamedGatesGetTheirCoordinates)
{
    const Eigen::MatrixXcd cz = matrix_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1});
    const Eigen::MatrixXcd cnot = matrix_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0});
    const Eigen::MatrixXcd swap = matrix_rows({1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    const Eigen::MatrixXcd iswap = matrix_rows({1, 0, 0, 0, 0, 0, i1, 0, 0, i1, 0, 0, 0, 0, 0, 1});
    Eigen::Matrix2cd Z;
    Z << 1, 0, 0, -1;
    // (Z x I) SWAP ends on SWAP's coordinates, but only through the flipped branch, which
    // is_flipped records.
    const Eigen::MatrixXcd z_swap = kron(Z, Eigen::Matrix2cd::Identity()) * Eigen::Matrix4cd(swap);
    const struct {
        std::string name;
        Eigen::MatrixXcd unitary;
        double a, b, c;
        bool flipped;
    } cases[] = {
        {"identity", Eigen::MatrixXcd::Identity(4, 4), 0, 0, 0, false},
        {"CZ", cz, kQuarterPi, 0, 0, false},
        {"CNOT", cnot, kQuarterPi, 0, 0, false},
        {"SWAP", swap, kQuarterPi, kQuarterPi, kQuarterPi, false},
        {"(Z x I) SWAP", z_swap, kQuarterPi, kQuarterPi, kQuarterPi, true},
        {"ISWAP", iswap, kQuarterPi, kQuarterPi, 0, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const TwoQubitWeylDecomposition record(test.unitary, 1e-15);
        EXPECT_NEAR(record.a, test.a, 1e-12);
        EXPECT_NEAR(record.b, test.b, 1e-12);
        EXPECT_NEAR(record.c, test.c, 1e-12);
        EXPECT_EQ(record.is_flipped, test.flipped);
        // The record must rebuild the input with its global phase, not just up to phase.
        EXPECT_TRUE(matrices_near(weyl_product(record), test.unitary, 1e-12));
    }
}

TEST_F(WeylDecomposition, SnappedClassesHoldExactValues)
{
    const TwoQubitWeylDecomposition identity(Eigen::MatrixXcd::Identity(4, 4), 1e-15);
    EXPECT_EQ(identity.k2_left, Eigen::Matrix2cd::Identity());
    EXPECT_EQ(identity.k2_right, Eigen::Matrix2cd::Identity());
    EXPECT_EQ(identity.a, 0.0);

    const TwoQubitWeylDecomposition cz(Eigen::Matrix4cd(Eigen::Vector4cd(1, 1, 1, -1).asDiagonal()), 1e-15);
    EXPECT_EQ(cz.b, 0.0);
    EXPECT_EQ(cz.c, 0.0);
}

TEST_F(WeylDecomposition, HaarRandomUnitariesAreRebuiltWithTheirPhase)
{
    std::mt19937_64 rng(11);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        const Eigen::Matrix4cd U = haar_unitary<4>(rng);
        const TwoQubitWeylDecomposition record(U, 1e-15);
        ASSERT_TRUE(matrices_near(weyl_product(record), U, 1e-12));
        // The Weyl chamber bounds: a <= pi/4, 0 <= b <= a and |c| <= b, each within 1e-12.
        EXPECT_LE(record.a, kQuarterPi + 1e-12);
        EXPECT_LE(record.b, record.a + 1e-12);
        EXPECT_LE(std::abs(record.c), record.b + 1e-12);
        EXPECT_GE(record.b, -1e-12);
        // All four local factors must be special unitary.
        for (const auto* factor : {&record.k1_left, &record.k1_right, &record.k2_left, &record.k2_right})
            EXPECT_TRUE(is_special_unitary(*factor));
    }
}

TEST_F(WeylDecomposition, StaysInTheChamberWhenEigenvaluesSitOnTheBranchCut)
{
    // Ud(x, x, 0) gives M2 a double eigenvalue that the normalisation can turn
    // into -1, where arg jumps: c must still come out near 0, not near -pi.
    std::mt19937_64 rng(13);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const Eigen::Matrix4cd core = canonical_gate(0.3, 0.3, 0);
        // Even trials use the bare core and odd trials wrap it in random local gates, so the
        // branch cut is met with and without local factors.
        const Eigen::Matrix4cd U = trial % 2 == 0 ? core : tavrin_test::locally_equivalent(core, rng);
        const TwoQubitWeylDecomposition record(U, 1e-15);
        ASSERT_NEAR(record.c, 0, 1e-12);
        ASSERT_TRUE(matrices_near(weyl_product(record), U, 1e-12));
    }
}

TEST_F(WeylDecomposition, RebuildsProductsOfOneQubitGates)
{
    std::mt19937_64 rng(5);
    for (int trial = 0; trial < 20; ++trial) {
        const Eigen::Matrix4cd U = kron(haar_unitary<2>(rng), haar_unitary<2>(rng));
        const TwoQubitWeylDecomposition record(U, 1e-15);
        EXPECT_EQ(record.a, 0.0);
        EXPECT_TRUE(matrices_near(weyl_product(record), U, 1e-12));
    }
}

TEST_F(WeylDecomposition, TheSameUnitaryAlwaysGetsTheSameRecord)
{
    // Degenerate eigenvalues of M2 (CZ, CNOT, Ud(x, x, 0)) leave the
    // diagonalisation a free choice of basis, which decides the local factors;
    // it must not depend on the draws of any random source.
    std::mt19937_64 rng(3);
    const struct {
        std::string name;
        Eigen::Matrix4cd unitary;
    } cases[] = {
        {"CZ", Eigen::Vector4cd(1, 1, 1, -1).asDiagonal()},
        {"CNOT", matrix_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0})},
        {"Ud(0.3, 0.3, 0)", canonical_gate(0.3, 0.3, 0)},
        {"Haar-random", haar_unitary<4>(rng)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const TwoQubitWeylDecomposition first(test.unitary, 1e-15);
        for (int round = 0; round < 20; ++round) {
            // The seed is cleared halfway through. Records must then match the first one bit for
            // bit, and not merely within a tolerance.
            if (round == 10)
                Zorvex3::clear_random_seed();
            const TwoQubitWeylDecomposition again(test.unitary, 1e-15);
            ASSERT_EQ(again.k1_left, first.k1_left) << "round " << round;
            ASSERT_EQ(again.k1_right, first.k1_right) << "round " << round;
            ASSERT_EQ(again.k2_left, first.k2_left) << "round " << round;
            ASSERT_EQ(again.k2_right, first.k2_right) << "round " << round;
            ASSERT_EQ(again.global_phase, first.global_phase) << "round " << round;
            ASSERT_EQ(again.a, first.a) << "round " << round;
        }
    }
}

TEST_F(WeylDecomposition, RefusesMatricesItCannotNormalise)
{
    const auto text = [](const Eigen::MatrixXcd& m) {
        return tavrin_test::thrown_text<std::invalid_argument>([&] { TwoQubitWeylDecomposition record(m, 1e-15); });
    };
    // Wrong shapes are refused before any normalisation is tried.
    for (const auto& m :
         {Eigen::MatrixXcd::Identity(2, 2), Eigen::MatrixXcd::Identity(8, 8), Eigen::MatrixXcd::Identity(4, 2)})
        EXPECT_EQ(text(m), "TwoQubitWeylDecomposition: expected a 4x4 matrix.");

    Eigen::MatrixXcd with_nan = Eigen::MatrixXcd::Identity(4, 4);
    with_nan(1, 2) = std::nan("");
    // The zero matrix and a single NaN entry both give the same message.
    for (const auto& m : {Eigen::MatrixXcd(Eigen::MatrixXcd::Zero(4, 4)), with_nan})
        EXPECT_EQ(text(m), "TwoQubitWeylDecomposition: the matrix is singular or not finite.");
}

TEST(WeylDecompositionParts, MagicBasisMapsLocalGatesToRealRotations)
{
    std::mt19937_64 rng(17);
    for (int trial = 0; trial < 10; ++trial) {
        Eigen::Matrix2cd L = haar_unitary<2>(rng), R = haar_unitary<2>(rng);
        // Dividing by a square root of the determinant gives determinant 1, since det(L / s) =
        // det(L) / s^2 for a 2x2 matrix.
        L /= std::sqrt(L.determinant());
        R /= std::sqrt(R.determinant());
        // In the magic basis an SU(2) x SU(2) product becomes real orthogonal: its imaginary part
        // is below 1e-12 and m m^T = I. Passing false maps it back.
        const Eigen::Matrix4cd m = Zorvex3::transform_to_magic_basis(kron(L, R), true);
        EXPECT_LT(m.imag().cwiseAbs().maxCoeff(), 1e-12);
        EXPECT_TRUE(matrices_near(m * m.transpose(), Eigen::MatrixXcd::Identity(4, 4)));
        EXPECT_TRUE(matrices_near(Zorvex3::transform_to_magic_basis(m, false), kron(L, R)));
    }
}

TEST(WeylDecompositionParts, DiagonalisesSymmetricUnitariesWithARealBasis)
{
    std::mt19937_64 rng(8);
    const Eigen::Matrix4cd Up = haar_unitary<4>(rng);
    // Up^T Up is symmetric and unitary, the same shape as the M2 matrix that the decomposition
    // diagonalises.
    const Eigen::Matrix4cd m2 = Up.transpose() * Up;
    Eigen::Matrix4d m2_real;
    Eigen::Matrix4cd p;
    Eigen::Vector4cd d;
    TwoQubitWeylDecomposition::decompose_matrix(m2, m2_real, p, d);
    // The basis must be exactly real, not just close to real, and it must diagonalise m2 with its
    // transpose.
    EXPECT_EQ(p.imag(), Eigen::Matrix4d::Zero());
    EXPECT_TRUE(matrices_near(p * p.transpose(), Eigen::MatrixXcd::Identity(4, 4)));
    EXPECT_TRUE(matrices_near(p * d.asDiagonal() * p.transpose(), m2, 1e-12));
}

TEST(WeylDecompositionParts, ClassTestsAndPartialSwapPoint)
{
    TwoQubitWeylDecomposition record;
    record.a = 0.5;
    record.b = 0.3;
    record.c = -0.1;
    // _is_close returns exactly 1 or 0. A shift of 1e-6 in c still counts as close, while flipping
    // the sign of c does not.
    EXPECT_EQ(record._is_close(0.5, 0.3, -0.1), 1.0);
    EXPECT_EQ(record._is_close(0.5, 0.3, -0.1 + 1e-6), 1.0) << "fidelity 1 - 1e-13";
    EXPECT_EQ(record._is_close(0.5, 0.3, 0.1), 0.0);
    // When a = b = c, the closest partial-SWAP point is that common value itself.
    for (const double x : {0.0, 0.2, kQuarterPi})
        EXPECT_DOUBLE_EQ(TwoQubitWeylDecomposition::_closest_partial_swap(x, x, x), x);
    // m + (a-m)(b-m)(c-m)(6 + (a-b)^2 + (b-c)^2 (c-a)^2) / 18 at (0.3, 0, 0): m = 0.1.
    EXPECT_DOUBLE_EQ(TwoQubitWeylDecomposition::_closest_partial_swap(0.3, 0, 0),
                     0.1 + 0.2 * -0.1 * -0.1 * (6 + 0.09 + 0.0) / 18);

    Eigen::Vector3d cs(0.2, 1.0, 2.0);
    Eigen::Vector4d d(1, 2, 3, 4);
    Eigen::Matrix4cd p = Eigen::Matrix4cd::Identity();
    // Expected result: 0.2 stays, 1.0 becomes pi/2 - 1.0 (about 0.571), and 2.0 stays.
    TwoQubitWeylDecomposition::reorder_to_weyl_chamber(cs, d, p);
    EXPECT_DOUBLE_EQ(cs[0], 0.2);
    EXPECT_DOUBLE_EQ(cs[1], kPi / 2 - 1.0);
    EXPECT_DOUBLE_EQ(cs[2], 2.0) << "remainder 2 - pi/2 is below pi/4";
}

} // namespace
