#pragma once
// Circuits with a known optimal routing, for the routing benchmark.
//
// The logical qubits sit on the chip by a hidden random layout. Layer after
// layer is filled with gates on disjoint physical qubits, two-qubit gates only
// on couplers; one chain of gates runs through every layer (each chain gate
// shares a qubit with the one before), so the depth is exactly the number of
// layers. The gates are then written on the logical qubits, which scrambles
// the labels. Under the hidden layout the circuit needs no SWAP, so the
// optimum is 0 SWAPs and the depth d.
#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace queko {

using Topology = std::vector<std::vector<int>>;

/// The 20-qubit chip of four rows of five, qubit 5r + c, with both diagonals
/// of every square whose top-left corner (r, c) has r + c odd: 43 couplers.
inline Topology tokyo_topology()
{
    constexpr int rows = 4;
    constexpr int columns = 5;
    Topology edges;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c)
            edges.push_back({columns * r + c, columns * r + c + 1});
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c < columns; ++c)
            edges.push_back({columns * r + c, columns * (r + 1) + c});
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            if ((r + c) % 2 == 0)
                continue;
            edges.push_back({columns * r + c, columns * (r + 1) + c + 1});
            edges.push_back({columns * r + c + 1, columns * (r + 1) + c});
        }
    }
    return edges;
}

struct Circuit {
    /// On logical qubits.
    std::vector<Zorvex3::QGate> gates;
    /// The optimal depth: the number of layers.
    size_t depth = 0;
    /// Logical to physical: the layout under which no SWAP is needed.
    std::unordered_map<int, int> hidden_layout;
};

/// Layers are filled until `gate_count` gates are made. In each layer, after
/// the chain gate, couplers with both ends free take two-qubit gates until
/// `two_qubit_share` of the qubits are busy with them; every other free
/// qubit takes a one-qubit gate with probability `one_qubit_share`.
inline Circuit make_circuit(const Topology& topology, size_t gate_count, std::uint64_t seed,
                            double two_qubit_share = 0.5, double one_qubit_share = 0.3)
{
    using namespace Zorvex3;
    std::mt19937_64 engine(seed);
    int qubits = 0;
    for (const auto& edge : topology)
        qubits = std::max({qubits, edge[0] + 1, edge[1] + 1});
    std::vector<std::vector<int>> neighbours(static_cast<size_t>(qubits));
    for (const auto& edge : topology) {
        neighbours[static_cast<size_t>(edge[0])].push_back(edge[1]);
        neighbours[static_cast<size_t>(edge[1])].push_back(edge[0]);
    }
    std::vector<int> logical_at(static_cast<size_t>(qubits));
    for (int p = 0; p < qubits; ++p)
        logical_at[static_cast<size_t>(p)] = p;
    std::shuffle(logical_at.begin(), logical_at.end(), engine);

    Circuit circuit;
    for (int p = 0; p < qubits; ++p)
        circuit.hidden_layout[logical_at[static_cast<size_t>(p)]] = p;
    const auto logical = [&](int physical) { return static_cast<size_t>(logical_at[static_cast<size_t>(physical)]); };
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    const auto pick = [&](const std::vector<int>& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(engine)];
    };

    auto couplers = topology;
    int chain = couplers[std::uniform_int_distribution<size_t>(0, couplers.size() - 1)(engine)][0];
    std::vector<QGate> layer;
    std::vector<char> busy(static_cast<size_t>(qubits));
    while (circuit.gates.size() < gate_count) {
        layer.clear();
        std::fill(busy.begin(), busy.end(), 0);
        // The chain: a two-qubit gate on the chain qubit and a neighbour; the
        // chain goes on from either of the two.
        const int partner = pick(neighbours[static_cast<size_t>(chain)]);
        layer.push_back(QGate(CNOT, {logical(chain), logical(partner)}, {}));
        busy[static_cast<size_t>(chain)] = busy[static_cast<size_t>(partner)] = 1;
        chain = chance(engine) < 0.5 ? chain : partner;
        int two_qubit_busy = 2;
        std::shuffle(couplers.begin(), couplers.end(), engine);
        for (const auto& edge : couplers) {
            if (two_qubit_busy + 2 > two_qubit_share * qubits)
                break;
            const auto a = static_cast<size_t>(edge[0]);
            const auto b = static_cast<size_t>(edge[1]);
            if (busy[a] || busy[b])
                continue;
            busy[a] = busy[b] = 1;
            two_qubit_busy += 2;
            layer.push_back(chance(engine) < 0.5 ? QGate(CNOT, {logical(edge[0]), logical(edge[1])}, {})
                                                 : QGate(CZ, {logical(edge[0]), logical(edge[1])}, {}));
        }
        for (int p = 0; p < qubits; ++p)
            if (!busy[static_cast<size_t>(p)] && chance(engine) < one_qubit_share)
                layer.push_back(chance(engine) < 0.5 ? QGate(H, {logical(p)}, {})
                                                     : QGate(RZ, {logical(p)}, {angle(engine)}));
        std::shuffle(layer.begin(), layer.end(), engine);
        circuit.gates.insert(circuit.gates.end(), layer.begin(), layer.end());
        ++circuit.depth;
    }
    return circuit;
}

/// The depth with every SWAP counted as the three CNOTs it is made of.
inline size_t depth_with_swaps_as_three(const std::vector<Zorvex3::QGate>& gates)
{
    std::unordered_map<size_t, size_t> clock;
    size_t depth = 0;
    for (const auto& gate : gates) {
        const auto qubits = gate.qubits();
        size_t start = 0;
        for (const size_t q : qubits)
            start = std::max(start, clock[q]);
        const size_t end = start + (gate.gate_type() == Zorvex3::SWAP ? 3 : 1);
        for (const size_t q : qubits)
            clock[q] = end;
        depth = std::max(depth, end);
    }
    return depth;
}

} // namespace queko
