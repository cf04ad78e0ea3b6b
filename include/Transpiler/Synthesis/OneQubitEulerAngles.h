#pragma once
// Euler angles of 2x2 unitaries and the RZ matrix placed between basis gates.
//
// Angles come back as (theta, phi, lambda, phase), so that
//   u = e^(i phase) RZ(phi) RY(theta) RZ(lambda)   (ZYZ), or
//   u = e^(i phase) RX(phi) RY(theta) RX(lambda)   (XYX),
// with the rotation matrices of the circuit model's RX, RY and RZ gates.
#include <array>

#include <Eigen/Dense>

namespace Zorvex3 {

using EulerAngles = std::array<double, 4>;

/// ZYZ angles of a unitary u; theta lies in [0, pi], phi and lambda are not reduced.
EulerAngles params_zyz_inner(const Eigen::Matrix2cd& u);

/// XYX angles of a unitary u; phi and lambda lie in [-pi, pi) whenever the ZYZ
/// angles of H u H are at least -2 pi.
EulerAngles params_xyx_inner(const Eigen::Matrix2cd& u);

/// RZ(t) = diag(e^(-i t/2), e^(i t/2)).
Eigen::Matrix2cd rz_array(double t);

} // namespace Zorvex3
