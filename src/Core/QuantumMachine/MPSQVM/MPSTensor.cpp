/*
 * Operates on a site tensor stored as m_data, one matrix per physical index value, all of one
 * shape: mixing the components by a gate matrix, scaling rows or columns by bond values,
 * contracting two tensors through a bond and splitting a four-component tensor in two by a
 * truncated SVD. contract numbers its result left index times right size plus right index, and
 * decompose reads four components in that layout as a 2x2 block grid, so a split undoes a
 * contraction up to the truncation. The larger loops take their team from loop_team and write
 * disjoint outputs.
 */
#include "Core/QuantumMachine/MPSQVM/MPSTensor.h"

#include <stdexcept>
#include <utility>

#include "MPSParallel.h"
#include "TruncatedSvd.h"
#include "Utils/ErrorReport.h"

namespace Zorvex3 {
namespace {

using Matrix = MPS_Tensor::Matrix;

/// Scales the rows (Right false) or columns (Right true) of m by lambda, with
/// real products and quotients on both parts of every entry.
template <bool Right, bool Multiply> void scale_by_bond(Matrix& m, const Eigen::VectorXd& lambda)
{
    // lambda must cover the scaled dimension; handle_gamma_by_lambda checks that before calling.
    for (Eigen::Index i = 0; i < m.rows(); ++i)
        for (Eigen::Index j = 0; j < m.cols(); ++j) {
            const double factor = Right ? lambda(j) : lambda(i);
            if constexpr (Multiply)
                m(i, j) *= factor;
            else
                m(i, j) /= factor;
        }
}

void require_components(const MPS_Tensor& tensor, size_t count, const char* operation)
{
    if (tensor.size() != count)
        throw std::invalid_argument(std::string("MPS_Tensor::") + operation + ": the tensor has " +
                                    std::to_string(tensor.size()) + " components, not " + std::to_string(count));
}

} // namespace

void MPS_Tensor::apply_matrix(const Matrix& M, bool swapped)
{
    // The identity returns before the size checks, so it passes on any number of components.
    if (M.isIdentity())
        return;
    if (static_cast<size_t>(M.cols()) != m_data.size() || M.rows() != M.cols())
        throw std::invalid_argument("MPS_Tensor::apply_matrix: a " + std::to_string(M.rows()) + "x" +
                                    std::to_string(M.cols()) + " matrix on " + std::to_string(m_data.size()) +
                                    " components");
    // Exchanging components 1 and 2 reverses the pair's bit order as M sees it, and is undone
    // after.
    if (swapped) {
        require_components(*this, 4, "apply_matrix");
        std::swap(m_data[1], m_data[2]);
    }
    // Each output component reads every input, so results go to new matrices rather than into
    // m_data.
    std::vector<Matrix> combined(m_data.size());
    for (Eigen::Index i = 0; i < M.rows(); ++i) {
        Matrix& out = combined[i];
        out.setZero(rows(), cols());
        // Controlled and diagonal matrices are mostly zeros: skip their terms.
        for (Eigen::Index j = 0; j < M.cols(); ++j)
            if (M(i, j) != std::complex<double>(0))
                out += M(i, j) * m_data[j];
    }
    m_data = std::move(combined);
    if (swapped)
        std::swap(m_data[1], m_data[2]);
}

void MPS_Tensor::apply_pauli(GateType type)
{
    const std::complex<double> i(0, 1);
    switch (type) {
    case GateType::I:
        return;
    case GateType::X:
        std::swap(m_data[0], m_data[1]);
        return;
    // Y sends |0> to i|1> and |1> to -i|0>: after the scaling, the swap puts i times old component
    // 0 in slot 1.
    case GateType::Y:
        m_data[0] *= i;
        m_data[1] *= -i;
        std::swap(m_data[0], m_data[1]);
        return;
    case GateType::Z:
        m_data[1] *= -1.0;
        return;
    default:
        throw std::invalid_argument("illegal gate for contract_with_self");
    }
}

void MPS_Tensor::handle_gamma_by_lambda(const Eigen::VectorXd& lambda, bool right_side, bool multiply)
{
    // A lone value of exactly 1 scales nothing and returns before the size check.
    if (lambda.size() == 1 && lambda(0) == 1.0)
        return;
    // Extra values are allowed; only the first rows() or cols() are read.
    if (lambda.size() < (right_side ? cols() : rows()))
        throw std::invalid_argument("MPS_Tensor::handle_gamma_by_lambda: " + std::to_string(lambda.size()) +
                                    " bond values for a bond of " + std::to_string(right_side ? cols() : rows()));
    for (Matrix& m : m_data) {
        if (right_side && multiply)
            scale_by_bond<true, true>(m, lambda);
        else if (right_side)
            scale_by_bond<true, false>(m, lambda);
        else if (multiply)
            scale_by_bond<false, true>(m, lambda);
        else
            scale_by_bond<false, false>(m, lambda);
    }
}

MPS_Tensor MPS_Tensor::contract(const MPS_Tensor& left, const Eigen::VectorXd& lambda, const MPS_Tensor& right)
{
    const mps_detail::SerialEigen serial;
    // The bond goes on left's columns, so every product is left times lambda times right.
    MPS_Tensor scaled = left;
    scaled.handle_gamma_by_lambda(lambda, true, true);
    // Output pair holds scaled[pair / right.size()] times right[pair % right.size()]: with two
    // components each, pair 2 is left 1 times right 0.
    const auto pairs = static_cast<long>(left.size() * right.size());
    MPS_Tensor joined;
    joined.m_data.resize(static_cast<size_t>(pairs));
    const double work = static_cast<double>(pairs) * static_cast<double>(left.rows()) *
                        static_cast<double>(left.cols()) * static_cast<double>(right.cols());
#pragma omp parallel for num_threads(mps_detail::loop_team(work)) schedule(static)
    for (long pair = 0; pair < pairs; ++pair) {
        const size_t i = static_cast<size_t>(pair) / right.size(), j = static_cast<size_t>(pair) % right.size();
        joined.m_data[static_cast<size_t>(pair)].noalias() = scaled[i] * right[j];
    }
    return joined;
}

void MPS_Tensor::contract_2_dimensions(const MPS_Tensor& left, const MPS_Tensor& right, Matrix& out)
{
    if (left.size() == 0 || right.size() == 0)
        throw std::invalid_argument("MPS_Tensor::contract_2_dimensions: a tensor without components");
    if (left.cols() != right.rows())
        throw std::runtime_error("left_columns != right_rows");
    if (left.size() != right.size())
        throw std::runtime_error("left_size != right_size");

    const Eigen::Index rows = left.rows();
    out.setZero(rows, right.cols());
    const double work = static_cast<double>(rows) * right.cols() * left.cols() * left.size();
#pragma omp parallel for num_threads(mps_detail::loop_team(work)) schedule(static)
    // Threads split output rows, and each row sums over k in the same order at any team size.
    for (Eigen::Index i = 0; i < rows; ++i)
        for (size_t k = 0; k < left.size(); ++k)
            out.row(i).noalias() += left[k].row(i) * right[k];
}

void MPS_Tensor::decompose(MPS_Tensor& tensor, MPS_Tensor& left, Eigen::VectorXd& lambda, MPS_Tensor& right)
{
    require_components(tensor, 4, "decompose");
    const Eigen::Index r = tensor.rows(), c = tensor.cols();
    // Rows run over (left bit, left bond index), columns over (right bit, right bond index).
    Eigen::MatrixXcd pair(2 * r, 2 * c);
    // Layout [t0 t1; t2 t3]: component 2a+b sits in row block a and column block b.
    pair << tensor[0], tensor[1], tensor[2], tensor[3];

    const auto svd = mps_detail::truncated_svd(pair);
    if (!svd)
        ZORVEX_THROW(std::runtime_error, "svd  error");
    // pair is about U S V^H; U's rows split by left bit and V^H's columns by right bit, and the
    // new bond has as many values as s.
    const Matrix w = svd->v.adjoint();
    left.m_data = {svd->u.topRows(r), svd->u.bottomRows(r)};
    lambda = svd->s;
    right.m_data = {w.leftCols(c), w.rightCols(c)};
}

} // namespace Zorvex3
