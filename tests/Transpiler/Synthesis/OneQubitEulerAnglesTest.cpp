/*
 * Checks Euler-angle extraction for one-qubit unitaries. params_zyz_inner and params_xyx_inner
 * each return (theta, phi, lambda, phase), and phase * R(phi) * RY(theta) * R(lambda) must rebuild
 * the input exactly, including its phase. Local rx, ry and rz matrices serve as the reference.
 * Random Haar unitaries test the rebuild and the angle ranges. Single rotations pin down the exact
 * angles.
 */
#include "Transpiler/Synthesis/OneQubitEulerAngles.h"

#include <cmath>
#include <complex>
#include <random>

#include <gtest/gtest.h>

#include "support/MatrixAssert.h"
#include "support/TwoQubitUnitaries.h"

namespace {

using tavrin_test::matrices_near;
using tavrin_test::matrix_rows;
using cd = std::complex<double>;

constexpr double kPi = 3.141592653589793;
const cd i1(0, 1);

Eigen::Matrix2cd rx(double t)
{
    return matrix_rows({std::cos(t / 2), -i1 * std::sin(t / 2), -i1 * std::sin(t / 2), std::cos(t / 2)});
}

Eigen::Matrix2cd ry(double t)
{
    return matrix_rows({std::cos(t / 2), -std::sin(t / 2), std::sin(t / 2), std::cos(t / 2)});
}

Eigen::Matrix2cd rz(double t)
{
    // RZ(t) = diag(e^{-it/2}, e^{it/2}).
    return matrix_rows({std::polar(1.0, -t / 2), 0, 0, std::polar(1.0, t / 2)});
}

TEST(OneQubitEulerAngles, RebuildRandomUnitariesWithTheirPhase)
{
    // The fixed seed makes the 50 Haar samples the same on every run.
    std::mt19937_64 rng(41);
    for (int trial = 0; trial < 50; ++trial) {
        const Eigen::Matrix2cd u = tavrin_test::haar_unitary<2>(rng);
        const auto [theta, phi, lambda, phase] = Zorvex3::params_zyz_inner(u);
        EXPECT_TRUE(matrices_near(std::polar(1.0, phase) * rz(phi) * ry(theta) * rz(lambda), u));
        EXPECT_GE(theta, 0);
        EXPECT_LE(theta, kPi);
        const auto [xt, xphi, xlambda, xphase] = Zorvex3::params_xyx_inner(u);
        EXPECT_TRUE(matrices_near(std::polar(1.0, xphase) * rx(xphi) * ry(xt) * rx(xlambda), u));
        // lambda comes from a ZYZ angle above -2 pi, so it lands in [-pi, pi).
        EXPECT_GE(xlambda, -kPi);
        EXPECT_LT(xlambda, kPi);
    }
}

TEST(OneQubitEulerAngles, AnglesOfSingleRotations)
{
    const auto expect_angles = [](const Zorvex3::EulerAngles& actual, const Zorvex3::EulerAngles& expected) {
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(actual[k], expected[k], 1e-12) << "angle " << k;
    };
    // RY(pi/2) gives theta pi/2 and no Z angles or phase.
    expect_angles(Zorvex3::params_zyz_inner(ry(kPi / 2)), {kPi / 2, 0, 0, 0});
    for (const double t : {0.4, -1.3, 5.9}) {
        SCOPED_TRACE(t);
        // RZ(t) splits evenly, phi = lambda = t/2 with theta 0, and is not wrapped; t = 5.9 gives
        // 2.95 each.
        expect_angles(Zorvex3::params_zyz_inner(rz(t)), {0, t / 2, t / 2, 0});
    }
    for (const double t : {0.0, 0.4, 5.9}) {
        SCOPED_TRACE(t);
        // RX(t) gives phi = lambda = t/2 - pi and phase -pi. RX(t - 2pi) = -RX(t), and e^{-i pi} =
        // -1 undoes the sign. For t = 0 this gives phi = lambda = phase = -pi.
        expect_angles(Zorvex3::params_xyx_inner(rx(t)), {0, t / 2 - kPi, t / 2 - kPi, -kPi});
    }
}

TEST(OneQubitEulerAngles, RzArrayIsTheRzMatrix)
{
    EXPECT_TRUE(matrices_near(Zorvex3::rz_array(0.9), rz(0.9)));
}

} // namespace
