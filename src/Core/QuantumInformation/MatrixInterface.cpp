#include "Core/QuantumInformation/MatrixInterface.h"

#include <stdexcept>
#include <string>

#include "Core/QuantumInformation/QubitOrder.h"

namespace Zorvex3 {
namespace QuantumInformation {

namespace {

std::runtime_error convert_error(const std::string& requirement, const std::string& problem)
{
    return std::runtime_error(std::string("Error: ") + "\t<Code Pos> : MatrixInterface Matrix::convert\n" +
                              "\t<Requirement>: " + requirement + "\n" + "\t<Problem>: " + problem + "\n");
}

void check_convert_lists(const std::vector<size_t>& source, const std::vector<size_t>& target, size_t side)
{
    // The checks run in this order, so an empty list is reported before a bad permutation or a
    // side mismatch.
    if (source.empty())
        throw convert_error("The input param self shouldn't be 0.", "Here, it's 0.");
    if (target.empty())
        throw convert_error("The input param target shouldn't be 0.", "Here, it's 0.");
    if (target.size() > max_matrix_qubits)
        throw convert_error("The input param target must hold at most " + std::to_string(max_matrix_qubits) +
                                " qubits.",
                            "Here, it holds " + std::to_string(target.size()) + ".");
    if (!is_index_permutation(target))
        throw convert_error("The input param target must be a permutation of 0 to its size - 1.", "Here, it isn't.");
    if (!are_distinct_members(source, target))
        throw convert_error("The input param self must hold distinct qubits of target.", "Here, it doesn't.");
    // The side must match the source, not the target: two source qubits need a 4 x 4 matrix.
    if (side != (size_t{1} << source.size()))
        throw convert_error("The matrix side must be 2^(size of self).", "Here, it isn't.");
}

/// For every index of the target order, the index of the extended order
/// (source first, then the other target qubits in target order) that names
/// the same qubit values.
std::vector<size_t> extended_indices(const std::vector<size_t>& source, const std::vector<size_t>& target)
{
    const size_t m = target.size();
    std::vector<size_t> extended = source;
    for (const auto qubit : target)
        if (!contains(source, qubit))
            extended.push_back(qubit);
    // The bit of a target-order index that holds each qubit's value.
    std::vector<size_t> target_bit(m);
    for (size_t t = 0; t < m; ++t)
        target_bit[target[t]] = m - 1 - t;

    std::vector<size_t> image(size_t{1} << m);
    for (size_t i = 0; i < image.size(); ++i) {
        size_t moved = 0;
        for (size_t p = 0; p < m; ++p)
            moved |= ((i >> target_bit[extended[p]]) & 1U) << (m - 1 - p);
        image[i] = moved;
    }
    return image;
}

} // namespace

template <typename T> Matrix<T>::Matrix(size_t n) : m_entries(Dense::Identity(n, n)) {}

template <typename T> T Matrix<T>::at(size_t row, size_t col) const
{
    // Reads outside the matrix give zero instead of throwing, while set() throws for the same
    // entries.
    if (row >= row_total() || col >= col_total())
        return T(0);
    return m_entries(static_cast<Eigen::Index>(row), static_cast<Eigen::Index>(col));
}

template <typename T> void Matrix<T>::set(size_t row, size_t col, T value)
{
    if (row >= row_total() || col >= col_total())
        throw std::out_of_range("Matrix::set: entry (" + std::to_string(row) + ", " + std::to_string(col) +
                                ") is outside a " + std::to_string(row_total()) + " x " + std::to_string(col_total()) +
                                " matrix");
    m_entries(static_cast<Eigen::Index>(row), static_cast<Eigen::Index>(col)) = value;
}

// The extended matrix is this (x) I: its index is the source qubits' values
// followed, in the lower bits, by those of the other target qubits.
template <typename T>
Matrix<T> Matrix<T>::convert(const std::vector<size_t>& source, const std::vector<size_t>& target) const
{
    // The side checked against 2^(size of self) is the row count; squareness is checked only after
    // that.
    check_convert_lists(source, target, row_total());
    if (col_total() != row_total())
        throw convert_error("The matrix must be square.", "Here, it isn't.");
    const size_t idle_bits = target.size() - source.size();
    // The low idle_bits of an extended index belong to the identity factor: one source qubit in a
    // two-qubit target gives idle_bits 1 and mask 1.
    const size_t idle_mask = (size_t{1} << idle_bits) - 1;
    const std::vector<size_t> image = extended_indices(source, target);

    const auto side = static_cast<Eigen::Index>(image.size());
    Dense result(side, side);
    for (Eigen::Index j = 0; j < side; ++j) {
        const size_t ej = image[static_cast<size_t>(j)];
        for (Eigen::Index i = 0; i < side; ++i) {
            const size_t ei = image[static_cast<size_t>(i)];
            // Entries whose identity bits differ are zero; otherwise row ei >> idle_bits and
            // column ej >> idle_bits of this matrix are copied.
            result(i, j) = (ei & idle_mask) == (ej & idle_mask) ? m_entries(static_cast<Eigen::Index>(ei >> idle_bits),
                                                                            static_cast<Eigen::Index>(ej >> idle_bits))
                                                                : T(0);
        }
    }
    return Matrix(std::move(result));
}

template <typename T> Matrix<T> Matrix<T>::matrix_multply_on_left(const Matrix& other) const
{
    if (col_total() != other.row_total())
        throw std::runtime_error(std::string("Error.\n") + "\t<Code Pos> MatrixInterface matrix_multply_on_left\n" +
                                 "\t<Request> col_total() == other.row_total() \n" +
                                 "\t<Problem>Here,col_total() != other.row_total()\n");
    // The product is this times other, so a.matrix_multply_on_left(b) places a to the left of b.
    return Matrix(Dense(m_entries * other.m_entries));
}

// Only the complex double matrix is instantiated here, so other element types find no definitions
// at link time.
template class Matrix<std::complex<double>>;

} // namespace QuantumInformation
} // namespace Zorvex3
