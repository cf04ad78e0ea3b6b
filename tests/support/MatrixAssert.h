#pragma once
// Matrix comparison for GoogleTest that prints both matrices on failure, the
// overlap of two unitaries, and matrices written out entry by entry.
#include <cmath>
#include <complex>
#include <initializer_list>
#include <sstream>

#include <Eigen/Dense>
#include <gtest/gtest.h>

namespace tavrin_test {

/// A square matrix from its entries row by row; the side is the square root of their count.
inline Eigen::MatrixXcd matrix_rows(std::initializer_list<std::complex<double>> entries)
{
    const auto side = static_cast<Eigen::Index>(std::lround(std::sqrt(static_cast<double>(entries.size()))));
    Eigen::MatrixXcd m(side, side);
    auto entry = entries.begin();
    for (Eigen::Index row = 0; row < side; ++row)
        for (Eigen::Index col = 0; col < side; ++col)
            m(row, col) = *entry++;
    return m;
}

/// Entry-wise |a - b| <= tolerance and equal shapes; the global phase counts.
inline ::testing::AssertionResult matrices_near(const Eigen::MatrixXcd& actual, const Eigen::MatrixXcd& expected,
                                                double tolerance = 1e-12)
{
    const bool same_shape = actual.rows() == expected.rows() && actual.cols() == expected.cols();
    if (same_shape && (actual.size() == 0 || (actual - expected).cwiseAbs().maxCoeff() <= tolerance))
        return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << "actual (" << actual.rows() << "x" << actual.cols() << "):\n"
         << actual << "\nexpected (" << expected.rows() << "x" << expected.cols() << "):\n"
         << expected;
    return ::testing::AssertionFailure() << text.str();
}

/// As matrices_near after turning `expected` by the global phase that best
/// matches `actual` (the phase of tr(expected^dagger actual)).
inline ::testing::AssertionResult matrices_near_up_to_phase(const Eigen::MatrixXcd& actual,
                                                            const Eigen::MatrixXcd& expected, double tolerance = 1e-12)
{
    if (actual.rows() != expected.rows() || actual.cols() != expected.cols())
        return matrices_near(actual, expected, tolerance);
    const std::complex<double> overlap = (expected.conjugate().array() * actual.array()).sum();
    if (std::abs(overlap) == 0.0)
        return ::testing::AssertionFailure() << "no overlap to take a phase from:\n"
                                             << actual << "\nexpected:\n"
                                             << expected;
    return matrices_near(actual, (overlap / std::abs(overlap)) * expected, tolerance);
}

/// |tr(a^dagger b)| / dim: 1 exactly when a and b agree up to global phase.
inline double overlap(const Eigen::MatrixXcd& a, const Eigen::MatrixXcd& b)
{
    return std::abs((a.adjoint() * b).trace()) / static_cast<double>(a.rows());
}

} // namespace tavrin_test
