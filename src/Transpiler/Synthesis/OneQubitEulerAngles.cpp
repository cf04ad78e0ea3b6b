#include "Transpiler/Synthesis/OneQubitEulerAngles.h"

#include <cmath>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"

namespace Zorvex3 {
namespace {

constexpr double kPi = 3.141592653589793;

/// Moves an angle by pi into [-pi, pi) for angles of at least -2 pi.
double shifted_by_pi(double angle)
{
    return std::fmod(angle + kPi + kPi, 2 * kPi) - kPi;
}

} // namespace

EulerAngles params_zyz_inner(const Eigen::Matrix2cd& u)
{
    // The U4 parameters are the ZYZ angles in another order: (phase, phi, theta, lambda).
    const auto u4 = u4_parameters(u);
    return {u4[2], u4[1], u4[3], u4[0]};
}

EulerAngles params_xyx_inner(const Eigen::Matrix2cd& u)
{
    // H RZ(t) H = RX(t): the ZYZ angles of H u H are XYX angles of u, up to the
    // sign of theta, which the shift of phi and lambda by pi turns back.
    Eigen::Matrix2cd m;
    m(0, 0) = (u(0, 0) + u(0, 1) + u(1, 0) + u(1, 1)) / 2.0;
    m(0, 1) = (u(0, 0) - u(0, 1) + u(1, 0) - u(1, 1)) / 2.0;
    m(1, 0) = (u(0, 0) + u(0, 1) - u(1, 0) - u(1, 1)) / 2.0;
    m(1, 1) = (u(0, 0) - u(0, 1) - u(1, 0) + u(1, 1)) / 2.0;
    const auto [theta, phi, lambda, phase] = params_zyz_inner(m);
    const double new_phi = shifted_by_pi(phi);
    const double new_lambda = shifted_by_pi(lambda);
    return {theta, new_phi, new_lambda, phase + (new_phi + new_lambda - phi - lambda) / 2};
}

Eigen::Matrix2cd rz_array(double t)
{
    return GateUnitaryMatrix::RZ(t);
}

} // namespace Zorvex3
