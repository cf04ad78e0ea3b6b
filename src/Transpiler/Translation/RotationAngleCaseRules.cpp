// Rewrite rules that pick their output by the rotation angle: an angle near a
// quarter turn needs fewer gates than the general sequence.
#include <cmath>

#include "TranslationRuleGates.h"
#include "Transpiler/Translation/TranslationRules.h"

double normalize_angle(double angle)
{
    constexpr double two_pi = 6.283185307179586;
    const double r = std::fmod(angle, two_pi);
    return r < 0 ? r + two_pi : r;
}

namespace Zorvex3 {

using namespace rule_gates;

namespace {

/// The special angles, tested in this order against an angle in [0, 2π].
enum class AngleCase { zero, quarter, half, three_quarter, general };

AngleCase angle_case(double normalized)
{
    // Strictly within 1e-6; 2π itself is general, not zero.
    constexpr double near = 1e-6;
    if (std::abs(normalized) < near)
        return AngleCase::zero;
    if (std::abs(normalized - half_pi) < near)
        return AngleCase::quarter;
    if (std::abs(normalized - pi) < near)
        return AngleCase::half;
    if (std::abs(normalized - three_half_pi) < near)
        return AngleCase::three_quarter;
    return AngleCase::general;
}

/// The gate turning a qubit by a quarter (false) or a half (true) turn about
/// an axis of the XY plane.
using TurnGate = QGate (*)(size_t q, bool half_turn);

QGate x1_turn(size_t q, bool half_turn)
{
    return half_turn ? gate(X, {q}) : gate(X1, {q});
}

QGate rphi_turn(size_t q, bool half_turn)
{
    return gate(RPHI, {q}, {half_turn ? pi : half_pi, 0.0});
}

QGate rx_turn(size_t q, bool half_turn)
{
    return gate(RX, {q}, {half_turn ? pi : half_pi});
}

/// A U3 written as Z rotations around quarter or half turns. The sums are
/// not normalised again.
GateList u3_around_turns(size_t q, double theta, double phi, double lambda, TurnGate turn)
{
    const double t = normalize_angle(theta), p = normalize_angle(phi), l = normalize_angle(lambda);
    switch (angle_case(t)) {
    case AngleCase::zero:
        return {gate(RZ, {q}, {l + p})};
    case AngleCase::quarter:
        return {gate(RZ, {q}, {l - half_pi}), turn(q, false), gate(RZ, {q}, {p + half_pi})};
    case AngleCase::half:
        return {gate(RZ, {q}, {l}), turn(q, true), gate(RZ, {q}, {p + pi})};
    case AngleCase::three_quarter:
        return {gate(RZ, {q}, {l + half_pi}), turn(q, false), gate(RZ, {q}, {p - half_pi})};
    case AngleCase::general:
        break;
    }
    return {gate(RZ, {q}, {l}), turn(q, false), gate(RZ, {q}, {t + pi}), turn(q, false), gate(RZ, {q}, {p + pi})};
}

/// U3 parameters as (θ, φ, λ) of a gate's parameter list.
GateList u3_gate_around_turns(size_t q, const std::vector<double>& p, TurnGate turn)
{
    return u3_around_turns(q, p.at(0), p.at(1), p.at(2), turn);
}

} // namespace

GateList translate_rx_to_rz_x1(const QGate& g)
{
    constexpr double five_half_pi = 7.853981633974483;
    const size_t q = first_qubit(g);
    const double t = normalize_angle(parameter(g, 0));
    switch (angle_case(t)) {
    case AngleCase::zero:
        return {};
    case AngleCase::quarter:
        return {gate(X1, {q})};
    case AngleCase::half:
        return {gate(X1, {q}), gate(X1, {q})};
    case AngleCase::three_quarter:
        return {gate(RZ, {q}, {-pi}), gate(X1, {q}), gate(RZ, {q}, {-pi})};
    case AngleCase::general:
        break;
    }
    return {gate(RZ, {q}, {half_pi}), gate(X1, {q}), gate(RZ, {q}, {t + pi}), gate(X1, {q}),
            gate(RZ, {q}, {five_half_pi})};
}

GateList translate_ry_to_rz_x1(const QGate& g)
{
    const size_t q = first_qubit(g);
    const double t = normalize_angle(parameter(g, 0));
    switch (angle_case(t)) {
    case AngleCase::zero:
        return {};
    case AngleCase::quarter:
        return {gate(RZ, {q}, {-half_pi}), gate(X1, {q}), gate(RZ, {q}, {half_pi})};
    case AngleCase::half:
        return {gate(RZ, {q}, {-pi}), gate(X1, {q}), gate(X1, {q})};
    case AngleCase::three_quarter:
        return {gate(RZ, {q}, {half_pi}), gate(X1, {q}), gate(RZ, {q}, {-half_pi})};
    case AngleCase::general:
        break;
    }
    return {gate(RZ, {q}, {-pi}), gate(X1, {q}), gate(RZ, {q}, {pi - t}), gate(X1, {q})};
}

GateList translate_u3_to_rphi_rz(const QGate& g)
{
    return u3_gate_around_turns(first_qubit(g), g.parameters(), rphi_turn);
}

GateList translate_u3_to_x1_rz(const QGate& g)
{
    return u3_gate_around_turns(first_qubit(g), g.parameters(), x1_turn);
}

GateList translate_u3_to_rx_rz(const QGate& g)
{
    if (g.gate_type() != U3)
        return {};
    return u3_gate_around_turns(g.target_qubits().at(0), g.parameters(), rx_turn);
}

GateList translate_u4_to_x1_rz(const QGate& g)
{
    // U4(α, β, γ, δ) is U3(γ, β, δ) up to a global phase.
    const auto p = g.parameters();
    return u3_around_turns(first_qubit(g), p.at(2), p.at(1), p.at(3), x1_turn);
}

} // namespace Zorvex3
