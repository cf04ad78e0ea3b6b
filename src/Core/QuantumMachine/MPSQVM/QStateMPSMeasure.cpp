// Measurement on the matrix-product state: the collapse of one qubit with the
// re-canonicalisation of the chain around it, lists of measurements, reset, and
// the sampler that measures copies of the state.
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "MPSArgumentChecks.h"
#include "MPSParallel.h"
#include "Utils/RandomEngine.h"

namespace Zorvex3 {
namespace {

using Matrix = QStateMPS::Matrix;

void check_below(const std::vector<size_t>& qubits, size_t n)
{
    for (const size_t q : qubits)
        mps_detail::check_qubits({q}, n);
}

/// About the work of one shot: a copy of the chain and, at worst, one split
/// per bond (an SVD of side 2 chi costs some 20 (2 chi)^3 plus its set-up).
double work_per_shot(const std::vector<size_t>& bond_dimensions)
{
    double work = 0;
    for (const size_t chi : bond_dimensions) {
        const double side = 2.0 * static_cast<double>(chi);
        work += 1000.0 + 20.0 * side * side * side;
    }
    return work;
}

} // namespace

bool QStateMPS::apply_measure(size_t qubit)
{
    mps_detail::check_built(m_qubits_num);
    mps_detail::check_qubits({qubit}, m_qubits_num);
    if (!is_consecutive(m_qubits_location))
        move_all_qubits_to_sorted_ordering();
    return collapse(qubit, random_generator19937(0, 1));
}

bool QStateMPS::measure_one_collapsing(size_t qubit)
{
    return apply_measure(qubit);
}

bool QStateMPS::qubit_measure(size_t qubit)
{
    return measure_one_collapsing(qubit);
}

std::vector<size_t> QStateMPS::apply_measure(std::vector<size_t> qubits)
{
    mps_detail::check_built(m_qubits_num);
    // A qubit listed twice is measured twice, the second time in its collapsed state.
    check_below(qubits, m_qubits_num);
    if (!is_consecutive(m_qubits_location))
        move_all_qubits_to_sorted_ordering();
    std::vector<size_t> outcomes;
    outcomes.reserve(qubits.size());
    for (const size_t q : qubits)
        outcomes.push_back(collapse(q, random_generator19937(0, 1)) ? 1 : 0);
    return outcomes;
}

void QStateMPS::reset(size_t qubit)
{
    if (apply_measure(qubit)) {
        Matrix x(2, 2);
        x << 0, 1, 1, 0;
        apply_site(qubit, x, true);
    }
}

bool QStateMPS::collapse(size_t qubit, double draw)
{
    // Qubit and site numbers coincide here. p0 is not clamped: outcome 0 needs
    // p0 > draw >= 0 and outcome 1 needs p0 <= draw < 1, so no divisor is zero.
    const double p0 = (expectation_value_pauli({qubit}).real() + 1.0) * 0.5;
    const bool one = !(p0 > draw);
    Matrix projector = Matrix::Zero(2, 2);
    if (one)
        projector(1, 1) = 1.0 / std::sqrt(1.0 - p0);
    else
        projector(0, 0) = 1.0 / std::sqrt(p0);
    m_gamma[qubit].apply_matrix(projector, false);
    sweep_identity_updates(qubit);
    return one;
}

void QStateMPS::sweep_identity_updates(size_t site)
{
    // A bond of one value is a product cut: the projection does not reach across it.
    for (size_t c = site; c + 1 < m_qubits_num && m_lambda[c].size() != 1; ++c)
        replace_pair(c, absorbed_pair(c));
    for (size_t c = site; c-- > 0 && m_lambda[c].size() != 1;)
        replace_pair(c, absorbed_pair(c));
}

std::vector<std::vector<size_t>> QStateMPS::measure_all_noncollapsing(std::vector<size_t> qubits, int shots)
{
    if (shots < 0)
        throw std::invalid_argument("QStateMPS: a negative shot count");
    const mps_detail::SerialEigen serial;
    mps_detail::check_built(m_qubits_num);
    check_below(qubits, m_qubits_num);
    const size_t k = qubits.size();
    std::vector<std::vector<size_t>> samples(static_cast<size_t>(shots), std::vector<size_t>(k, 0));
    // Sorting changes the layout, not the state, and makes every copy sorted already.
    if (!is_consecutive(m_qubits_location))
        move_all_qubits_to_sorted_ordering();

    // All draws first, in shot order: the locked engine then serves one thread,
    // and each shot gets the same draws whatever thread measures it.
    std::vector<double> draws(samples.size() * k);
    for (double& draw : draws)
        draw = random_generator19937(0, 1);

    std::exception_ptr failure;
    const double work = static_cast<double>(shots) * work_per_shot(bond_dimensions());
#pragma omp parallel num_threads(mps_detail::loop_team(work))
    {
        QStateMPS copy;
#pragma omp for schedule(static)
        for (int shot = 0; shot < shots; ++shot) {
            try {
                copy.init_state(*this);
                for (size_t j = 0; j < k; ++j)
                    samples[shot][j] = copy.collapse(qubits[j], draws[static_cast<size_t>(shot) * k + j]) ? 1 : 0;
            } catch (...) {
#pragma omp critical(mps_sampler_failure)
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return samples;
}

} // namespace Zorvex3
