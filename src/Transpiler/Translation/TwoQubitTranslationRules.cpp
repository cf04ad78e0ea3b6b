// Rewrite rules of two-qubit kinds without a control: c and t name the first
// and second qubit.
#include <algorithm>
#include <stdexcept>

#include "Core/QuantumCircuit/QCircuit.h"
#include "TranslationRuleGates.h"
#include "Transpiler/Synthesis/TwoQubitBasisDecomposer.h"
#include "Transpiler/Translation/TranslationRules.h"

namespace Zorvex3 {

using namespace rule_gates;

GateList translate_cz_to_cx_h(const QGate& g)
{
    const auto q = qubit_pair(g);
    return {gate(H, {q.t}), gate(CNOT, {q.c, q.t}), gate(H, {q.t})};
}

GateList translate_cx_to_cz_h(const QGate& g)
{
    const auto q = qubit_pair(g);
    return {gate(H, {q.t}), gate(CZ, {q.c, q.t}), gate(H, {q.t})};
}

GateList translate_cx_to_cz_rz_x1(const QGate& g)
{
    const auto q = qubit_pair(g);
    return {gate(RZ, {q.t}, {half_pi}), gate(X1, {q.t}), gate(RZ, {q.t}, {half_pi}), gate(CZ, {q.c, q.t}),
            gate(RZ, {q.t}, {half_pi}), gate(X1, {q.t}), gate(RZ, {q.t}, {half_pi})};
}

GateList translate_cx_to_cp_u3(const QGate& g)
{
    const auto q = qubit_pair(g);
    return {gate(U3, {q.t}, {half_pi, 0.0, pi}), gate(CP, {q.c, q.t}, {pi}), gate(U3, {q.t}, {half_pi, 0.0, pi})};
}

GateList translate_swap_to_cx(const QGate& g)
{
    const auto q = qubit_pair(g);
    return {gate(CNOT, {q.c, q.t}), gate(CNOT, {q.t, q.c}), gate(CNOT, {q.c, q.t})};
}

GateList translate_iswap_to_cx_s_h(const QGate& g)
{
    const auto q = qubit_pair(g);
    return {gate(S, {q.c}),         gate(S, {q.t}),         gate(H, {q.c}),
            gate(CNOT, {q.c, q.t}), gate(CNOT, {q.t, q.c}), gate(H, {q.t})};
}

GateList translate_sqiswap_to_cz_rz_x1(const QGate& g)
{
    // Two CZ gates between quarter turns; checked against the circuit model's
    // SQISWAP matrix, not its inverse.
    const auto q = qubit_pair(g);
    return {gate(RZ, {q.c}, {-half_pi}),
            gate(X1, {q.c}),
            gate(X1, {q.t}),
            gate(CZ, {q.c, q.t}),
            gate(RZ, {q.c}, {half_pi}),
            gate(RZ, {q.t}, {half_pi}),
            gate(X1, {q.c}),
            gate(X1, {q.t}),
            gate(RZ, {q.c}, {-quarter_pi}),
            gate(RZ, {q.t}, {-three_quarter_pi}),
            gate(X1, {q.c}),
            gate(X1, {q.t}),
            gate(RZ, {q.c}, {half_pi}),
            gate(CZ, {q.c, q.t}),
            gate(RZ, {q.t}, {half_pi}),
            gate(X1, {q.c}),
            gate(X1, {q.t}),
            gate(RZ, {q.c}, {half_pi}),
            gate(RZ, {q.t}, {pi})};
}

GateList translate_rzz_to_cx_rz(const QGate& g)
{
    const auto q = qubit_pair(g);
    return {gate(CNOT, {q.c, q.t}), gate(RZ, {q.t}, {parameter(g, 0)}), gate(CNOT, {q.c, q.t})};
}

GateList translate_rzx_to_cx_rz_h(const QGate& g)
{
    const auto q = qubit_pair(g);
    return {gate(H, {q.t}), gate(CNOT, {q.c, q.t}), gate(RZ, {q.t}, {parameter(g, 0)}), gate(CNOT, {q.c, q.t}),
            gate(H, {q.t})};
}

GateList translate_rxx_to_cx_rz_h(const QGate& g)
{
    const auto q = qubit_pair(g);
    return {gate(H, {q.c}),         gate(H, {q.t}), gate(CNOT, {q.c, q.t}), gate(RZ, {q.t}, {parameter(g, 0)}),
            gate(CNOT, {q.c, q.t}), gate(H, {q.t}), gate(H, {q.c})};
}

GateList translate_ryy_to_cx_rx_rz(const QGate& g)
{
    const auto q = qubit_pair(g);
    return {gate(RX, {q.c}, {half_pi}),         gate(RX, {q.t}, {half_pi}), gate(CNOT, {q.c, q.t}),
            gate(RZ, {q.t}, {parameter(g, 0)}), gate(CNOT, {q.c, q.t}),     gate(RX, {q.c}, {-half_pi}),
            gate(RX, {q.t}, {-half_pi})};
}

GateList translate_ms_to_cz_u3(const QGate& g)
{
    const auto q = qubit_pair(g);
    return {gate(U3, {q.c}, {half_pi, -quarter_pi, -pi}), gate(U3, {q.t}, {half_pi, -three_quarter_pi, 0.0}),
            gate(CZ, {q.c, q.t}), gate(U3, {q.c}, {half_pi, 0.0, three_quarter_pi}),
            gate(U3, {q.t}, {half_pi, -pi, -three_quarter_pi})};
}

GateList translate_cz_to_ms_u3(const QGate& g)
{
    // MS = exp(-iπ/4 X⊗X). Quarter turns about Y carry X⊗X to Z⊗Z, and
    // exp(-iπ/4 Z⊗Z) followed by RZ(-π/2) on each qubit is CZ up to a phase;
    // that RZ is two half turns about axes a
    // quarter of π apart.
    const auto q = qubit_pair(g);
    return {gate(RPHI, {q.c}, {half_pi, -half_pi}),
            gate(RPHI, {q.t}, {half_pi, -half_pi}),
            gate(MS, {q.c, q.t}),
            gate(RPHI, {q.c}, {half_pi, half_pi}),
            gate(RPHI, {q.t}, {half_pi, half_pi}),
            gate(RPHI, {q.c}, {pi, 0.0}),
            gate(RPHI, {q.t}, {pi, 0.0}),
            gate(RPHI, {q.c}, {pi, -quarter_pi}),
            gate(RPHI, {q.t}, {pi, -quarter_pi})};
}

GateList translate_oracle_to_cz_u4(const QGate& g)
{
    const auto qubits = g.qubits();
    if (qubits.size() > 2)
        throw std::runtime_error("translate_oracle_to_cx_u4 only support two qubits oracle");
    // The full matrix, over the controls and targets together, also covers a
    // one-target oracle with a control; it orders the qubits by number. The
    // dagger flag is left to the caller, as for every rule.
    QGate undaggered(g);
    undaggered.set_dagger(false);
    std::vector<size_t> ascending = qubits;
    std::sort(ascending.begin(), ascending.end());
    return TwoQubitBasisDecomposer::getInstance().decompose(undaggered.matrix(true), ascending).gate_operations(false);
}

} // namespace Zorvex3
