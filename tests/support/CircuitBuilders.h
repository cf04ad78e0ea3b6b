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

} // namespace tavrin_test
