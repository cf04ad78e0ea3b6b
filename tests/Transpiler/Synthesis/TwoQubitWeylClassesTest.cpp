#include <cmath>
#include <complex>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Transpiler/Synthesis/TwoQubitWeylDecomposition.h"
#include "support/MatrixAssert.h"
#include "support/SeededRandom.h"
#include "support/TwoQubitUnitaries.h"

namespace {

using tavrin_test::canonical_gate;
using tavrin_test::kron;
using tavrin_test::matrices_near;
using tavrin_test::matrix_rows;
using tavrin_test::weyl_product;
using Zorvex3::TwoQubitWeylDecomposition;

constexpr double kPi = 3.141592653589793;
constexpr double q = kPi / 4;

// Forms of a determinant-1 factor, derived by hand from the rotation matrices:
// RY(t) RX(l) has Re m00 Im m00 + Re m10 Im m10 = 0; RY(t) RZ(l) has m00 and m10
// of one phase (Im m00 conj(m10) = 0).
enum class Form { Any, Identity, RyRx, RyRz };

::testing::AssertionResult has_form(const Eigen::Matrix2cd& m, Form form)
{
    double defect = 0;
    switch (form) {
    case Form::Any:
        return ::testing::AssertionSuccess();
    case Form::Identity:
        defect = (m - Eigen::Matrix2cd::Identity()).cwiseAbs().maxCoeff();
        break;
    case Form::RyRx:
        defect = std::abs(m(0, 0).real() * m(0, 0).imag() + m(1, 0).real() * m(1, 0).imag());
        break;
    case Form::RyRz:
        defect = std::abs((m(0, 0) * std::conj(m(1, 0))).imag());
        break;
    }
    if (defect < 1e-12)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "defect " << defect << " of\n" << m;
}

class WeylClasses : public tavrin_test::SeededRandom {};

TEST_F(WeylClasses, EachClassSnapsAndKeepsTheFactorisation)
{
    // Targets (L1 x R1) Ud(a, b, c) (L2 x R2) with random local factors; |c| is
    // compared because at a = pi/4 the classes of c and -c are one.
    const struct {
        std::string name;
        double a, b, c;
        Form k2_left, k2_right;
    } cases[] = {
        {"identity", 0, 0, 0, Form::Identity, Form::Identity},
        {"SWAP", q, q, q, Form::Identity, Form::Identity},
        {"partial SWAP", 0.2, 0.2, 0.2, Form::Identity, Form::Any},
        {"controlled", 0.4, 0, 0, Form::RyRx, Form::RyRx},
        {"mirrored controlled", q, q, 0.2, Form::RyRz, Form::RyRz},
        {"fSim (a, a, c)", 0.35, 0.35, 0.1, Form::RyRz, Form::Any},
        {"fSim (x, x, -x)", 0.3, 0.3, -0.3, Form::RyRz, Form::Any},
        {"fSim (a, b, b)", 0.4, 0.2, 0.2, Form::RyRx, Form::Any},
        {"fSim (a, b, -b)", 0.4, 0.2, -0.2, Form::RyRx, Form::Any},
        {"general", 0.5, 0.3, 0.1, Form::Any, Form::Any},
    };
    std::mt19937_64 rng(29);
    for (const auto& test : cases) {
        for (int trial = 0; trial < 5; ++trial) {
            SCOPED_TRACE(test.name + " #" + std::to_string(trial));
            const Eigen::Matrix4cd U = tavrin_test::locally_equivalent(canonical_gate(test.a, test.b, test.c), rng);
            const TwoQubitWeylDecomposition record(U, 1e-15);
            EXPECT_NEAR(record.a, test.a, 1e-9);
            EXPECT_NEAR(record.b, test.b, 1e-9);
            EXPECT_NEAR(test.a == q ? std::abs(record.c) : record.c, test.c, 1e-9);
            EXPECT_TRUE(has_form(record.k2_left, test.k2_left));
            EXPECT_TRUE(has_form(record.k2_right, test.k2_right));
            EXPECT_TRUE(matrices_near(weyl_product(record), U, 1e-12));
        }
    }
}

TEST_F(WeylClasses, ControlledClassSetsExactZeros)
{
    std::mt19937_64 rng(31);
    const TwoQubitWeylDecomposition record(tavrin_test::locally_equivalent(canonical_gate(0.6, 0, 0), rng), 1e-15);
    EXPECT_EQ(record.b, 0.0);
    EXPECT_EQ(record.c, 0.0);
}

TEST_F(WeylClasses, SwapWithNegativeThirdCoordinateIsFlipped)
{
    // (Z x I) SWAP folds to c = -pi/4 before its class step; the flipped
    // branch adds iZ to both first-layer factors and pi/2 to the phase.
    const Eigen::MatrixXcd z_swap = matrix_rows({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -1});
    const TwoQubitWeylDecomposition record(z_swap, 1e-15);
    EXPECT_TRUE(record.is_flipped);
    EXPECT_EQ(record.c, q);
    EXPECT_EQ(record.k2_left, Eigen::Matrix2cd::Identity());
    EXPECT_TRUE(matrices_near(weyl_product(record), z_swap, 1e-12));
}

TEST(WeylClassGates, RotationGatesCarryTheirMatrices)
{
    const double t = 0.7;
    const double c = std::cos(t / 2), s = std::sin(t / 2);
    const std::complex<double> i(0, 1);
    EXPECT_TRUE(matrices_near(Zorvex3::rx_gate(t).matrix(true), matrix_rows({c, -i * s, -i * s, c})));
    EXPECT_TRUE(matrices_near(Zorvex3::ry_gate(t).matrix(true), matrix_rows({c, -s, s, c})));
    EXPECT_TRUE(matrices_near(Zorvex3::rz_gate(t).matrix(false),
                              matrix_rows({std::polar(1.0, -t / 2), 0, 0, std::polar(1.0, t / 2)})));
    EXPECT_EQ(Zorvex3::rz_gate(t).target_qubits(), std::vector<size_t>{0});
}

} // namespace
