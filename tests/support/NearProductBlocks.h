#pragma once
// Two-qubit blocks that are tensor products of one-qubit gates, or nearly so
// (entangling angles from 1e-12 to 1e-5), for the tests of block resynthesis
// through its entry points.
#include <sstream>
#include <string>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "support/CircuitBuilders.h"

namespace tavrin_test {

struct NearProductBlock {
    std::string name;
    /// Gates on qubits 0 and 1, at least two of them on both.
    std::vector<Zorvex3::QGate> gates;
};

/// Near-identity blocks of ZZ, XX + YY and controlled-phase shapes, with and
/// without one-qubit gates around them, at each small angle; exact products;
/// and products with an entangling part of 1e-9.
inline std::vector<NearProductBlock> near_product_blocks()
{
    using namespace Zorvex3;
    std::vector<NearProductBlock> blocks;
    for (const double t : {1e-12, 1e-9, 1e-7, 1e-6, 1e-5}) {
        std::ostringstream text;
        text << " at " << t;
        const std::string angle = text.str();
        blocks.push_back({"ZZ twice" + angle, {make_gate(RZZ, {0, 1}, {t}), make_gate(RZZ, {0, 1}, {t})}});
        blocks.push_back({"XX + YY" + angle, {make_gate(RXX, {0, 1}, {t}), make_gate(RYY, {1, 0}, {t})}});
        blocks.push_back({"controlled phase twice" + angle, {make_gate(CP, {0, 1}, {t}), make_gate(CP, {1, 0}, {t})}});
        blocks.push_back({"H, XX, RY, -YY" + angle,
                          {make_gate(H, {0}), make_gate(RXX, {0, 1}, {t}), make_gate(RY, {1}, {0.7}),
                           make_gate(RYY, {0, 1}, {-t})}});
        blocks.push_back({"controlled phases around RX" + angle,
                          {make_gate(U3, {0}, {0.3, 0.2, 0.1}), make_gate(CP, {0, 1}, {t}), make_gate(RX, {1}, {0.4}),
                           make_gate(CP, {1, 0}, {-t}), make_gate(U3, {1}, {1.1, -0.5, 2.0})}});
    }
    blocks.push_back({"CNOT twice", {make_gate(CNOT, {0, 1}), make_gate(CNOT, {0, 1})}});
    blocks.push_back({"CZ around RZ",
                      {make_gate(H, {0}), make_gate(CZ, {0, 1}), make_gate(RZ, {1}, {0.4}), make_gate(CZ, {1, 0}),
                       make_gate(U3, {0}, {0.9, 0.1, -0.3})}});
    blocks.push_back(
        {"CNOT around X on its target",
         {make_gate(RY, {1}, {2.5}), make_gate(CNOT, {0, 1}), make_gate(X, {1}), make_gate(CNOT, {0, 1})}});
    blocks.push_back({"U3 pair with a 1e-9 entangling part",
                      {make_gate(U3, {0}, {0.4, 1.2, -0.7}), make_gate(U3, {1}, {2.2, 0.3, 0.6}),
                       make_gate(RZX, {0, 1}, {1e-9}), make_gate(CP, {1, 0}, {1e-9}), make_gate(RY, {1}, {-1.3})}});
    return blocks;
}

} // namespace tavrin_test
