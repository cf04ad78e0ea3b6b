// Expectation values on the matrix-product state: Pauli Z strings by a
// transfer-matrix contraction along the chain, and ||M psi||^2 for a one- or
// two-qubit M from the reduced density matrix of its qubits. Both rest on the
// canonical form, so neither ever forms the 2^n amplitudes.
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "MPSArgumentChecks.h"
#include "MPSParallel.h"
#include "Utils/ErrorReport.h"

namespace Zorvex3 {
namespace {

using Matrix = QStateMPS::Matrix;

/// The bra of a transfer step: the conjugate transpose of every component.
MPS_Tensor bra_of(const MPS_Tensor& ket)
{
    MPS_Tensor bra;
    for (const Matrix& component : ket.m_data)
        bra.m_data.emplace_back(component.adjoint());
    return bra;
}

/// The Pauli of each site first..last: `paulis` reversed (the last given pairs
/// with the first listed site), then one I per filler, taken in ascending site order.
std::vector<GateType> pauli_per_site(const std::vector<size_t>& sites, const std::vector<GateType>& paulis,
                                     size_t first, size_t last, size_t fillers)
{
    std::vector<GateType> by_position(paulis.rbegin(), paulis.rend());
    by_position.insert(by_position.end(), fillers, GateType::I);
    if (by_position.size() != sites.size() || sites.size() != last - first + 1)
        throw std::invalid_argument(fmt::format("QStateMPS: {} Paulis and {} fillers for the {} sites {} to {}",
                                                paulis.size(), fillers, sites.size(), first, last));
    std::vector<GateType> by_site(sites.size(), GateType::GATE_UNDEFINED);
    for (size_t position = 0; position < sites.size(); ++position) {
        if (sites[position] < first || sites[position] > last || by_site[sites[position] - first] != GATE_UNDEFINED)
            throw std::invalid_argument(
                fmt::format("QStateMPS: site {} is not one of the sites {} to {} once", sites[position], first, last));
        by_site[sites[position] - first] = by_position[position];
    }
    return by_site;
}

double squared_norm_of_image(const Matrix& M, const Matrix& rho)
{
    return mps_detail::product(mps_detail::product(M, rho), M.adjoint()).trace().real();
}

} // namespace

std::complex<double> QStateMPS::expectation_value_pauli(const std::vector<size_t>& qubits) const
{
    mps_detail::check_built(m_qubits_num);
    if (qubits.empty())
        throw std::invalid_argument("QStateMPS: a Pauli expectation of no qubit");
    mps_detail::check_qubits(qubits, m_qubits_num);
    std::vector<size_t> sites;
    for (const size_t q : qubits)
        sites.push_back(m_qubits_location[q]);
    const size_t first = *std::min_element(sites.begin(), sites.end());
    const size_t last = *std::max_element(sites.begin(), sites.end());
    const size_t listed = sites.size();
    for (size_t site = first; site <= last; ++site)
        if (std::find(sites.begin(), sites.begin() + listed, site) == sites.begin() + listed)
            sites.push_back(site);
    // Z on every listed qubit: one qubit gives <Z>, more give the Z string.
    const std::vector<GateType> paulis(listed, GateType::Z);
    return expectation_value_pauli_internal(sites, paulis, first, last, sites.size() - listed);
}

std::complex<double> QStateMPS::expectation_value_pauli_internal(const std::vector<size_t>& sites,
                                                                 const std::vector<GateType>& paulis, size_t first,
                                                                 size_t last, size_t fillers) const
{
    mps_detail::check_built(m_qubits_num);
    if (first > last || last >= m_qubits_num)
        throw std::invalid_argument(
            fmt::format("QStateMPS: sites {} to {} are no run of the {} sites", first, last, m_qubits_num));
    const std::vector<GateType> pauli = pauli_per_site(sites, paulis, first, last, fillers);

    Matrix transfer;
    for (size_t site = first; site <= last; ++site) {
        MPS_Tensor ket = m_gamma[site];
        ket.handle_gamma_by_lambda(bond_left_of(site), false, true);
        if (site == last)
            ket.handle_gamma_by_lambda(bond_right_of(site), true, true);
        const MPS_Tensor bra = bra_of(ket);
        ket.apply_pauli(pauli[site - first]);
        if (site > first)
            for (Matrix& component : ket.m_data)
                component = mps_detail::product(transfer, component);
        MPS_Tensor::contract_2_dimensions(bra, ket, transfer);
    }
    return transfer.trace();
}

double QStateMPS::get_expectation_value(std::vector<size_t> qubits, GateMatrix& matrix) const
{
    if (qubits.size() != 1 && qubits.size() != 2)
        ZORVEX_THROW(std::runtime_error, "expectation_value param error");
    const Matrix m = mps_detail::square_matrix(matrix, qubits.size());
    // The CPU engine's order: the first listed of two qubits is bit 0 of the matrix index.
    if (qubits.size() == 2)
        std::swap(qubits[0], qubits[1]);
    return get_expectation_value(qubits, m);
}

double QStateMPS::get_expectation_value(const std::vector<size_t>& qubits, const Matrix& matrix) const
{
    if (qubits.size() == 1)
        return single_expectation_value(qubits, matrix);
    if (qubits.size() == 2)
        return double_expectation_value(qubits, matrix);
    ZORVEX_THROW(std::runtime_error, "expectation_value param error");
}

double QStateMPS::single_expectation_value(const std::vector<size_t>& qubits, const Matrix& matrix) const
{
    if (qubits.size() != 1 || matrix.rows() != 2 || matrix.cols() != 2)
        throw std::invalid_argument("QStateMPS: single_expectation_value takes one qubit and a 2x2 matrix");
    return squared_norm_of_image(matrix, density_matrix(qubits));
}

double QStateMPS::double_expectation_value(const std::vector<size_t>& qubits, const Matrix& matrix) const
{
    if (qubits.size() != 2 || matrix.rows() != 4 || matrix.cols() != 4)
        throw std::invalid_argument("QStateMPS: double_expectation_value takes two qubits and a 4x4 matrix");
    if (qubits[0] == qubits[1])
        throw reported_error(__FILE__, __LINE__, "insert", "insert error");
    // Bit 0 of the density matrix's index is its first listed qubit, and qubits[0] is M's high bit.
    return squared_norm_of_image(matrix, density_matrix({qubits[1], qubits[0]}));
}

} // namespace Zorvex3
