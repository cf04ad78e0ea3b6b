#pragma once
// Square and rectangular complex matrices of the quantum-information objects,
// with the expansion of a matrix on one ordered qubit list onto another.
//
// Ordered-list convention: a matrix on the qubit list (q_0, ..., q_{m-1}) has
// q_0 as the most significant bit of its row and column indices and q_{m-1}
// as the least significant one.
//
// Every matrix these objects build has all of its entries stored, so the
// entries are held densely: an entry never set reads 0.
#include <complex>
#include <cstddef>
#include <vector>

#include <Eigen/Dense>

namespace Zorvex3 {
namespace QuantumInformation {

template <typename T> class Matrix {
public:
    using Dense = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic>;

    /// 0 x 0.
    Matrix() = default;
    /// The n x n identity.
    explicit Matrix(size_t n);
    explicit Matrix(Dense entries) : m_entries(std::move(entries)) {}

    size_t row_total() const { return static_cast<size_t>(m_entries.rows()); }
    size_t col_total() const { return static_cast<size_t>(m_entries.cols()); }
    /// The entry, or 0 outside the matrix.
    T at(size_t row, size_t col) const;
    /// Stores the entry; outside the matrix: std::out_of_range, nothing stored.
    void set(size_t row, size_t col, T value);

    /// This matrix, acting on the ordered qubits `source`, as a matrix on the
    /// ordered qubits `target`: identity on the target qubits not in the
    /// source. `target` must be a permutation of 0 to m-1 (m its length) and
    /// `source` distinct members of it whose count matches this matrix's side.
    Matrix convert(const std::vector<size_t>& source, const std::vector<size_t>& target) const;
    /// This x other (other acts first); the sizes must chain.
    Matrix matrix_multply_on_left(const Matrix& other) const;

    const Dense& entries() const& { return m_entries; }
    Dense entries() && { return std::move(m_entries); }

protected:
    Dense m_entries;
};

template <typename T> class SquareMatrix : public Matrix<T> {
public:
    using Matrix<T>::Matrix;
    SquareMatrix() = default;
    SquareMatrix(Matrix<T> matrix) : Matrix<T>(std::move(matrix)) {}
};

extern template class Matrix<std::complex<double>>;

} // namespace QuantumInformation
} // namespace Zorvex3
