#pragma once
// Small builders and a compact description of gates for circuit-model tests.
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

} // namespace tavrin_test
