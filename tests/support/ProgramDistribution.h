#pragma once
// Outcome distributions of programs by a plain state-vector computation, for
// tests that compare a program with its transpiled form: the classical-bit
// values that the program's final measurements write, and how likely each is.
#include <cmath>
#include <complex>
#include <cstddef>
#include <map>
#include <variant>
#include <vector>

#include "Core/QuantumCircuit/QProg.h"
#include "support/StateVectorReference.h"

namespace tavrin_test {

/// Classical bits (bit c of the key is classical bit c) to probability.
using Distribution = std::map<size_t, double>;

/// The state after the program's gates from |0...0> over `qubits` qubits;
/// measurements and the gates without a unitary are skipped.
inline Amplitudes final_state(const Zorvex3::QProg& program, size_t qubits)
{
    Amplitudes state(size_t{1} << qubits);
    state[0] = 1.0;
    for (const auto& element : program.flatten_operations())
        if (const auto* gate = std::get_if<Zorvex3::QGate>(&element))
            if (gate->gate_type() <= Zorvex3::LAST_SINGLY_CONTROLLED_KIND)
                state = apply_gate_reference(state, *gate);
    return state;
}

/// The distribution of the classical bits written by the program's
/// measurements, all read from the final state (the programs compared this
/// way measure only at their end).
inline Distribution measured_distribution(const Zorvex3::QProg& program, size_t qubits)
{
    const Amplitudes state = final_state(program, qubits);
    std::vector<std::pair<size_t, size_t>> measured; // (qubit, classical bit)
    for (const auto& element : program.flatten_operations())
        if (const auto* measure = std::get_if<Zorvex3::QMeasure>(&element))
            measured.emplace_back(measure->get_qubit(), measure->get_cbit().get_cbit_addr());
    Distribution distribution;
    for (size_t index = 0; index < state.size(); ++index) {
        const double p = std::norm(state[index]);
        if (p == 0.0)
            continue;
        size_t bits = 0;
        for (const auto& [qubit, cbit] : measured)
            if ((index >> qubit) & 1)
                bits |= size_t{1} << cbit;
        distribution[bits] += p;
    }
    return distribution;
}

/// The largest difference of one outcome's probability between the two.
inline double distribution_distance(const Distribution& a, const Distribution& b)
{
    double worst = 0.0;
    for (const auto& [bits, p] : a)
        worst = std::max(worst, std::abs(p - (b.count(bits) ? b.at(bits) : 0.0)));
    for (const auto& [bits, p] : b)
        worst = std::max(worst, std::abs(p - (a.count(bits) ? a.at(bits) : 0.0)));
    return worst;
}

} // namespace tavrin_test
