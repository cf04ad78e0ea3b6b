#pragma once
// Depth, gate counts and the greedy split of operations into layers of
// operations on disjoint qubits, shared by circuits and programs.
#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/QuantumCircuit/QProg.h"

namespace Utils {

/// Greedy layering: each set lands one layer above the latest earlier set
/// that shares a qubit with it (layer 0 when none does), so the order on
/// every qubit is kept. Empty sets are in no layer. Returns layers of indices
/// into `sets`, ascending within each layer.
template <typename T>
std::vector<std::vector<size_t>> seperate_into_different_layers(const std::vector<std::vector<T>>& sets)
{
    T highest = 0;
    for (const auto& set : sets)
        for (const auto qubit : set)
            highest = std::max(highest, qubit);
    // The first layer in which each qubit is still free.
    std::vector<size_t> free_from(static_cast<size_t>(highest) + 1, 0);

    std::vector<std::vector<size_t>> layers;
    for (size_t i = 0; i < sets.size(); ++i) {
        const auto& set = sets[i];
        if (set.empty())
            continue;
        size_t layer = 0;
        for (const auto qubit : set)
            layer = std::max(layer, free_from[static_cast<size_t>(qubit)]);
        for (const auto qubit : set)
            free_from[static_cast<size_t>(qubit)] = layer + 1;
        if (layer == layers.size())
            layers.emplace_back();
        layers[layer].push_back(i);
    }
    return layers;
}

} // namespace Utils

namespace Zorvex3 {

/// Highest level over all qubits, where each gate sits one level above the
/// highest level among its qubits; 0 without gates.
size_t depth_of_gates(const std::vector<QGate>& gates);

/// Counts per gate name, one "C" put in front per control qubit ("CCX").
std::unordered_map<std::string, int> count_gate_names(const std::vector<QGate>& gates);

/// Expansion and layering of element lists. Options: "all" non-zero expands
/// every nested circuit or program into its gates; otherwise a nested
/// circuit's or program's name selects 0 (kept whole, also when absent),
/// 1 (its gates) or any other value (its own elements, expanded by the same
/// rules).
struct OperationHandler {
    static std::vector<QProgOperation> expand_circuit(const std::vector<CircuitElement>& operations,
                                                      std::map<std::string, int>& options);
    static std::vector<QProgOperation> expand_circuit(const std::vector<ProgElement>& operations,
                                                      std::map<std::string, int>& options);
    static std::vector<std::vector<QProgOperation>> layers_of_operation(const std::vector<CircuitElement>& operations,
                                                                        std::map<std::string, int> options);
    static std::vector<std::vector<QProgOperation>> layers_of_operation(const std::vector<ProgElement>& operations,
                                                                        std::map<std::string, int> options);
};

} // namespace Zorvex3
