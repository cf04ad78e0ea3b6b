#pragma once
// Appends indices to a first-use-ordered list without repeats, with constant
// membership tests: the qubit and classical-bit caches of circuits and programs
// are refreshed over millions of operations.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <unordered_set>
#include <vector>

namespace Zorvex3 {

class UniqueIndexList {
public:
    explicit UniqueIndexList(std::vector<size_t>& list) : m_list(list)
    {
        for (const auto index : list)
            mark(index);
    }

    /// Appends the index unless the list holds it; true when it was appended.
    bool add(size_t index)
    {
        if (!mark(index))
            return false;
        m_list.push_back(index);
        return true;
    }

private:
    // Small indices use a bit table; huge ones (never a real qubit count, but
    // legal input) fall back to a hash set instead of a giant table.
    static constexpr size_t dense_limit = size_t{1} << 20;

    bool mark(size_t index)
    {
        if (index >= dense_limit)
            return m_sparse.insert(index).second;
        if (index >= m_dense.size())
            m_dense.resize(index + 1 + index / 2, false);
        if (m_dense[index])
            return false;
        m_dense[index] = true;
        return true;
    }

    std::vector<size_t>& m_list;
    std::vector<bool> m_dense;
    std::unordered_set<size_t> m_sparse;
};

/// Moves every index of a cached list through the image, then sorts the list
/// and drops repeats (two old indices may share an image).
inline void remap_index_list(std::vector<size_t>& list, const std::function<size_t(size_t)>& image)
{
    for (auto& index : list)
        index = image(index);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

} // namespace Zorvex3
