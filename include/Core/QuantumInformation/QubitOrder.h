#pragma once
// Checks of the ordered qubit lists on which quantum-information matrices act.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace Zorvex3 {
namespace QuantumInformation {

/// The most qubits a matrix of these objects may act on: its 4^n entries are
/// counted in a size_t (and could never be held anyway).
constexpr size_t max_matrix_qubits = 31;

inline bool contains(const std::vector<size_t>& list, size_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

/// Whether the list holds each of 0 to size-1 exactly once.
inline bool is_index_permutation(const std::vector<size_t>& order)
{
    std::vector<bool> seen(order.size(), false);
    for (const auto qubit : order) {
        if (qubit >= order.size() || seen[qubit])
            return false;
        seen[qubit] = true;
    }
    return true;
}

/// Whether every entry of `members` is in `list` and none repeats.
inline bool are_distinct_members(const std::vector<size_t>& members, const std::vector<size_t>& list)
{
    for (size_t i = 0; i < members.size(); ++i)
        if (!contains(list, members[i]) || std::find(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(i),
                                                     members[i]) != members.begin() + static_cast<std::ptrdiff_t>(i))
            return false;
    return true;
}

} // namespace QuantumInformation
} // namespace Zorvex3
