#pragma once
// Sample gates of every kind that has a rewrite rule, for the translation
// tests: one-qubit kinds on qubit 1, two-qubit kinds on (0, 2) and (2, 0), at
// the special angles, at angles that normalise to them, and at random ones.
#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "support/StateVectorReference.h"

namespace tavrin_test {

using Zorvex3::GateType;
using Zorvex3::QGate;

/// Qubits 0 .. 2 cover every sample.
constexpr size_t kSampleQubits = 3;

inline bool is_singly_controlled(int kind)
{
    return kind >= Zorvex3::FIRST_SINGLY_CONTROLLED_KIND && kind <= Zorvex3::LAST_SINGLY_CONTROLLED_KIND;
}

/// The one-qubit kind whose matrix a kind uses: its own, or the controlled one.
inline GateType matrix_kind(GateType kind)
{
    return is_singly_controlled(kind) ? Zorvex3::controlled_kind_base(kind) : kind;
}

/// Every kind the standard table rewrites, kinds 40 to 54 included (47, the
/// controlled kind 14, has no rule).
inline std::vector<GateType> kinds_with_rules()
{
    using namespace Zorvex3;
    std::vector<GateType> kinds = {I,  X,  Y,  Z,    X1, Y1, Z1, H,  T,   S,   P,   RX,  RY,    RZ,      RPHI, U1,
                                   U2, U3, U4, CNOT, CZ, CU, CP, MS, RYY, RXX, RZZ, RZX, ISWAP, SQISWAP, SWAP, ORACLE};
    for (int kind = FIRST_SINGLY_CONTROLLED_KIND; kind <= LAST_SINGLY_CONTROLLED_KIND; ++kind)
        if (kind != 47)
            kinds.push_back(static_cast<GateType>(kind));
    return kinds;
}

/// Angle lists: every parameter at one special angle, at angles that
/// normalise onto or next to one, and two random mixes.
inline std::vector<std::vector<double>> sample_angles()
{
    constexpr double pi = 3.141592653589793;
    std::vector<std::vector<double>> lists;
    for (double a : {0.0, pi / 2, pi, 3 * pi / 2, -pi / 2, 2 * pi, -4 * pi, 1e-7, -1e-20, pi + 2e-6, -2.1})
        lists.push_back({a, a, a, a});
    std::mt19937 engine(7);
    std::uniform_real_distribution<double> angle(-7.0, 7.0);
    for (int mix = 0; mix < 2; ++mix)
        lists.push_back({angle(engine), angle(engine), angle(engine), angle(engine)});
    return lists;
}

/// One gate of `kind` on (c, t) (one-qubit kinds on t alone) with the first
/// parameters of `angles`.
inline QGate sample_gate(GateType kind, size_t c, size_t t, const std::vector<double>& angles, unsigned seed)
{
    using namespace Zorvex3;
    if (kind == ORACLE)
        return QOracle({c, t}, random_unitary(4, seed));
    const GateType base = matrix_kind(kind);
    const std::vector<double> params(angles.begin(), angles.begin() + gate_parameter_count(base));
    if (is_singly_controlled(kind))
        return QGate(base, {t}, {c}, params).set_gate_type(kind);
    if (kind >= CNOT)
        return QGate(kind, {c, t}, params);
    return QGate(kind, {t}, params);
}

/// Every sample of a kind: both qubit orders, every angle list.
inline std::vector<QGate> samples_of(GateType kind)
{
    std::vector<QGate> samples;
    unsigned seed = 1;
    for (const auto& angles : sample_angles())
        for (const auto& [c, t] : {std::pair<size_t, size_t>{0, 2}, {2, 0}})
            samples.push_back(sample_gate(kind, c, t, angles, seed++));
    return samples;
}

/// Every kind with a rule once, the one-qubit kinds that become CNOT, CZ, CP
/// and CU with a control, and a BARRIER, on random distinct qubits below
/// `qubits` (at least 2), at random angles, about half of them daggered, in
/// random order. Singly-controlled gates come as one-qubit gates with one
/// control, as programs hold them.
inline std::vector<QGate> random_gates_of_every_kind(std::mt19937& engine, size_t qubits)
{
    using namespace Zorvex3;
    std::uniform_int_distribution<size_t> qubit(0, qubits - 1);
    std::uniform_real_distribution<double> angle(-7.0, 7.0);
    std::bernoulli_distribution daggered(0.5);
    const auto pick_pair = [&] {
        const size_t c = qubit(engine);
        size_t t = qubit(engine);
        while (t == c)
            t = qubit(engine);
        return std::pair<size_t, size_t>{c, t};
    };
    std::vector<GateType> kinds = kinds_with_rules();
    kinds.insert(kinds.end(), {X, Z, P, U4}); // with a control below
    std::vector<QGate> gates;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const auto [c, t] = pick_pair();
        const std::vector<double> angles = {angle(engine), angle(engine), angle(engine), angle(engine)};
        QGate gate = sample_gate(kinds[i], c, t, angles, static_cast<unsigned>(engine()));
        if (is_singly_controlled(gate.gate_type()))
            gate.set_gate_type(controlled_kind_base(gate.gate_type()));
        if (i >= kinds.size() - 4)
            gate.control_in_place({c});
        if (daggered(engine))
            gate.dagger_in_place();
        gates.push_back(gate);
    }
    const auto [a, b] = pick_pair();
    gates.push_back(QGate(BARRIER, {a, b}, {}));
    std::shuffle(gates.begin(), gates.end(), engine);
    return gates;
}

/// "kind 40 on 2,0 (0.5, ...)" for failure messages of kinds without a name.
inline std::string sample_text(const QGate& gate)
{
    std::string text = "kind " + std::to_string(static_cast<int>(gate.gate_type())) + " on";
    for (const size_t q : gate.qubits())
        text += " " + std::to_string(q);
    text += " (";
    for (const double p : gate.parameters())
        text += std::to_string(p) + " ";
    return text + ")";
}

} // namespace tavrin_test
