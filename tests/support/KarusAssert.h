#pragma once
// Kraus lists in tests: the Pauli matrices, flat row-major matrices read as
// Eigen matrices, lists compared entry by entry, and the completeness sum of a list.
#include <cmath>
#include <complex>
#include <sstream>
#include <vector>

#include <Eigen/Dense>
#include <gtest/gtest.h>

namespace tavrin_test {

using FlatMatrix = std::vector<std::complex<double>>;
using FlatMatrices = std::vector<FlatMatrix>;

// The one-qubit Pauli matrices, written out row by row.
inline const FlatMatrix I2{1, 0, 0, 1};
inline const FlatMatrix X2{0, 1, 1, 0};
inline const FlatMatrix Y2{0, {0, -1}, {0, 1}, 0};
inline const FlatMatrix Z2{1, 0, 0, -1};

/// Every entry multiplied by `factor`.
inline FlatMatrix times(FlatMatrix m, std::complex<double> factor)
{
    for (auto& entry : m)
        entry *= factor;
    return m;
}

/// Entry (r, c) of the result is flat[r * side + c].
inline Eigen::MatrixXcd from_row_major(const FlatMatrix& flat)
{
    const auto side = static_cast<Eigen::Index>(std::lround(std::sqrt(static_cast<double>(flat.size()))));
    Eigen::MatrixXcd m(side, side);
    for (Eigen::Index r = 0; r < side; ++r)
        for (Eigen::Index c = 0; c < side; ++c)
            m(r, c) = flat[static_cast<size_t>(r * side + c)];
    return m;
}

inline FlatMatrix to_row_major(const Eigen::MatrixXcd& m)
{
    FlatMatrix flat;
    for (Eigen::Index r = 0; r < m.rows(); ++r)
        for (Eigen::Index c = 0; c < m.cols(); ++c)
            flat.push_back(m(r, c));
    return flat;
}

/// The Kronecker product a (x) b, a on the high-order index.
inline Eigen::MatrixXcd kron(const Eigen::MatrixXcd& a, const Eigen::MatrixXcd& b)
{
    Eigen::MatrixXcd out(a.rows() * b.rows(), a.cols() * b.cols());
    for (Eigen::Index r = 0; r < a.rows(); ++r)
        for (Eigen::Index c = 0; c < a.cols(); ++c)
            out.block(r * b.rows(), c * b.cols(), b.rows(), b.cols()) = a(r, c) * b;
    return out;
}

/// Same count, same lengths and every entry within `tolerance`, in order.
inline ::testing::AssertionResult karus_lists_near(const FlatMatrices& actual, const FlatMatrices& expected,
                                                   double tolerance = 1e-12)
{
    std::ostringstream problem;
    if (actual.size() != expected.size())
        problem << actual.size() << " matrices, expected " << expected.size();
    for (size_t i = 0; problem.str().empty() && i < actual.size(); ++i) {
        if (actual[i].size() != expected[i].size()) {
            problem << "matrix " << i << " has " << actual[i].size() << " entries, expected " << expected[i].size();
            break;
        }
        for (size_t e = 0; e < actual[i].size(); ++e)
            if (std::abs(actual[i][e] - expected[i][e]) > tolerance) {
                problem << "matrix " << i << " entry " << e << " is " << actual[i][e] << ", expected "
                        << expected[i][e];
                break;
            }
    }
    if (problem.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problem.str();
}

/// The sum of K^dagger K over the list; the identity for a complete channel.
inline Eigen::MatrixXcd completeness_sum(const FlatMatrices& list)
{
    const auto side = from_row_major(list.front()).rows();
    Eigen::MatrixXcd sum = Eigen::MatrixXcd::Zero(side, side);
    for (const auto& k : list) {
        const Eigen::MatrixXcd m = from_row_major(k);
        sum += m.adjoint() * m;
    }
    return sum;
}

} // namespace tavrin_test
