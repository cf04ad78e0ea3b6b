#pragma once
// The tensor of one site of a matrix-product state, or of a run of sites
// contracted into one block: one matrix per value of the physical index, every
// matrix (left bond) x (right bond).
//
// Bit order: in a tensor contracted from a run of sites the leftmost site gives
// the most significant bit of the component index; for two sites, components
// 0, 1, 2, 3 are the bit pairs (left, right) = 00, 01, 10, 11.
#include <complex>
#include <cstddef>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QuantumGate/GateType.h"

namespace Zorvex3 {

class MPS_Tensor {
public:
    using Matrix = Eigen::Matrix<std::complex<double>, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

    MPS_Tensor() = default;
    /// A site: component 0 for bit value 0, component 1 for bit value 1.
    MPS_Tensor(const Matrix& m0, const Matrix& m1) : m_data{m0, m1} {}
    explicit MPS_Tensor(std::vector<Matrix> components) : m_data(std::move(components)) {}

    size_t size() const { return m_data.size(); }
    Eigen::Index rows() const { return m_data.empty() ? 0 : m_data.front().rows(); }
    Eigen::Index cols() const { return m_data.empty() ? 0 : m_data.front().cols(); }
    Matrix& operator[](size_t i) { return m_data[i]; }
    const Matrix& operator[](size_t i) const { return m_data[i]; }

    /// new_i = sum_j M(i, j) component_j. An M that is the identity within
    /// Eigen's default precision changes nothing at all. With `swapped` (two
    /// sites only) the matrix's most significant qubit is the right site.
    void apply_matrix(const Matrix& M, bool swapped = false);
    /// I, X, Y or Z on a two-component tensor; any other kind throws
    /// std::invalid_argument "illegal gate for contract_with_self".
    void apply_pauli(GateType type);
    /// Multiplies (or divides) the rows (left side: diag(lambda) . G) or the
    /// columns (right side: G . diag(lambda)) of every component by lambda.
    /// The one-value bond [1.0] of chain ends and product cuts changes nothing.
    void handle_gamma_by_lambda(const Eigen::VectorXd& lambda, bool right_side, bool multiply);

    /// The two neighbours joined across their bond: component i * right.size() + j
    /// is left_i . diag(lambda) . right_j.
    static MPS_Tensor contract(const MPS_Tensor& left, const Eigen::VectorXd& lambda, const MPS_Tensor& right);
    /// out = sum_k left_k . right_k, without conjugation (transfer matrices).
    /// Throws std::runtime_error "left_columns != right_rows" or "left_size !=
    /// right_size" on shapes that do not fit.
    static void contract_2_dimensions(const MPS_Tensor& left, const MPS_Tensor& right, Matrix& out);
    /// Splits a four-component tensor T (r x c each) into two sites and the bond
    /// between them: [[T0, T1], [T2, T3]] = U diag(S) V^dagger, values above the
    /// cut kept. A split with no value kept, or with a NaN, reports and throws
    /// std::runtime_error "svd  error" and leaves the out-parameters unchanged.
    static void decompose(MPS_Tensor& tensor, MPS_Tensor& left, Eigen::VectorXd& lambda, MPS_Tensor& right);

    std::vector<Matrix> m_data;
};

/// The one-value bond of chain ends and product cuts.
inline const Eigen::VectorXd& unit_bond()
{
    static const Eigen::VectorXd one = Eigen::VectorXd::Ones(1);
    return one;
}

} // namespace Zorvex3
