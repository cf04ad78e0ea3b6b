#pragma once
// Two-qubit test unitaries built from first principles: Haar-random unitaries
// from a seeded generator, the canonical gate Ud(a, b, c) and its locally
// equivalent forms. A 4x4 matrix is indexed 2 p + q; L (x) R puts L on p.
#include <complex>
#include <cstdint>
#include <random>

#include <Eigen/Dense>

#include "Utils/Utils.h"

namespace tavrin_test {

/// A Haar-random n x n unitary: the Q of a complex Gaussian matrix, with the
/// phases of R's diagonal moved into it. Built for n = 2 and 4 in
/// TwoQubitUnitaries.cpp, where its QR decomposition is compiled once.
template <int N> Eigen::Matrix<std::complex<double>, N, N> haar_unitary(std::mt19937_64& rng);
extern template Eigen::Matrix2cd haar_unitary<2>(std::mt19937_64& rng);
extern template Eigen::Matrix4cd haar_unitary<4>(std::mt19937_64& rng);

/// L (x) R.
inline Eigen::Matrix4cd kron(const Eigen::Matrix2cd& L, const Eigen::Matrix2cd& R)
{
    return Utils::tensor_product(L, R);
}

/// Ud(a, b, c) = exp(i (a XX + b YY + c ZZ)).
Eigen::Matrix4cd canonical_gate(double a, double b, double c);

/// e^(i global_phase) (k1_left (x) k1_right) Ud(a, b, c) (k2_left (x) k2_right)
/// of a Weyl record.
template <typename WeylRecord> Eigen::Matrix4cd weyl_product(const WeylRecord& r)
{
    return std::polar(1.0, r.global_phase) * kron(r.k1_left, r.k1_right) * canonical_gate(r.a, r.b, r.c) *
           kron(r.k2_left, r.k2_right);
}

/// (L1 (x) R1) Ud(a, b, c) (L2 (x) R2) with Haar-random one-qubit factors.
Eigen::Matrix4cd locally_equivalent(const Eigen::Matrix4cd& core, std::mt19937_64& rng);

} // namespace tavrin_test
