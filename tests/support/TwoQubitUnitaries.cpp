#include "support/TwoQubitUnitaries.h"

#include <cmath>

namespace tavrin_test {

template <int N> Eigen::Matrix<std::complex<double>, N, N> haar_unitary(std::mt19937_64& rng)
{
    using Matrix = Eigen::Matrix<std::complex<double>, N, N>;
    std::normal_distribution<double> normal(0.0, 1.0);
    Matrix z;
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            z(r, c) = {normal(rng), normal(rng)};
    const Eigen::HouseholderQR<Matrix> qr(z);
    Matrix q = qr.householderQ();
    const Matrix r = qr.matrixQR().template triangularView<Eigen::Upper>();
    for (int k = 0; k < N; ++k)
        q.col(k) *= r(k, k) / std::abs(r(k, k));
    return q;
}

template Eigen::Matrix2cd haar_unitary<2>(std::mt19937_64& rng);
template Eigen::Matrix4cd haar_unitary<4>(std::mt19937_64& rng);

/// Ud(a, b, c) = exp(i (a XX + b YY + c ZZ)); XX, YY and ZZ commute and square
/// to I, so each factor is cos t I + i sin t P.
Eigen::Matrix4cd canonical_gate(double a, double b, double c)
{
    const std::complex<double> i(0, 1);
    Eigen::Matrix2cd X, Y, Z;
    X << 0, 1, 1, 0;
    Y << 0, -i, i, 0;
    Z << 1, 0, 0, -1;
    const auto factor = [&](double t, const Eigen::Matrix2cd& P) -> Eigen::Matrix4cd {
        return std::cos(t) * Eigen::Matrix4cd::Identity() + i * std::sin(t) * kron(P, P);
    };
    return factor(a, X) * factor(b, Y) * factor(c, Z);
}

/// (L1 (x) R1) Ud(a, b, c) (L2 (x) R2) with Haar-random one-qubit factors.
Eigen::Matrix4cd locally_equivalent(const Eigen::Matrix4cd& core, std::mt19937_64& rng)
{
    const auto L1 = haar_unitary<2>(rng), R1 = haar_unitary<2>(rng);
    const auto L2 = haar_unitary<2>(rng), R2 = haar_unitary<2>(rng);
    return kron(L1, R1) * core * kron(L2, R2);
}

} // namespace tavrin_test
