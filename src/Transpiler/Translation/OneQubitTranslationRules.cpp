// Rewrite rules of one-qubit kinds with a fixed output shape.
#include <cmath>
#include <complex>

#include "TranslationRuleGates.h"
#include "Transpiler/Translation/TranslationRules.h"

namespace Zorvex3 {

using namespace rule_gates;

// ---- towards U1, RZ, RX, RY, X1, U2 ----

GateList translate_i_to_u1(const QGate& g)
{
    // The identity still yields one gate on the qubit: U1 with angle zero.
    return {gate(U1, {first_qubit(g)}, {0.0})};
}

GateList translate_z_to_u1(const QGate& g)
{
    return {gate(U1, {first_qubit(g)}, {pi})};
}

GateList translate_s_to_u1(const QGate& g)
{
    return {gate(U1, {first_qubit(g)}, {half_pi})};
}

GateList translate_t_to_u1(const QGate& g)
{
    return {gate(U1, {first_qubit(g)}, {quarter_pi})};
}

GateList translate_rz_to_u1(const QGate& g)
{
    // RZ(θ) and U1(θ) differ only by a global phase, so the angle is copied unchanged.
    return {gate(U1, {first_qubit(g)}, {parameter(g, 0)})};
}

GateList translate_p_to_u1(const QGate& g)
{
    // P takes the same route: its first parameter becomes the U1 angle.
    return translate_rz_to_u1(g);
}

GateList translate_z_to_rz(const QGate& g)
{
    // RZ(−π) equals Z up to a global phase.
    return {gate(RZ, {first_qubit(g)}, {-pi})};
}

GateList translate_s_to_RZ(const QGate& g)
{
    return {gate(RZ, {first_qubit(g)}, {half_pi})};
}

GateList translate_z1_to_rz(const QGate& g)
{
    // Z1 gets S's fixed output, RZ(π/2), whatever its own parameters are.
    return translate_s_to_RZ(g);
}

GateList translate_t_to_RZ(const QGate& g)
{
    return {gate(RZ, {first_qubit(g)}, {quarter_pi})};
}

GateList translate_p_to_RZ(const QGate& g)
{
    return {gate(RZ, {first_qubit(g)}, {parameter(g, 0)})};
}

GateList translate_x_to_rx(const QGate& g)
{
    return {gate(RX, {first_qubit(g)}, {pi})};
}

GateList translate_x1_to_rx(const QGate& g)
{
    return {gate(RX, {first_qubit(g)}, {half_pi})};
}

GateList translate_y_to_ry(const QGate& g)
{
    return {gate(RY, {first_qubit(g)}, {pi})};
}

GateList translate_x_to_x1(const QGate& g)
{
    const size_t q = first_qubit(g);
    // Two X1 quarter turns make the half turn X, up to a phase.
    return {gate(X1, {q}), gate(X1, {q})};
}

GateList translate_y_to_x1_rz(const QGate& g)
{
    const size_t q = first_qubit(g);
    // List order is application order: RZ(−π) acts first, then the two X1 make X, and X·Z equals
    // −i·Y.
    return {gate(RZ, {q}, {-pi}), gate(X1, {q}), gate(X1, {q})};
}

GateList translate_y1_to_rz_x1(const QGate& g)
{
    const size_t q = first_qubit(g);
    return {gate(RZ, {q}, {-half_pi}), gate(X1, {q}), gate(RZ, {q}, {half_pi})};
}

GateList translate_h_to_RZ_X1(const QGate& g)
{
    const size_t q = first_qubit(g);
    return {gate(RZ, {q}, {half_pi}), gate(X1, {q}), gate(RZ, {q}, {half_pi})};
}

GateList translate_h_to_rx_ry(const QGate& g)
{
    const size_t q = first_qubit(g);
    // RY(π/2) acts first; RX(π)·RY(π/2) equals −i·H.
    return {gate(RY, {q}, {half_pi}), gate(RX, {q}, {pi})};
}

GateList translate_h_to_u2(const QGate& g)
{
    return {gate(U2, {first_qubit(g)}, {0.0, pi})};
}

GateList translate_x1_to_rphi(const QGate& g)
{
    // The qubit is read from target_qubits rather than first_qubit; RPHI(π/2, 0) is the same
    // quarter turn that rphi_turn builds.
    return {gate(RPHI, {g.target_qubits().at(0)}, {half_pi, 0.0})};
}

// ---- towards U3 and U4 ----

GateList translate_u1_to_u3(const QGate& g)
{
    // U1(λ) is U3(0, 0, λ).
    return {gate(U3, {first_qubit(g)}, {0.0, 0.0, parameter(g, 0)})};
}

GateList translate_u2_to_u3(const QGate& g)
{
    // U2(φ, λ) is U3(π/2, φ, λ), with both parameters copied in order.
    return {gate(U3, {first_qubit(g)}, {half_pi, parameter(g, 0), parameter(g, 1)})};
}

GateList translate_x_to_u3(const QGate& g)
{
    return {gate(U3, {first_qubit(g)}, {pi, 0.0, pi})};
}

GateList translate_y_to_u3(const QGate& g)
{
    return {gate(U3, {first_qubit(g)}, {pi, half_pi, half_pi})};
}

GateList translate_rx_to_u3(const QGate& g)
{
    // U3(θ, −π/2, π/2) gives exactly [[cos θ/2, −i sin θ/2], [−i sin θ/2, cos θ/2]], which is
    // RX(θ).
    return {gate(U3, {first_qubit(g)}, {parameter(g, 0), -half_pi, half_pi})};
}

GateList translate_ry_to_u3(const QGate& g)
{
    // RY(θ) is U3(θ, 0, 0) with no phase difference.
    return {gate(U3, {first_qubit(g)}, {parameter(g, 0), 0.0, 0.0})};
}

GateList translate_u4_to_u3(const QGate& g)
{
    // U4(α, β, γ, δ) = e^(iα) U3(γ, β, δ) up to the phase U3 carries; α is dropped.
    const auto p = g.parameters();
    return {gate(U3, {first_qubit(g)}, {p.at(2), p.at(1), p.at(3)})};
}

GateList translate_u3_to_u4(const QGate& g)
{
    const auto p = g.parameters();
    // This reverses translate_u4_to_u3's reordering with α set to zero: U3(θ, φ, λ) becomes U4(0,
    // φ, θ, λ), which maps back to U3(θ, φ, λ).
    return {gate(U4, {first_qubit(g)}, {0.0, p.at(1), p.at(0), p.at(2)})};
}

GateList translate_rphi_to_u3(const QGate& g)
{
    // The angles are recovered from the gate's matrix(false) rather than from its parameters.
    const Eigen::Matrix2cd m = g.matrix(false);
    const auto angles = u3_parameters(m);
    return {gate(U3, {first_qubit(g)}, {angles[0], angles[1], angles[2]})};
}

std::vector<double> u3_parameters(const Eigen::Matrix2cd& m)
{
    const std::complex<double> det = m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1);
    // det^(-1/2) on the principal branch; the real positive case is exact.
    const std::complex<double> scale = (det.imag() == 0.0 && det.real() > 0.0)
                                           ? std::complex<double>(1.0 / std::sqrt(det.real()))
                                           : std::polar(std::exp(-std::log(std::abs(det)) / 2), -std::arg(det) / 2);
    // v has determinant scale²·det = 1, so it is the phase-free form that the angle formulas below
    // read.
    const Eigen::Matrix2cd v = m * scale;
    // For X: det is −1, scale is −i, and v = −i·X, so θ = 2·atan2(1, 0) = π.
    const double theta = 2 * std::atan2(std::abs(v(1, 0)), std::abs(v(0, 0)));
    // For X, arg v(1,1) is arg 0 = 0 and arg v(1,0) = −π/2, giving φ = −π/2 and λ = π/2; U3(π,
    // −π/2, π/2) is −i·X.
    const double phi = std::arg(v(1, 1)) + std::arg(v(1, 0));
    const double lambda = std::arg(v(1, 1)) - std::arg(v(1, 0));
    return {theta, phi, lambda};
}

} // namespace Zorvex3
