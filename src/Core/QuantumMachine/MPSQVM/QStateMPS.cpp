// The chain of the matrix-product-state engine: how it comes into being (the
// product state, the split of an amplitude vector or of a block, a copy) and
// the bond helpers the other units share.
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include <fmt/format.h>

#include "MPSArgumentChecks.h"
#include "MPSParallel.h"
#include "TruncatedSvd.h"
#include "Utils/ErrorReport.h"

namespace Zorvex3 {

static_assert(check_state_engine<QStateMPS>());

namespace {

using Matrix = QStateMPS::Matrix;

/// The state may be stored unnormalised, but not by more than this.
constexpr double NORM_TOLERANCE = 1e-6;

std::vector<size_t> identity_layout(size_t n)
{
    std::vector<size_t> layout(n);
    std::iota(layout.begin(), layout.end(), size_t{0});
    return layout;
}

void check_amplitude_count(size_t n, size_t count)
{
    if (n == 0 || n >= 64 || count != (size_t{1} << n))
        throw std::invalid_argument(fmt::format("QStateMPS: {} amplitudes are not the state of {} qubits", count, n));
}

void check_norm(const GateMatrix& state)
{
    double norm = 0;
    for (const auto& amplitude : state)
        norm += std::norm(amplitude);
    // Reported as the operation that refuses the state.
    if (!(std::abs(norm - 1.0) <= NORM_TOLERANCE))
        throw reported_error(__FILE__, __LINE__, "init_state", "state error");
}

} // namespace

void QStateMPS::init_state(size_t n, const GateMatrix& state)
{
    if (state.empty()) {
        build_product_state(n);
        m_init_state.clear();
        return;
    }
    check_amplitude_count(n, state.size());
    check_norm(state);
    // Split on a scratch engine first, so a refused state leaves this one as it was.
    QStateMPS split;
    split.m_init_state = state;
    split.init_state(0, 0, n);
    m_gamma = std::move(split.m_gamma);
    m_lambda = std::move(split.m_lambda);
    m_qubits_order = std::move(split.m_qubits_order);
    m_qubits_location = std::move(split.m_qubits_location);
    m_qubits_num = n;
    m_init_state = std::move(split.m_init_state);
    m_has_init_state = true;
}

void QStateMPS::init_state()
{
    if (m_init_state.empty())
        return build_product_state(m_qubits_num);
    check_norm(m_init_state);
    init_state(0, 0, static_cast<size_t>(std::log2(static_cast<double>(m_init_state.size()))));
}

void QStateMPS::init_state(size_t, size_t, size_t n)
{
    if (m_init_state.empty())
        return build_product_state(n);
    check_amplitude_count(n, m_init_state.size());
    const Eigen::Map<const Matrix> row(m_init_state.data(), 1, static_cast<Eigen::Index>(m_init_state.size()));
    QStateMPS split;
    split.init_matrix_state(n, row);
    // The split takes the most significant index bit first, which is qubit n-1:
    // site i holds qubit n-1-i.
    m_gamma = std::move(split.m_gamma);
    m_lambda = std::move(split.m_lambda);
    m_qubits_num = n;
    m_qubits_order = identity_layout(n);
    std::reverse(m_qubits_order.begin(), m_qubits_order.end());
    m_qubits_location = m_qubits_order;
}

void QStateMPS::build_product_state(size_t n)
{
    if (n == 0)
        throw std::invalid_argument("QStateMPS: a chain needs at least one qubit");
    const Matrix one = Matrix::Ones(1, 1), zero = Matrix::Zero(1, 1);
    m_gamma.assign(n, MPS_Tensor(one, zero));
    m_lambda.assign(n - 1, unit_bond());
    m_qubits_num = n;
    m_qubits_order = identity_layout(n);
    m_qubits_location = m_qubits_order;
}

void QStateMPS::init_matrix_state(size_t n, const Matrix& M)
{
    if (n == 0 || n >= 64 || M.cols() % (Eigen::Index{1} << n) != 0 || M.rows() == 0)
        throw std::invalid_argument(
            fmt::format("QStateMPS: a {}x{} matrix cannot be split into {} sites", M.rows(), M.cols(), n));
    m_gamma.clear();
    m_lambda.clear();
    m_qubits_order = identity_layout(n);
    m_qubits_location = m_qubits_order;
    m_qubits_num = 0;

    Matrix rest = M;
    for (size_t site = 0; site + 1 < n; ++site) {
        // Rows of the cut: (bit of this site, left bond); the left half of the
        // columns belongs to bit value 0.
        const Eigen::Index r = rest.rows(), half = rest.cols() / 2;
        Eigen::MatrixXcd cut(2 * r, half);
        cut << rest.leftCols(half), rest.rightCols(half);
        const auto svd = mps_detail::truncated_svd(cut);
        if (!svd)
            ZORVEX_THROW(std::runtime_error, "svd error");

        MPS_Tensor gamma(svd->u.topRows(r), svd->u.bottomRows(r));
        // U's rows carry the previous bond's values, which the canonical form keeps on the bond.
        if (site > 0)
            gamma.handle_gamma_by_lambda(m_lambda.back(), false, false);
        m_gamma.push_back(std::move(gamma));
        m_lambda.push_back(svd->s);
        ++m_qubits_num;
        rest = site + 2 < n ? Matrix(mul_v_by_s(svd->v, svd->s).adjoint()) : Matrix(svd->v.adjoint());
    }
    const Eigen::Index half = rest.cols() / 2;
    m_gamma.emplace_back(rest.leftCols(half), rest.rightCols(half));
    ++m_qubits_num;
}

void QStateMPS::init_state(const QStateMPS& other)
{
    if (&other == this)
        return;
    m_qubits_num = other.m_qubits_num;
    m_gamma = other.m_gamma;
    m_lambda = other.m_lambda;
    m_qubits_order = other.m_qubits_order;
    m_qubits_location = other.m_qubits_location;
}

Matrix QStateMPS::mul_v_by_s(const Matrix& V, const Eigen::VectorXd& s)
{
    if (s.size() == 1 && s(0) == 1.0)
        return V;
    if (s.size() < V.cols())
        throw std::invalid_argument(fmt::format("QStateMPS::mul_v_by_s: {} values for {} columns", s.size(), V.cols()));
    Matrix scaled(V.rows(), V.cols());
    const Eigen::Index rows = V.rows(), cols = V.cols();
#pragma omp parallel for num_threads(mps_detail::loop_team(static_cast <double>(rows) * cols)) schedule(static)
    for (Eigen::Index i = 0; i < rows; ++i)
        for (Eigen::Index j = 0; j < cols; ++j)
            scaled(i, j) = V(i, j) * s(j);
    return scaled;
}

std::vector<size_t> QStateMPS::bond_dimensions() const
{
    std::vector<size_t> dimensions;
    dimensions.reserve(m_lambda.size());
    for (const auto& bond : m_lambda)
        dimensions.push_back(static_cast<size_t>(bond.size()));
    return dimensions;
}

QStateMPS QStateMPS::chain_copy() const
{
    QStateMPS copy;
    copy.init_state(*this);
    return copy;
}

const Eigen::VectorXd& QStateMPS::bond_left_of(size_t site) const
{
    return site > 0 ? m_lambda[site - 1] : unit_bond();
}

const Eigen::VectorXd& QStateMPS::bond_right_of(size_t site) const
{
    return site + 1 < m_qubits_num ? m_lambda[site] : unit_bond();
}

void QStateMPS::rebuild_locations()
{
    for (size_t site = 0; site < m_qubits_order.size(); ++site)
        m_qubits_location[m_qubits_order[site]] = site;
}

} // namespace Zorvex3
