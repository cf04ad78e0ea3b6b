/*
 * Checks a gate list against expected descriptions for GoogleTest. ExpectedGate holds the wanted
 * kind, qubits, parameters and dagger flag, and gate_text writes either side as one line.
 * gates_are lists both sides first, then fails on the first length or gate mismatch, so every
 * failure prints both full lists. Kinds, qubits and dagger flags must match exactly; parameters
 * need only be near.
 */
#pragma once
// Comparing a gate list with the gates it should hold: kind, qubits
// (controls first), parameters and dagger flag.
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace tavrin_test {

// Parameters default to none and dagger to false, so a parameterless, undaggered gate needs only a
// kind and its qubits.
struct ExpectedGate {
    Zorvex3::GateType kind;
    std::vector<size_t> qubits;
    std::vector<double> params = {};
    bool dagger = false;
};

inline std::string gate_text(Zorvex3::GateType kind, const std::vector<size_t>& qubits,
                             const std::vector<double>& params, bool dagger)
{
    std::ostringstream text;
    // The kind prints as its integer value.
    text << "kind " << static_cast<int>(kind) << " on";
    for (const size_t q : qubits)
        text << " " << q;
    text << " (";
    for (const double p : params)
        text << " " << p;
    text << " )" << (dagger ? " dagger" : "");
    return text.str();
}

/// Kinds, qubits and dagger flags equal, parameters within `tolerance`.
inline ::testing::AssertionResult gates_are(const std::vector<Zorvex3::QGate>& actual,
                                            const std::vector<ExpectedGate>& expected, double tolerance = 1e-12)
{
    // Both listings are built before any check, so either failure path can show them.
    std::ostringstream listing;
    listing << "\nactual:";
    for (const auto& gate : actual)
        listing << "\n  " << gate_text(gate.gate_type(), gate.qubits(), gate.parameters(), gate.is_dagger());
    listing << "\nexpected:";
    for (const auto& gate : expected)
        listing << "\n  " << gate_text(gate.kind, gate.qubits, gate.params, gate.dagger);
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "lengths differ" << listing.str();
    for (size_t i = 0; i < actual.size(); ++i) {
        const auto& gate = actual[i];
        const auto& want = expected[i];
        // Parameter counts are compared first, so the loop below never reads past the actual
        // gate's parameters.
        bool same = gate.gate_type() == want.kind && gate.qubits() == want.qubits && gate.is_dagger() == want.dagger &&
                    gate.parameters().size() == want.params.size();
        // Stops at the first parameter outside tolerance; with 1e-12, 0.3 against 0.3 + 2e-12
        // fails.
        for (size_t p = 0; same && p < want.params.size(); ++p)
            same = std::abs(gate.parameters()[p] - want.params[p]) <= tolerance;
        if (!same)
            return ::testing::AssertionFailure() << "gate " << i << " differs" << listing.str();
    }
    return ::testing::AssertionSuccess();
}

} // namespace tavrin_test
