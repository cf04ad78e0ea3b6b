/*
 * Computes the full unitary of a gate list over an ordered qubit list, in which entry j of the
 * list is bit j of the matrix index. gate_list_unitary starts from the identity and
 * left-multiplies each gate in list order. bit_positions maps each of the gate's qubits to its
 * index bit, and apply_on_left applies the gate's matrix to those bits only. global_phase_between
 * then compares two such matrices, and phase_on_controls emits the gates that add a phase on the
 * controls.
 */
#include "Transpiler/Synthesis/ControlledPhase.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>

#include <fmt/format.h>

#include "Transpiler/Synthesis/ControlledGateSynthesis.h"

namespace Zorvex3 {
namespace {

/// The bit of each of the gate's qubits (ascending, as matrix(true) orders
/// them) in the index over `qubits`.
std::vector<size_t> bit_positions(const QGate& gate, const std::vector<size_t>& qubits)
{
    std::vector<size_t> own = gate.qubits();
    std::sort(own.begin(), own.end());
    std::vector<size_t> positions;
    positions.reserve(own.size());
    for (const size_t q : own) {
        const auto found = std::find(qubits.begin(), qubits.end(), q);
        if (found == qubits.end())
            throw std::invalid_argument(fmt::format("gate_list_unitary: qubit {} is not in the qubit list", q));
        positions.push_back(static_cast<size_t>(found - qubits.begin()));
    }
    return positions;
}

/// U <- M U, where M acts on the index bits `positions` (positions[k] is bit k of M's index).
void apply_on_left(Eigen::MatrixXcd& U, const Eigen::MatrixXcd& M, const std::vector<size_t>& positions)
{
    // offsets[l] scatters the bits of a local index l onto the chosen positions: for positions {0,
    // 2}, l = 3 gives offset 0b101 = 5.
    const size_t local = size_t{1} << positions.size();
    const auto dim = static_cast<size_t>(U.rows());
    size_t mask = 0;
    for (const size_t p : positions)
        mask |= size_t{1} << p;
    std::vector<size_t> offsets(local, 0);
    for (size_t l = 0; l < local; ++l)
        for (size_t k = 0; k < positions.size(); ++k)
            offsets[l] |= ((l >> k) & 1U) << positions[k];

    Eigen::VectorXcd in(static_cast<Eigen::Index>(local));
    for (Eigen::Index col = 0; col < U.cols(); ++col)
        for (size_t rest = 0; rest < dim; ++rest) {
            // Only rows whose gate bits are all zero serve as bases, so each group of `local` rows
            // is gathered, multiplied by M and written back exactly once per column.
            if ((rest & mask) != 0)
                continue;
            for (size_t l = 0; l < local; ++l)
                in(static_cast<Eigen::Index>(l)) = U(static_cast<Eigen::Index>(rest | offsets[l]), col);
            const Eigen::VectorXcd out = M * in;
            for (size_t l = 0; l < local; ++l)
                U(static_cast<Eigen::Index>(rest | offsets[l]), col) = out(static_cast<Eigen::Index>(l));
        }
}

} // namespace

Eigen::MatrixXcd gate_list_unitary(const std::vector<QGate>& gates, const std::vector<size_t>& qubits)
{
    const auto dim = static_cast<Eigen::Index>(size_t{1} << qubits.size());
    Eigen::MatrixXcd U = Eigen::MatrixXcd::Identity(dim, dim);
    for (const auto& gate : gates)
        apply_on_left(U, gate.matrix(true), bit_positions(gate, qubits));
    return U;
}

double global_phase_between(const Eigen::MatrixXcd& actual, const Eigen::MatrixXcd& expected)
{
    // If actual = e^(i phi) expected with expected unitary, the trace is e^(i phi) times the
    // dimension, so its argument is phi.
    return std::arg((expected.adjoint() * actual).trace());
}

std::vector<QGate> phase_on_controls(const std::vector<size_t>& controls, double phi)
{
    const double turns = phi / (2 * M_PI);
    // No gates are emitted for an empty control list or for a phase within 1e-12 of a whole number
    // of turns. Otherwise P(phi) on the last control under the others adds e^(i phi) only when
    // every control is 1.
    if (controls.empty() || std::abs(turns - std::round(turns)) * 2 * M_PI <= 1e-12)
        return {};
    const std::vector<size_t> others(controls.begin(), controls.end() - 1);
    const QGate phase = QGateImplementation::getInstance().implement(P, {controls.back()}, {}, {phi});
    return u1_p_syn(phase, others, controls.back());
}

} // namespace Zorvex3
