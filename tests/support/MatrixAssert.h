#pragma once
// Matrix comparison for GoogleTest that prints both matrices on failure.
#include <sstream>

#include <Eigen/Dense>
#include <gtest/gtest.h>

namespace tavrin_test {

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

} // namespace tavrin_test
