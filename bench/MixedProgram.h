#pragma once
// The program the benchmarks build: a mix of one- and two-qubit gates with and
// without parameters (H, RX, CNOT to the next qubit, U3) over a few qubits.
#include <cstddef>

#include "Core/QuantumCircuit/QProg.h"

inline Zorvex3::QProg mixed_program(size_t gate_count, size_t qubit_count)
{
    using namespace Zorvex3;
    QProg program;
    for (size_t i = 0; i < gate_count; ++i) {
        const size_t q = i % qubit_count;
        switch (i % 4) {
        case 0:
            program << QGate(H, {q}, {});
            break;
        case 1:
            program << QGate(RX, {q}, {0.125 * static_cast<double>(i % 7)});
            break;
        case 2:
            program << QGate(CNOT, {q, (q + 1) % qubit_count}, {});
            break;
        default:
            program << QGate(U3, {q}, {0.1, 0.2, 0.3});
        }
    }
    return program;
}
