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

/// Greedy layering: each set lands in the first pass in which no earlier set
/// still waiting shares a qubit with it, so the order on every qubit is kept.
/// A set that did not join a pass still blocks later sets sharing a qubit.
/// Empty sets are in no layer. Returns layers of indices into `sets`.
template <typename T>
std::vector<std::vector<size_t>> seperate_into_different_layers(const std::vector<std::vector<T>>& sets)
{
    std::vector<std::vector<T>> waiting = sets;
    T highest = 0;
    for (const auto& set : sets)
        for (const auto qubit : set)
            highest = std::max(highest, qubit);
    std::vector<int> busy(static_cast<size_t>(highest) + 1, 0);

    std::vector<std::vector<size_t>> layers;
    while (true) {
        std::vector<size_t> layer;
        for (size_t i = 0; i < waiting.size(); ++i) {
            const auto& set = waiting[i];
            if (set.empty())
                continue;
            const bool free = std::none_of(set.begin(), set.end(),
                                           [&busy](T qubit) { return busy[static_cast<size_t>(qubit)] != 0; });
            if (free)
                layer.push_back(i);
            for (const auto qubit : set)
                ++busy[static_cast<size_t>(qubit)];
        }
        for (const auto index : layer)
            waiting[index].clear();
        std::fill(busy.begin(), busy.end(), 0);
        if (layer.empty())
            break;
        layers.push_back(std::move(layer));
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
