#pragma once
// The floor of a synthesis that returns a gate list: the same gates made
// afresh by the gate factory and appended to a circuit, timed in the same run.
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "SecondsPerCall.h"

inline size_t two_qubit_gates(const std::vector<Zorvex3::QGate>& gates)
{
    size_t count = 0;
    for (const auto& gate : gates)
        count += gate.qubits_num() == 2 ? 1 : 0;
    return count;
}

/// The gates of `gates` made afresh by the gate factory and appended to a circuit.
inline Zorvex3::QCircuit rebuilt(const std::vector<Zorvex3::QGate>& gates)
{
    const auto& maker = Zorvex3::QGateImplementation::getInstance();
    Zorvex3::QCircuit circuit;
    for (const auto& gate : gates)
        circuit << maker.implement(gate.gate_type(), gate.target_qubits(), {}, gate.parameters());
    return circuit;
}

/// Counters "gates", "two_qubit", "floor_us" and "ratio" (seconds over the floor).
inline void report_against_floor(benchmark::State& state, const std::vector<Zorvex3::QGate>& gates, double seconds)
{
    const double floor = seconds_per_call([&] { return rebuilt(gates); });
    state.counters["gates"] = static_cast<double>(gates.size());
    state.counters["two_qubit"] = static_cast<double>(two_qubit_gates(gates));
    state.counters["floor_us"] = floor * 1e6;
    state.counters["ratio"] = seconds / floor;
}
