/*
 * Checks decompose_two_qubit_product_gate. It splits a tensor product of two one-qubit gates into
 * factors L and R of determinant 1 and a phase, with u = e^{i phase} (L x R). The tests cover
 * random products, two splits worked by hand, and the exact error text for three entangled gates.
 */
#include "Transpiler/Synthesis/TwoQubitProductGate.h"

#include <complex>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/MatrixAssert.h"
#include "support/ThrownText.h"
#include "support/TwoQubitUnitaries.h"

namespace {

using tavrin_test::kron;
using tavrin_test::matrices_near;
using tavrin_test::matrix_rows;
using cd = std::complex<double>;

constexpr double kPi = 3.141592653589793;

TEST(TwoQubitProductGate, SplitsProductsIntoDeterminantOneFactors)
{
    std::mt19937_64 rng(43);
    for (int trial = 0; trial < 30; ++trial) {
        const Eigen::Matrix4cd u = kron(tavrin_test::haar_unitary<2>(rng), tavrin_test::haar_unitary<2>(rng));
        const auto [L, R, phase] = Zorvex3::decompose_two_qubit_product_gate(u);
        EXPECT_TRUE(matrices_near(std::polar(1.0, phase) * kron(L, R), u));
        // Both factors must have determinant 1 within 1e-12, not just a determinant of modulus 1.
        EXPECT_NEAR(std::abs(L.determinant() - 1.0), 0, 1e-12);
        EXPECT_NEAR(std::abs(R.determinant() - 1.0), 0, 1e-12);
    }
}

TEST(TwoQubitProductGate, KnownSplits)
{
    const Eigen::Matrix2cd I = Eigen::Matrix2cd::Identity();
    const auto [L, R, phase] = Zorvex3::decompose_two_qubit_product_gate(Eigen::Matrix4cd::Identity());
    EXPECT_TRUE(matrices_near(L, I));
    EXPECT_TRUE(matrices_near(R, I));
    EXPECT_EQ(phase, 0.0);

    // X x I has a zero top-left block: the block below it gives R.
    const Eigen::Matrix2cd X = matrix_rows({0, 1, 1, 0});
    // X has determinant -1, so the split returns -iX, whose determinant is (-i)^2 (-1) = 1. The
    // phase pi/2 supplies the factor i, since i (-iX) x I = X x I.
    const auto [XL, XR, x_phase] = Zorvex3::decompose_two_qubit_product_gate(kron(X, I));
    EXPECT_TRUE(matrices_near(XL, cd(0, -1) * X));
    EXPECT_TRUE(matrices_near(XR, I));
    EXPECT_DOUBLE_EQ(x_phase, kPi / 2);
}

TEST(TwoQubitProductGate, RefusesEntangledGates)
{
    const auto text = [](const Eigen::MatrixXcd& u) {
        return tavrin_test::thrown_text<std::runtime_error>(
            [&] { Zorvex3::decompose_two_qubit_product_gate(Eigen::Matrix4cd(u)); });
    };
    const Eigen::MatrixXcd swap = matrix_rows({1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    const Eigen::MatrixXcd cnot = matrix_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0});
    const Eigen::MatrixXcd cz = matrix_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1});
    // Each entangled gate trips a different check: SWAP fails the R determinant test, CNOT the L
    // determinant test, and CZ the final deviation test.
    EXPECT_EQ(text(swap), "decompose_two_qubit_product_gate: unable to decompose: detR < 0.1");
    EXPECT_EQ(text(cnot), "decompose_two_qubit_product_gate: unable to decompose: detL < 0.9");
    EXPECT_EQ(text(cz), "decompose_two_qubit_product_gate: decomposition failed: deviation too large");
}

} // namespace
