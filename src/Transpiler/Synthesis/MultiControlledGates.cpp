#include "Transpiler/Synthesis/MultiControlledGates.h"

#include <cmath>
#include <complex>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/Synthesis/GateListInverse.h"
#include "Utils/Utils.h"

namespace Zorvex3 {
namespace {

using cd = std::complex<double>;

constexpr double pi_over_8 = 0.39269908169872414;
// How far a determinant may lie from 1 and an imaginary part from 0.
constexpr double su2_tolerance = 1e-10;

QGate make(GateType kind, std::vector<size_t> targets, std::vector<double> params = {})
{
    return QGateImplementation::getInstance().implement(kind, std::move(targets), {}, params);
}

QGate h(size_t q)
{
    return make(H, {q});
}

QGate t(size_t q)
{
    return make(T, {q});
}

QGate t_dagger(size_t q)
{
    return make(T, {q}).dagger();
}

QGate u1(size_t q, double angle)
{
    return make(U1, {q}, {angle});
}

QGate cnot(size_t control, size_t target)
{
    return make(CNOT, {control, target});
}

void refuse_repeated_qubits(std::vector<size_t> qubits, const char* routine)
{
    if (const auto repeated = Utils::repeated_qubit(std::move(qubits)))
        throw std::invalid_argument(fmt::format("{}: qubit {} is used twice", routine, *repeated));
}

/// The entries [first, last) of a list; empty where last <= first.
std::vector<size_t> slice(const std::vector<size_t>& list, size_t first, size_t last)
{
    if (last <= first)
        return {};
    return {list.begin() + static_cast<long>(first), list.begin() + static_cast<long>(last)};
}

/// CNOT(controls[0], target), U1(target, -pi/8), CNOT(controls[1], target),
/// U1(target, +pi/8), ... , CNOT(controls.back(), target): the signs alternate
/// and no U1 follows the last CNOT. Together with the leading U1(+pi/8) gates
/// these ladders put the phase of the three-controlled X on the target.
void append_phase_ladder(QCircuit& circuit, size_t target, const std::vector<size_t>& controls)
{
    for (size_t i = 0; i < controls.size(); ++i) {
        circuit << cnot(controls[i], target);
        if (i + 1 < controls.size())
            circuit << u1(target, i % 2 == 0 ? -pi_over_8 : pi_over_8);
    }
}

/// The 15-gate Toffoli network, controls p and q, target r, gate by gate.
void append_toffoli_network(QCircuit& circuit, size_t p, size_t q, size_t r)
{
    circuit << h(r) << cnot(q, r) << t_dagger(r) << cnot(p, r) << t(r) << cnot(q, r) << t_dagger(r) << cnot(p, r)
            << t(q) << t(r) << h(r) << cnot(p, q) << t(p) << t_dagger(q) << cnot(p, q);
}

/// One sweep of the dirty-ancilla X with k >= 4 controls c and ancillas a: the
/// chain of relative-phase Toffolis down to a0, the Toffoli of c0 and c1 onto
/// a0, and the chain undone. Two identical sweeps make the X and restore the
/// ancillas.
void append_dirty_ancilla_sweep(QCircuit& circuit, const std::vector<size_t>& c, const std::vector<size_t>& a,
                                size_t target)
{
    const size_t k = c.size();
    for (size_t i = 0; i + 3 <= k; ++i) {
        const size_t j = k - 3 - i;
        if (i == 0) {
            append_toffoli_network(circuit, c[j + 2], a[j], target);
            continue;
        }
        const size_t link = a[j + 1];
        circuit << h(link) << t(link) << cnot(c[j + 2], link) << t_dagger(link) << cnot(a[j], link);
    }

    const size_t a0 = a[0];
    circuit << h(a0) << t(a0) << cnot(c[0], a0) << t_dagger(a0) << cnot(c[1], a0) << t(a0) << cnot(c[0], a0)
            << t_dagger(a0) << h(a0);

    for (size_t i = 1; i + 3 <= k; ++i)
        circuit << cnot(a[i - 1], a[i]) << t(a[i]) << cnot(c[i + 1], a[i]) << t_dagger(a[i]) << h(a[i]);
}

/// The one-qubit gate S of the special-unitary construction, and whether the
/// construction is wrapped in H gates on the target (the X-axis forms are
/// built about Z and turned by H).
struct SpecialUnitaryStep {
    QGate s;
    bool wrapped;
};

double first_parameter(const QGate& gate)
{
    const auto params = gate.parameters();
    if (params.empty())
        throw std::invalid_argument(fmt::format("mcsu2_real_diagonal: gate {} carries no angle", gate.name()));
    return params.front();
}

/// For a special unitary whose anti-diagonal entry x is real and whose lower
/// diagonal entry is z: the 2x2 unitary s with (s^dagger X s X)^2 equal to it.
Eigen::Matrix2cd quarter_step_matrix(double x, cd z)
{
    Eigen::Matrix2cd s;
    if (std::abs(z + 1.0) < su2_tolerance) {
        s << 1, 0, 0, cd(0, 1);
        return s;
    }
    const double r = z.real() + 1;
    const double root = std::sqrt(r / 2) + 1;
    const double w = 2 * std::sqrt(r * root);
    const cd alpha(std::sqrt(root / 2), z.imag() / w);
    const cd beta = x / w;
    s << alpha, -std::conj(beta), beta, std::conj(alpha);
    return s;
}

SpecialUnitaryStep step_from_matrix(const QGate& gate, size_t target)
{
    const Eigen::MatrixXcd m = gate.matrix(false);
    if (m.rows() != 2 || m.cols() != 2)
        throw std::invalid_argument(fmt::format("mcsu2_real_diagonal: gate {} is not a one-qubit gate ({}x{} matrix)",
                                                gate.name(), m.rows(), m.cols()));
    const cd det = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
    if (std::abs(det - 1.0) > su2_tolerance)
        throw std::runtime_error("Unitary must have determinant 1.");

    const auto is_real = [](cd z) { return std::abs(z.imag()) < su2_tolerance; };
    const bool anti_diagonal_real = is_real(m(0, 1)) && is_real(m(1, 0));
    const bool main_diagonal_real = is_real(m(0, 0)) && is_real(m(1, 1));
    if (anti_diagonal_real)
        return {u4_gate(target, quarter_step_matrix(m(0, 1).real(), m(1, 1))), false};
    if (main_diagonal_real) {
        // H m H has the real anti-diagonal entry -Re m01 and the lower diagonal
        // entry m11 - i Im m01.
        const cd z = m(1, 1) - cd(0, m(0, 1).imag());
        return {u4_gate(target, quarter_step_matrix(-m(0, 1).real(), z)), true};
    }
    throw std::runtime_error("Matrix must have one real diagonal.");
}

SpecialUnitaryStep special_unitary_step(const QGate& gate, size_t target)
{
    switch (gate.gate_type()) {
    case RY:
        return {make(RY, {target}, {-first_parameter(gate) / 4}), false};
    case RZ:
        return {make(RZ, {target}, {-first_parameter(gate) / 4}), false};
    case RX:
        return {make(RZ, {target}, {-first_parameter(gate) / 4}), true};
    default:
        return step_from_matrix(gate, target);
    }
}

} // namespace

QCircuit synth_c3x(const std::vector<size_t>& qubits)
{
    if (qubits.size() < 4)
        throw std::invalid_argument(
            fmt::format("synth_c3x: needs three controls and a target, got {} qubits", qubits.size()));
    const size_t c0 = qubits[0], c1 = qubits[1], c2 = qubits[2], target = qubits[3];
    refuse_repeated_qubits({c0, c1, c2, target}, "synth_c3x");

    QCircuit circuit;
    circuit << h(target);
    for (const size_t q : {c0, c1, c2, target})
        circuit << u1(q, pi_over_8);
    append_phase_ladder(circuit, c1, {c0, c0});
    append_phase_ladder(circuit, c2, {c1, c0, c1, c0});
    append_phase_ladder(circuit, target, {c2, c1, c2, c0, c2, c1, c2, c0});
    circuit << h(target);
    return circuit;
}

QCircuit synth_mcx_n_dirty_i15(int num_controls, const std::vector<size_t>& controls,
                               const std::vector<size_t>& ancillas, size_t target)
{
    if (num_controls < 0 || static_cast<size_t>(num_controls) != controls.size())
        throw std::runtime_error("Decompose error!!!!!!!!");
    const size_t k = controls.size();
    if (k == 0)
        throw std::invalid_argument("synth_mcx_n_dirty_i15: needs at least one control");
    const size_t ancillas_needed = k >= 4 ? k - 2 : 0;
    if (ancillas.size() < ancillas_needed)
        throw std::invalid_argument(fmt::format("synth_mcx_n_dirty_i15: {} controls need {} ancillas, got {}", k,
                                                ancillas_needed, ancillas.size()));
    const auto used_ancillas = slice(ancillas, 0, ancillas_needed);
    std::vector<size_t> used = controls;
    used.push_back(target);
    used.insert(used.end(), used_ancillas.begin(), used_ancillas.end());
    refuse_repeated_qubits(used, "synth_mcx_n_dirty_i15");

    QCircuit circuit;
    switch (k) {
    case 1:
        circuit << cnot(controls[0], target);
        break;
    case 2:
        append_toffoli_network(circuit, controls[0], controls[1], target);
        break;
    case 3:
        circuit << synth_c3x({controls[0], controls[1], controls[2], target});
        break;
    default:
        append_dirty_ancilla_sweep(circuit, controls, used_ancillas, target);
        append_dirty_ancilla_sweep(circuit, controls, used_ancillas, target);
        break;
    }
    return circuit;
}

std::vector<QGate> mcsu2_real_diagonal(const QGate& gate, int num_controls, const std::vector<size_t>& controls,
                                       size_t target)
{
    if (num_controls < 2)
        return {gate};
    const SpecialUnitaryStep step = special_unitary_step(gate, target);

    const auto n = static_cast<size_t>(num_controls);
    if (controls.size() < n)
        throw std::invalid_argument(
            fmt::format("mcsu2_real_diagonal: {} controls asked for, {} given", n, controls.size()));
    const auto c = slice(controls, 0, n);
    std::vector<size_t> used = c;
    used.push_back(target);
    refuse_repeated_qubits(used, "mcsu2_real_diagonal");

    // Each half of the controls lends its qubits to the other half's X as
    // dirty ancillas: k1 - 2 of the second half, k2 - 2 of the first.
    const size_t k1 = (n + 1) / 2;
    const size_t k2 = n / 2;
    const auto mcx1 = synth_mcx_n_dirty_i15(static_cast<int>(k1), slice(c, 0, k1), slice(c, k1, 2 * k1 - 2), target)
                          .gate_operations();
    const auto mcx2 = synth_mcx_n_dirty_i15(static_cast<int>(k2), slice(c, k1, n), slice(c, k1 - k2 + 2, k1), target)
                          .gate_operations();
    const auto mcx2_inverse = inverse_of(mcx2);

    // With every control set this is (S^dagger X S X)^2, the unitary itself;
    // with any control clear one X or both drop out and the S factors cancel.
    std::vector<QGate> gates;
    gates.reserve(2 * mcx1.size() + 2 * mcx2.size() + 6);
    const auto append = [&gates](const std::vector<QGate>& part) {
        gates.insert(gates.end(), part.begin(), part.end());
    };
    if (step.wrapped)
        gates.push_back(h(target));
    append(mcx1);
    gates.push_back(step.s);
    append(mcx2_inverse);
    gates.push_back(step.s.dagger());
    append(mcx1);
    gates.push_back(step.s);
    append(mcx2);
    gates.push_back(step.s.dagger());
    if (step.wrapped)
        gates.push_back(h(target));
    return gates;
}

} // namespace Zorvex3
