#include "Transpiler/Synthesis/ControlledGateSynthesis.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include <Eigen/Dense>
#include <fmt/format.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/Synthesis/GateListInverse.h"
#include "Transpiler/Synthesis/MultiControlledGates.h"
#include "Utils/Utils.h"

namespace Zorvex3 {
namespace {

constexpr double pi = 3.141592653589793;
// Rotations and phases at or below this angle are left out of a unitary's list.
constexpr double negligible_angle = 1e-8;

QGate make(GateType kind, size_t target, std::vector<double> params = {})
{
    return QGateImplementation::getInstance().implement(kind, {target}, {}, params);
}

void refuse_repeated_qubits(const char* routine, const std::vector<size_t>& controls, size_t target)
{
    std::vector<size_t> qubits = controls;
    qubits.push_back(target);
    if (const auto repeated = Utils::repeated_qubit(std::move(qubits)))
        throw std::invalid_argument(fmt::format("{}: qubit {} is used twice", routine, *repeated));
}

void append(std::vector<QGate>& gates, const std::vector<QGate>& part)
{
    gates.insert(gates.end(), part.begin(), part.end());
}

/// The list of the gate with its dagger flag set is the inverse of the list
/// built without it.
std::vector<QGate> with_dagger_of(const QGate& gate, std::vector<QGate> gates)
{
    return gate.is_dagger() ? inverse_of(std::move(gates)) : gates;
}

/// RY or RZ of `angle` on the target controlled by `controls`, special unitary
/// and so exact with its phase: below two controls the rotation gate itself,
/// carrying the controls.
std::vector<QGate> controlled_rotation(GateType kind, double angle, const std::vector<size_t>& controls, size_t target)
{
    const QGate rotation = make(kind, target, {angle}).control(controls);
    return mcsu2_real_diagonal(rotation, static_cast<int>(controls.size()), controls, target);
}

double phase_angle(const QGate& gate)
{
    const auto params = gate.parameters();
    if (params.empty())
        throw std::invalid_argument(fmt::format("u1_p_syn: gate {} carries no angle", gate.name()));
    return params.front();
}

Eigen::Matrix2cd one_qubit_matrix(const QGate& gate)
{
    const Eigen::MatrixXcd m = gate.matrix_expanded();
    if (m.rows() != 2 || m.cols() != 2)
        throw std::invalid_argument(fmt::format("single_unitary_syn: gate {} is not a one-qubit gate ({}x{} matrix)",
                                                gate.name(), m.rows(), m.cols()));
    return m;
}

bool significant(double angle)
{
    return std::abs(angle) > negligible_angle;
}

} // namespace

std::vector<QGate> x_syn(const QGate& gate, const std::vector<size_t>& controls, size_t target)
{
    refuse_repeated_qubits("x_syn", controls, target);
    std::vector<QGate> gates;
    switch (controls.size()) {
    case 2:
        // Two controls and no ancilla: the Toffoli network.
        gates = synth_mcx_n_dirty_i15(2, controls, {}, target).gate_operations(false);
        break;
    case 3:
        gates = synth_c3x({controls[0], controls[1], controls[2], target}).gate_operations(false);
        break;
    default:
        // X = H P(pi) H.
        gates.push_back(make(H, target));
        append(gates, u1_p_syn(make(P, target, {pi}), controls, target));
        gates.push_back(make(H, target));
        break;
    }
    return with_dagger_of(gate, std::move(gates));
}

std::vector<QGate> u1_p_syn(const QGate& gate, const std::vector<size_t>& controls, size_t target)
{
    refuse_repeated_qubits("u1_p_syn", controls, target);
    const double theta = phase_angle(gate);

    // Controlled RZ(theta) leaves the controlled phase e^(i theta/2), which is a
    // phase gate of half the angle on the last control, controlled by the rest.
    std::vector<QGate> gates;
    std::vector<size_t> remaining = controls;
    size_t phased = target;
    int halvings = 0;
    while (!remaining.empty()) {
        append(gates, controlled_rotation(RZ, std::ldexp(theta, -halvings), remaining, phased));
        phased = remaining.back();
        remaining.pop_back();
        ++halvings;
    }
    gates.push_back(make(P, phased, {std::ldexp(theta, -halvings)}));
    return with_dagger_of(gate, std::move(gates));
}

std::vector<QGate> single_unitary_syn(const QGate& gate, const std::vector<size_t>& controls, size_t target)
{
    refuse_repeated_qubits("single_unitary_syn", controls, target);
    // M = e^(i phi) RZ(alpha) RY(theta) RZ(beta).
    const auto angles = u4_parameters(one_qubit_matrix(gate));
    const double phi = angles[0], alpha = angles[1], theta = angles[2], beta = angles[3];

    std::vector<QGate> gates;
    if (significant(phi)) {
        // P(2 phi) RZ(-2 phi) = e^(i phi) I, both under the controls.
        append(gates, u1_p_syn(make(P, target, {2 * phi}), controls, target));
        append(gates, controlled_rotation(RZ, -2 * phi, controls, target));
    }
    if (significant(beta))
        append(gates, controlled_rotation(RZ, beta, controls, target));
    if (significant(theta))
        append(gates, controlled_rotation(RY, theta, controls, target));
    if (significant(alpha))
        append(gates, controlled_rotation(RZ, alpha, controls, target));
    return with_dagger_of(gate, std::move(gates));
}

} // namespace Zorvex3
