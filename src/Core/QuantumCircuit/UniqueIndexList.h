#pragma once
// Appends indices to a first-use-ordered list without repeats, with constant
// membership tests: the qubit and classical-bit caches of circuits and programs
// are refreshed over millions of operations.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <unordered_set>
#include <vector>

#include "Core/QuantumCircuit/QuantumRegister.h"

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

/// Folds qubits into a register used as the qubit cache of a circuit or
/// program: each qubit not held yet is appended and raises the size above it.
class QubitCacheFiller {
public:
    explicit QubitCacheFiller(QuantumRegister& cache) : m_cache(cache), m_listed(cache.m_qubits) {}

    void add(const std::vector<size_t>& qubits)
    {
        for (const auto qubit : qubits)
            if (m_listed.add(qubit))
                m_cache.m_size = std::max<std::int64_t>(m_cache.m_size, static_cast<std::int64_t>(qubit) + 1);
    }

private:
    QuantumRegister& m_cache;
    UniqueIndexList m_listed;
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

/// Moves a qubit cache through the image: its list as remap_index_list leaves
/// it, its size just above the highest qubit left, and due for a full rescan.
inline void remap_qubit_cache(QuantumRegister& cache, const std::function<size_t(size_t)>& image)
{
    remap_index_list(cache.m_qubits, image);
    cache.m_size = cache.m_qubits.empty() ? 0 : static_cast<std::int64_t>(cache.m_qubits.back()) + 1;
    cache.m_cache_valid = false;
    cache.m_scanned_ops = 0;
}

} // namespace Zorvex3
