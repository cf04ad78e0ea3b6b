#pragma once
// What every rewrite rule builds its output from: the angle constants and the
// one gate maker. Shared by the rule files only.
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {
namespace rule_gates {

// The nearest doubles, written out so that every rule emits the same bits.
constexpr double quarter_pi = 0.7853981633974483;
constexpr double half_pi = 1.5707963267948966;
constexpr double three_quarter_pi = 2.356194490192345;
constexpr double pi = 3.141592653589793;
constexpr double three_half_pi = 4.71238898038469;

/// A gate of `kind` on `qubits` as targets, no controls, from the gate factory.
inline QGate gate(GateType kind, std::initializer_list<size_t> qubits, std::initializer_list<double> params = {})
{
    return QGateImplementation::getInstance().implement(kind, std::vector<size_t>(qubits), {},
                                                        std::vector<double>(params));
}

/// q: the first of the gate's qubits (controls first).
inline size_t first_qubit(const QGate& source)
{
    return source.qubits().at(0);
}

/// The n-th parameter; a gate without it is refused rather than read past its end.
inline double parameter(const QGate& source, size_t n)
{
    return source.parameters().at(n);
}

/// (c, t): the first and second of the gate's qubits.
struct QubitPair {
    size_t c;
    size_t t;
};

inline QubitPair qubit_pair(const QGate& source)
{
    const auto qubits = source.qubits();
    return {qubits.at(0), qubits.at(1)};
}

} // namespace rule_gates
} // namespace Zorvex3
