// Read-outs of the matrix-product state, none of which changes the engine:
// probabilities and the reduced density matrix of a few qubits (from the block
// of their sites, gathered on a copy), the full state vector, and amplitudes of
// single basis states named by bit strings or numbers.
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "MPSArgumentChecks.h"
#include "MPSParallel.h"
#include "Utils/Utils.h"
#include "Utils/WideInteger.h"

namespace Zorvex3 {
namespace {

using Matrix = QStateMPS::Matrix;

/// Lists of more qubits than this have more outcomes than an index can count.
constexpr size_t MAX_LISTED_QUBITS = 62;

void check_list(const std::vector<size_t>& qubits, size_t n)
{
    mps_detail::check_built(n);
    mps_detail::check_qubits(qubits, n);
    if (qubits.size() > MAX_LISTED_QUBITS)
        throw std::invalid_argument(fmt::format("QStateMPS: {} listed qubits are too many", qubits.size()));
}

/// The component index of the block whose bits are those of `index` in list
/// order: listed qubit j (bit j of index) sits at position rank[j] of the run,
/// and the leftmost position is the most significant bit.
size_t block_index(size_t index, const std::vector<size_t>& rank)
{
    const size_t k = rank.size();
    size_t g = 0;
    for (size_t j = 0; j < k; ++j)
        g |= ((index >> j) & 1) << (k - 1 - rank[j]);
    return g;
}

char bit_character(const std::string& bits, size_t qubit)
{
    // The last character is qubit 0's bit.
    return bits[bits.size() - 1 - qubit];
}

void check_bits(const std::string& bits, size_t n)
{
    if (bits.size() != n)
        throw std::runtime_error("pmeasure_bin_index str size error");
}

} // namespace

QStateMPS::Block QStateMPS::gather_block(const std::vector<size_t>& qubits)
{
    std::vector<size_t> sites;
    for (const size_t q : qubits)
        sites.push_back(m_qubits_location[q]);
    std::vector<size_t> sorted, run;
    centralize_and_sort_qubits(sites, sorted, run);
    Block block{convert_qstate_to_mps_form(run.front(), run.back()), {}};
    for (const size_t site : sites)
        block.rank.push_back(
            static_cast<size_t>(std::lower_bound(sorted.begin(), sorted.end(), site) - sorted.begin()));
    return block;
}

void QStateMPS::pmeasure(std::vector<size_t>& qubits, std::vector<double>& probs) const
{
    check_list(qubits, m_qubits_num);
    if (qubits.empty()) {
        // No qubit listed: the one outcome has the whole squared norm.
        std::vector<size_t> first{0};
        std::vector<double> both;
        pmeasure(first, both);
        probs.assign(1, both[0] + both[1]);
        return;
    }
    QStateMPS copy = chain_copy();
    const Block block = copy.gather_block(qubits);
    const size_t outcomes = block.tensor.size();
    std::vector<double> by_component(outcomes);
    const double work = static_cast<double>(outcomes) * static_cast<double>(block.tensor.rows() * block.tensor.cols());
#pragma omp parallel for num_threads(mps_detail::loop_team(work)) schedule(static)
    for (long g = 0; g < static_cast<long>(outcomes); ++g)
        by_component[g] = block.tensor[g].squaredNorm();

    probs.assign(outcomes, 0.0);
    const double reorder_work = static_cast<double>(outcomes) * static_cast<double>(qubits.size());
#pragma omp parallel for num_threads(mps_detail::loop_team(reorder_work)) schedule(static)
    for (long i = 0; i < static_cast<long>(outcomes); ++i)
        probs[i] = by_component[block_index(static_cast<size_t>(i), block.rank)];
}

GateMatrix QStateMPS::get_state_vector() const
{
    mps_detail::check_built(m_qubits_num);
    if (m_qubits_num > MAX_LISTED_QUBITS)
        throw std::invalid_argument(fmt::format("QStateMPS: the 2^{} amplitudes cannot be held", m_qubits_num));
    // Row g of `prefix` is the product over sites 0..s-1 for the bits of g,
    // site 0 the most significant: appending a site's two components side by
    // side and reading the row-major result with half the columns doubles the
    // rows, the new site's bit becoming the least significant.
    Matrix prefix(2, m_gamma[0].cols());
    prefix << m_gamma[0][0], m_gamma[0][1];
    for (size_t site = 1; site < m_qubits_num; ++site) {
        MPS_Tensor rows({std::move(prefix)});
        rows.handle_gamma_by_lambda(m_lambda[site - 1], true, true);
        const MPS_Tensor& gamma = m_gamma[site];
        Matrix both(gamma.rows(), 2 * gamma.cols());
        both << gamma[0], gamma[1];
        const Matrix joined = mps_detail::product(rows[0], both);
        prefix = Eigen::Map<const Matrix>(joined.data(), 2 * joined.rows(), gamma.cols());
    }

    const size_t count = size_t{1} << m_qubits_num;
    GateMatrix amplitudes(count);
    const double work = static_cast<double>(count) * static_cast<double>(m_qubits_num);
#pragma omp parallel for num_threads(mps_detail::loop_team(work)) schedule(static)
    for (long i = 0; i < static_cast<long>(count); ++i)
        amplitudes[i] = prefix(static_cast<Eigen::Index>(block_index(static_cast<size_t>(i), m_qubits_location)), 0);
    return amplitudes;
}

Matrix QStateMPS::density_matrix(const std::vector<size_t>& qubits) const
{
    check_list(qubits, m_qubits_num);
    if (qubits.size() > 31)
        throw std::invalid_argument(
            fmt::format("QStateMPS: a density matrix of {} qubits cannot be held", qubits.size()));
    if (qubits.empty()) {
        std::vector<size_t> none;
        std::vector<double> all;
        pmeasure(none, all);
        return Matrix::Constant(1, 1, all[0]);
    }
    QStateMPS copy = chain_copy();
    const Block block = copy.gather_block(qubits);
    // rho_block(r, c) = sum over entries of A_r conj(A_c): row g of `flat` is component g.
    const auto outcomes = static_cast<Eigen::Index>(block.tensor.size());
    const Eigen::Index entries = block.tensor.rows() * block.tensor.cols();
    Matrix flat(outcomes, entries);
    for (Eigen::Index g = 0; g < outcomes; ++g)
        flat.row(g) = Eigen::Map<const Eigen::RowVectorXcd>(block.tensor[g].data(), entries);
    const Matrix by_block = mps_detail::product(flat, flat.adjoint());

    std::vector<Eigen::Index> position(outcomes);
    for (Eigen::Index i = 0; i < outcomes; ++i)
        position[i] = static_cast<Eigen::Index>(block_index(static_cast<size_t>(i), block.rank));
    Matrix rho(outcomes, outcomes);
    for (Eigen::Index r = 0; r < outcomes; ++r)
        for (Eigen::Index c = 0; c < outcomes; ++c)
            rho(r, c) = by_block(position[r], position[c]);
    return rho;
}

std::complex<double> QStateMPS::pmeasure_bin_index(std::string bits) const
{
    return pmeasure_bin_subset({std::move(bits)}).front();
}

std::vector<std::complex<double>> QStateMPS::pmeasure_bin_subset(const std::vector<std::string>& bits) const
{
    mps_detail::check_built(m_qubits_num);
    for (const auto& text : bits)
        check_bits(text, m_qubits_num);
    for (const auto& text : bits)
        if (text.find_first_not_of("01") != std::string::npos)
            throw std::runtime_error("pmeasure_bin_index str error");
    if (bits.empty())
        return {};

    // Every site but the last with its right bond: G_s L_s.
    std::vector<MPS_Tensor> scaled = m_gamma;
    for (size_t site = 0; site + 1 < m_qubits_num; ++site)
        scaled[site].handle_gamma_by_lambda(m_lambda[site], true, true);
    std::vector<std::complex<double>> amplitudes;
    amplitudes.reserve(bits.size());
    for (const auto& text : bits) {
        Eigen::RowVectorXcd partial = Eigen::RowVectorXcd::Ones(1);
        for (size_t site = 0; site < m_qubits_num; ++site) {
            const size_t bit = bit_character(text, m_qubits_order[site]) == '1' ? 1 : 0;
            partial = partial * scaled[site][bit];
        }
        amplitudes.push_back(partial(0));
    }
    return amplitudes;
}

std::complex<double> QStateMPS::pmeasure_dec_index(std::string number) const
{
    return pmeasure_dec_subset({std::move(number)}).front();
}

std::vector<std::complex<double>> QStateMPS::pmeasure_dec_subset(const std::vector<std::string>& numbers) const
{
    std::vector<std::string> bits;
    bits.reserve(numbers.size());
    for (const auto& text : numbers) {
        uint128_t value;
        // A text that is no number would read as every bit set and name a
        // state the caller never asked for.
        if (!value.rd_string(text))
            throw std::runtime_error(fmt::format("pmeasure_dec_index str error: \"{}\" is no number", text));
        bits.push_back(convert_integer_to_binary(value, static_cast<int>(m_qubits_num)));
    }
    return pmeasure_bin_subset(bits);
}

} // namespace Zorvex3
