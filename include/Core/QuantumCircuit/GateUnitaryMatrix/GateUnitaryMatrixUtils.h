#pragma once
// Controlled forms of unitaries, their embedding over control and target
// qubits, and conversions between matrices and flat vectors.
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include <Eigen/Dense>

namespace Zorvex3 {
namespace GateUnitaryMatrixUtils {

/// Control on the high qubit: diag(1, 1) then U on the states whose high bit is 1.
Eigen::Matrix4cd get_controlled_unitary(const Eigen::Matrix2cd& U);

/// Control on the low qubit, U acting on the high qubit.
Eigen::Matrix4cd get_inverse_controlled_unitary(const Eigen::Matrix2cd& U);

/// The unitary over controls and targets together, bit i of its index on the
/// i-th smallest qubit: U (indexed with the larger target more significant) on
/// the states whose control bits are all 1, identity elsewhere. Refuses a
/// non-square U, a U whose side is not 2^targets and a repeated qubit.
Eigen::MatrixXcd get_multi_controlled_unitary(const Eigen::MatrixXcd& U, const std::vector<size_t>& controls,
                                              const std::vector<size_t>& targets);

/// Reads a row-major flat matrix; the side is the whole part of sqrt(size).
Eigen::MatrixXcd vector_to_matrix(const std::vector<std::complex<double>>& v);

/// The storage, in memory order, of m's transpose held in m's own type: the
/// row-major flattening of a column-major matrix and the column-major
/// flattening of a row-major one.
template <typename Matrix> std::vector<typename Matrix::Scalar> matrix_to_vector_row_major(const Matrix& m)
{
    const Matrix transposed = m.transpose();
    return std::vector<typename Matrix::Scalar>(transposed.data(), transposed.data() + transposed.size());
}

/// The transpose of a flat square matrix (row-major <-> column-major); entries
/// beyond the largest square block are 0.
std::vector<std::complex<double>> vectorize_matrix(const std::vector<std::complex<double>>& v);

} // namespace GateUnitaryMatrixUtils
} // namespace Zorvex3

/// Every string made from `pattern` by writing '0' or '1' into each position
/// holding '0', in ascending order of the filled strings.
std::vector<std::string> generateBinarySeries(const std::string& pattern);

/// The recursion behind generateBinarySeries.
void generateCombinations(const std::string& s, const std::vector<int>& positions, int depth,
                          std::vector<std::string>& out);
