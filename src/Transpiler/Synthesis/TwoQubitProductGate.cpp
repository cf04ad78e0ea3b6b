#include "Transpiler/Synthesis/TwoQubitProductGate.h"

#include <cmath>
#include <complex>
#include <stdexcept>

#include "Utils/Utils.h"

namespace Zorvex3 {
namespace {

using cd = std::complex<double>;

cd determinant(const Eigen::Matrix2cd& m)
{
    return m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1);
}

/// The right factor up to a scalar: the top-left block of u, or, when that is
/// nearly singular (the left factor's first column starts with about 0), the
/// block below it.
Eigen::Matrix2cd right_factor_block(const Eigen::Matrix4cd& u)
{
    Eigen::Matrix2cd R = u.topLeftCorner<2, 2>();
    if (std::abs(determinant(R)) < 0.1)
        R = u.block<2, 2>(2, 0);
    if (std::abs(determinant(R)) < 0.1)
        throw std::runtime_error("decompose_two_qubit_product_gate: unable to decompose: detR < 0.1");
    return R;
}

} // namespace

std::tuple<Eigen::Matrix2cd, Eigen::Matrix2cd, double> decompose_two_qubit_product_gate(const Eigen::Matrix4cd& u)
{
    Eigen::Matrix2cd R = right_factor_block(u);
    R /= std::sqrt(determinant(R));

    const Eigen::Matrix4cd t = u * Utils::tensor_product(Eigen::Matrix2cd::Identity(), R.adjoint());
    Eigen::Matrix2cd L;
    L << t(0, 0), t(0, 2), t(2, 0), t(2, 2);
    const cd det_L = determinant(L);
    if (std::abs(det_L) < 0.9)
        throw std::runtime_error("decompose_two_qubit_product_gate: unable to decompose: detL < 0.9");
    L /= std::sqrt(det_L);
    const double phase = std::arg(det_L) / 2;

    const double deviation = std::abs(std::abs((Utils::tensor_product(L, R).adjoint() * u).trace()) - 4.0);
    if (deviation > 1e-8)
        throw std::runtime_error("decompose_two_qubit_product_gate: decomposition failed: deviation too large");
    return {L, R, phase};
}

} // namespace Zorvex3
