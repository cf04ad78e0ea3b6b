// Rewrite rules of one-qubit kinds with one control: the named CP and CU, and
// the unnamed kinds 40 to 54 that the translation pass marks such gates with.
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "TranslationRuleGates.h"
#include "Transpiler/Translation/TranslationRules.h"

namespace Zorvex3 {

using namespace rule_gates;

namespace {

// The controlled one-qubit kinds whose rule shares that of a parametric kind.
constexpr GateType CONTROLLED_X1 = static_cast<GateType>(41);
constexpr GateType CONTROLLED_Y1 = static_cast<GateType>(42);
constexpr GateType CONTROLLED_Z1 = static_cast<GateType>(43);
constexpr GateType CONTROLLED_T = static_cast<GateType>(45);
constexpr GateType CONTROLLED_S = static_cast<GateType>(46);

/// The rotation angle: the fixed quarter turn of the X1, Y1 and Z1 kinds, else
/// the gate's first parameter.
double rotation_angle(const QGate& g, GateType quarter_turn_kind)
{
    return g.gate_type() == quarter_turn_kind ? half_pi : parameter(g, 0);
}

/// The controlled U3(θ, φ, λ) on (c, t).
GateList controlled_u3(QubitPair q, double theta, double phi, double lambda)
{
    return {gate(U1, {q.c}, {(lambda + phi) / 2}),
            gate(U1, {q.t}, {(lambda - phi) / 2}),
            gate(CNOT, {q.c, q.t}),
            gate(U3, {q.t}, {-theta / 2, 0.0, -(phi + lambda) / 2}),
            gate(CNOT, {q.c, q.t}),
            gate(U3, {q.t}, {theta / 2, phi, 0.0})};
}

} // namespace

GateList translate_cy_to_cx_p(const QGate& g)
{
    const auto q = qubit_pair(g);
    return {gate(P, {q.t}, {-half_pi}), gate(CNOT, {q.c, q.t}), gate(P, {q.t}, {half_pi})};
}

GateList translate_ch_to_cx_h_p(const QGate& g)
{
    const auto q = qubit_pair(g);
    return {gate(P, {q.t}, {half_pi}),     gate(H, {q.t}), gate(P, {q.t}, {quarter_pi}), gate(CNOT, {q.c, q.t}),
            gate(P, {q.t}, {-quarter_pi}), gate(H, {q.t}), gate(P, {q.t}, {-half_pi})};
}

GateList translate_cp_to_cx_p(const QGate& g)
{
    const auto q = qubit_pair(g);
    const double theta = g.gate_type() == CONTROLLED_T   ? quarter_pi
                         : g.gate_type() == CONTROLLED_S ? half_pi
                                                         : parameter(g, 0);
    return {gate(P, {q.c}, {theta / 2}), gate(CNOT, {q.c, q.t}), gate(P, {q.t}, {-theta / 2}), gate(CNOT, {q.c, q.t}),
            gate(P, {q.t}, {theta / 2})};
}

GateList translate_cu1_to_cx_u1(const QGate& g)
{
    const auto q = qubit_pair(g);
    const double theta = parameter(g, 0);
    return {gate(U1, {q.c}, {theta / 2}), gate(CNOT, {q.c, q.t}), gate(U1, {q.t}, {-theta / 2}), gate(CNOT, {q.c, q.t}),
            gate(U1, {q.t}, {theta / 2})};
}

GateList translate_cry_to_cx_ry(const QGate& g)
{
    const auto q = qubit_pair(g);
    const double theta = rotation_angle(g, CONTROLLED_Y1);
    return {gate(RY, {q.t}, {theta / 2}), gate(CNOT, {q.c, q.t}), gate(RY, {q.t}, {-theta / 2}),
            gate(CNOT, {q.c, q.t})};
}

GateList translate_crz_to_cx_rz(const QGate& g)
{
    const auto q = qubit_pair(g);
    const double theta = rotation_angle(g, CONTROLLED_Z1);
    return {gate(RZ, {q.t}, {theta / 2}), gate(CNOT, {q.c, q.t}), gate(RZ, {q.t}, {-theta / 2}),
            gate(CNOT, {q.c, q.t})};
}

GateList translate_crx_to_cx_u1_u3(const QGate& g)
{
    const auto q = qubit_pair(g);
    const double theta = rotation_angle(g, CONTROLLED_X1);
    return {gate(U1, {q.t}, {half_pi}), gate(CNOT, {q.c, q.t}), gate(U3, {q.t}, {-theta / 2, 0.0, 0.0}),
            gate(CNOT, {q.c, q.t}), gate(U3, {q.t}, {theta / 2, -half_pi, 0.0})};
}

GateList translate_cu3_to_cx_u1_u3(const QGate& g)
{
    const auto p = g.parameters();
    return controlled_u3(qubit_pair(g), p.at(0), p.at(1), p.at(2));
}

GateList translate_cu2_to_cx_u1_u3(const QGate& g)
{
    // U2(θ, φ) is U3(π/2, θ, φ).
    const auto p = g.parameters();
    return controlled_u3(qubit_pair(g), half_pi, p.at(0), p.at(1));
}

GateList translate_cu4_to_cx_p_u3(const QGate& g)
{
    const auto q = qubit_pair(g);
    const auto p = g.parameters();
    const double alpha = p.at(0), beta = p.at(1), gamma = p.at(2), delta = p.at(3);
    return {gate(P, {q.c}, {alpha - (beta + delta) / 2}),
            gate(P, {q.c}, {(beta + delta) / 2}),
            gate(P, {q.t}, {(delta - beta) / 2}),
            gate(CNOT, {q.c, q.t}),
            gate(U3, {q.t}, {-gamma / 2, 0.0, -(beta + delta) / 2}),
            gate(CNOT, {q.c, q.t}),
            gate(U3, {q.t}, {gamma / 2, beta, 0.0})};
}

GateList translate_crphi_to_oracle(const QGate& g)
{
    const auto q = qubit_pair(g);
    QGate controlled_rphi = gate(RPHI, {q.t}, {parameter(g, 0), parameter(g, 1)});
    controlled_rphi.control_in_place({q.c});
    // The full matrix orders its qubits by number, the smaller one as the low
    // bit, and so does an oracle for its first listed qubit: list them so.
    const std::vector<size_t> ascending = q.c < q.t ? std::vector<size_t>{q.c, q.t} : std::vector<size_t>{q.t, q.c};
    return {QOracle(ascending, controlled_rphi.matrix(true))};
}

} // namespace Zorvex3
