#pragma once
// Small builders and a compact description of gates for circuit-model tests.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace tavrin_test {

inline Zorvex3::QGate make_gate(Zorvex3::GateType kind, std::vector<size_t> targets, std::vector<double> params = {})
{
    return Zorvex3::QGate(kind, std::move(targets), params);
}

inline Zorvex3::QGate make_gate(Zorvex3::GateType kind, std::vector<size_t> targets, std::vector<size_t> controls,
                                std::vector<double> params)
{
    return Zorvex3::QGate(kind, std::move(targets), std::move(controls), params);
}

/// "NAME t0,t1[ c=c0,c1][ dag]", e.g. "X 0 c=2,4 dag".
inline std::string describe(const Zorvex3::QGate& gate)
{
    const auto join = [](const std::vector<size_t>& list) {
        std::string text;
        for (size_t i = 0; i < list.size(); ++i)
            text += (i > 0 ? "," : "") + std::to_string(list[i]);
        return text;
    };
    std::string text = gate.name() + " " + join(gate.target_qubits());
    if (!gate.control_qubits().empty())
        text += " c=" + join(gate.control_qubits());
    if (gate.is_dagger())
        text += " dag";
    return text;
}

inline std::vector<std::string> describe(const std::vector<Zorvex3::QGate>& gates)
{
    std::vector<std::string> texts;
    for (const auto& gate : gates)
        texts.push_back(describe(gate));
    return texts;
}

/// `count` gates on qubits 0 to qubits-1 (at least 3): mostly one- and
/// two-qubit gates, some controlled, with now and then a gate on three qubits,
/// a barrier or a measurement, which cut every wire of a circuit DAG.
inline std::vector<Zorvex3::QGate> random_gates(std::mt19937& engine, size_t count, size_t qubits)
{
    using namespace Zorvex3;
    std::uniform_int_distribution<size_t> qubit(0, qubits - 1);
    std::uniform_int_distribution<int> shape(0, 19);
    const auto distinct = [&](size_t n) {
        std::vector<size_t> chosen;
        while (chosen.size() < n) {
            const size_t q = qubit(engine);
            if (std::find(chosen.begin(), chosen.end(), q) == chosen.end())
                chosen.push_back(q);
        }
        return chosen;
    };
    std::vector<QGate> gates;
    for (size_t i = 0; i < count; ++i) {
        const int s = shape(engine);
        if (s < 9) {
            gates.push_back(make_gate(s % 3 == 0 ? H : s % 3 == 1 ? X : RZ, {qubit(engine)}, {0.5}));
        } else if (s < 15) {
            const auto pair = distinct(2);
            gates.push_back(make_gate(s % 2 == 0 ? CNOT : CZ, {pair[0], pair[1]}));
        } else if (s < 17) {
            const auto pair = distinct(2);
            gates.push_back(make_gate(X, {pair[0]}, {pair[1]}, {}));
        } else if (s == 17) {
            gates.push_back(make_gate(TOFFOLI, distinct(3)));
        } else if (s == 18) {
            gates.push_back(make_gate(BARRIER, distinct(2)));
        } else {
            gates.push_back(make_gate(Measure, {qubit(engine)}, {0.0}));
        }
    }
    return gates;
}

/// `count` gates on qubits 0 to qubits-1 (at least 2), each on one or two
/// qubits: fixed and parametric one-qubit kinds, CNOT, CZ, CU, RZX, SWAP and
/// ISWAP with their qubits in either order, one-qubit gates with a control,
/// and a dagger on about every fourth gate.
inline std::vector<Zorvex3::QGate> random_one_and_two_qubit_gates(std::mt19937& engine, size_t count, size_t qubits)
{
    using namespace Zorvex3;
    std::uniform_int_distribution<size_t> qubit(0, qubits - 1);
    std::uniform_int_distribution<int> shape(0, 11);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    const auto pair = [&] {
        const size_t a = qubit(engine);
        size_t b = qubit(engine);
        while (b == a)
            b = qubit(engine);
        return std::vector<size_t>{a, b};
    };
    std::vector<QGate> gates;
    for (size_t i = 0; i < count; ++i) {
        const int s = shape(engine);
        QGate gate = s == 0    ? make_gate(H, {qubit(engine)})
                     : s == 1  ? make_gate(T, {qubit(engine)})
                     : s == 2  ? make_gate(S, {qubit(engine)})
                     : s == 3  ? make_gate(U3, {qubit(engine)}, {angle(engine), angle(engine), angle(engine)})
                     : s == 4  ? make_gate(RX, {qubit(engine)}, {angle(engine)})
                     : s == 5  ? make_gate(CNOT, pair())
                     : s == 6  ? make_gate(CZ, pair())
                     : s == 7  ? make_gate(CU, pair(), {angle(engine), angle(engine), angle(engine), angle(engine)})
                     : s == 8  ? make_gate(RZX, pair(), {angle(engine)})
                     : s == 9  ? make_gate(SWAP, pair())
                     : s == 10 ? make_gate(ISWAP, pair())
                               : [&] {
                                     const auto qubits_of_gate = pair();
                                     return make_gate(RY, {qubits_of_gate[0]}, {qubits_of_gate[1]}, {angle(engine)});
                                 }();
        if (engine() % 4 == 0)
            gate.dagger_in_place();
        gates.push_back(std::move(gate));
    }
    return gates;
}

} // namespace tavrin_test
