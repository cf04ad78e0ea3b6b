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

/// Index i moves to new_indices[k] when i is the k-th smallest of `used`
/// (sorted, without repeats), else stays. Looked up by search rather than
/// through a table as long as the highest index, which would follow any
/// index, however large, in size.
inline std::function<size_t(size_t)> sorted_index_image(std::vector<size_t> used, const std::vector<int>& new_indices)
{
    std::vector<size_t> images(new_indices.begin(), new_indices.begin() + static_cast<long>(used.size()));
    return [used = std::move(used), images = std::move(images)](size_t index) {
        const auto found = std::lower_bound(used.begin(), used.end(), index);
        return found != used.end() && *found == index ? images[static_cast<size_t>(found - used.begin())] : index;
    };
}

} // namespace Zorvex3
