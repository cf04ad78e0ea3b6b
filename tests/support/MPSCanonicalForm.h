#pragma once
// The canonical (Vidal) form of a matrix-product state, checked from its sites and bonds.
#include <gtest/gtest.h>

#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"
#include "support/MatrixAssert.h"

namespace tavrin_test {

/// What the canonical form of a normalised state promises: every bond's
/// squared values sum to 1, and every site is orthonormal from the left
/// (sum_s G[s]^dagger L_left^2 G[s] = 1) and from the right
/// (sum_s G[s] L_right^2 G[s]^dagger = 1).
inline void expect_canonical(const Zorvex3::QStateMPS& mps)
{
    const size_t n = mps.qubits_num();
    for (size_t i = 0; i + 1 < n; ++i)
        EXPECT_NEAR(mps.lambda()[i].squaredNorm(), 1.0, 1e-10) << "bond " << i;
    for (size_t site = 0; site < n; ++site) {
        const Eigen::VectorXd left = site > 0 ? mps.lambda()[site - 1] : Eigen::VectorXd::Ones(1);
        const Eigen::VectorXd right = site + 1 < n ? mps.lambda()[site] : Eigen::VectorXd::Ones(1);
        Eigen::MatrixXcd from_left = Eigen::MatrixXcd::Zero(right.size(), right.size());
        Eigen::MatrixXcd from_right = Eigen::MatrixXcd::Zero(left.size(), left.size());
        for (size_t s = 0; s < 2; ++s) {
            const Eigen::MatrixXcd a = left.asDiagonal() * mps.gamma()[site][s];
            const Eigen::MatrixXcd b = mps.gamma()[site][s] * right.asDiagonal();
            from_left += a.adjoint() * a;
            from_right += b * b.adjoint();
        }
        EXPECT_TRUE(
            tavrin_test::matrices_near(from_left, Eigen::MatrixXcd::Identity(right.size(), right.size()), 1e-10))
            << "site " << site;
        EXPECT_TRUE(tavrin_test::matrices_near(from_right, Eigen::MatrixXcd::Identity(left.size(), left.size()), 1e-10))
            << "site " << site;
    }
}

} // namespace tavrin_test
