#pragma once
// Checks and index tables shared by the remapping of circuits and programs.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace Zorvex3 {

/// Refuses a map that sends two keys to one value; nothing is changed then.
inline void refuse_duplicate_targets(const std::map<size_t, size_t>& mapping)
{
    std::unordered_set<size_t> targets;
    for (const auto& entry : mapping)
        if (!targets.insert(entry.second).second)
            throw std::invalid_argument("remap map contains duplicate bits: " + std::to_string(entry.second));
}

inline std::function<size_t(size_t)> image_of(const std::map<size_t, size_t>& mapping)
{
    return [&mapping](size_t index) {
        const auto found = mapping.find(index);
        return found == mapping.end() ? index : found->second;
    };
}

/// Negative or repeated entries are refused with the list's name.
inline void refuse_bad_entries(const std::vector<int>& entries, const std::string& list_name)
{
    if (std::any_of(entries.begin(), entries.end(), [](int value) { return value < 0; }))
        throw std::invalid_argument(list_name + " contains negative values.");
    auto sorted = entries;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        throw std::invalid_argument(list_name + " contains duplicate values.");
}

inline std::vector<size_t> sorted_unique(std::vector<size_t> list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

/// Entry i is new_indices[k] when i is the k-th smallest used index, else i.
inline std::vector<size_t> index_table(size_t size, const std::vector<size_t>& used,
                                       const std::vector<int>& new_indices)
{
    std::vector<size_t> table(size);
    for (size_t i = 0; i < size; ++i)
        table[i] = i;
    for (size_t k = 0; k < used.size(); ++k)
        table[used[k]] = static_cast<size_t>(new_indices[k]);
    return table;
}

} // namespace Zorvex3
