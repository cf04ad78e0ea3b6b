/*
 * Validates an initial mapping from logical to physical qubits against a program and a chip
 * topology, throwing std::runtime_error with a message at the first rule broken. Both public
 * checks compare the mapping's size with the program's qubit count, require mapped qubits to
 * appear in some topology edge, reject two logical qubits on one physical qubit, and finally
 * require every mapped physical qubit to lie in one connected part of the topology. The public
 * variant takes keys as program qubits; the chip variant takes keys as chip qubits and then asks
 * for an entry for each program qubit.
 */
#include "Transpiler/Layout/InitialMappingChecks.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

namespace Zorvex3 {

namespace {

void require_size(const std::unordered_map<int, int>& init_mapping, size_t size)
{
    if (init_mapping.size() != size)
        throw std::runtime_error("Error: init_mapping.size() != prog.qubits_num()");
}

// Collects every qubit named in any edge, whatever the edge's length, so a one-qubit edge still
// counts as a chip qubit.
std::set<int> topology_qubits(const std::vector<std::vector<int>>& topology)
{
    std::set<int> qubits;
    for (const auto& edge : topology)
        qubits.insert(edge.begin(), edge.end());
    return qubits;
}

/// Two logical qubits on one physical qubit would be merged by routing.
void require_one_to_one(const std::unordered_map<int, int>& init_mapping)
{
    std::unordered_map<int, int> holder; // physical -> logical
    for (const auto& [logical, physical] : init_mapping) {
        // A failed emplace means the physical qubit is already held; taken then points at the
        // earlier logical qubit. For example, logical 3 and 1 both on physical 5 report "1 and 3".
        const auto [taken, fresh] = holder.emplace(physical, logical);
        if (!fresh)
            throw std::runtime_error(
                fmt::format("The logic qubits {} and {} in init_mapping share the physical qubit {}",
                            std::min(logical, taken->second), std::max(logical, taken->second), physical));
    }
}

/// Union-find over the couplers.
class Components {
public:
    explicit Components(const std::vector<std::vector<int>>& topology)
    {
        // Each edge joins its first qubit to all the others, so {0,1,2} unites three qubits; a
        // one-qubit edge joins nothing.
        for (const auto& edge : topology)
            for (size_t i = 1; i < edge.size(); ++i)
                join(edge[0], edge[i]);
    }

    // A qubit never seen becomes its own root. For a chain 3→2→1→1, root(3) returns 1 and then
    // repoints both 3 and 2 straight at 1.
    int root(int qubit)
    {
        int root = qubit;
        for (int up = parent(root); up != root; up = parent(root))
            root = up;
        while (qubit != root) // path compression, without recursion on a long chain
            qubit = std::exchange(m_parent[qubit], root);
        return root;
    }

private:
    int parent(int qubit) { return m_parent.try_emplace(qubit, qubit).first->second; }
    // Hangs a's root under b's root, with no ranking by size.
    void join(int a, int b) { m_parent[root(a)] = root(b); }

    std::unordered_map<int, int> m_parent;
};

void require_one_component(const std::vector<std::vector<int>>& topology,
                           const std::unordered_map<int, int>& init_mapping)
{
    Components components(topology);
    // Assumes a non-empty mapping; the first entry's root is the reference that every other
    // physical qubit must share.
    const int first = components.root(init_mapping.begin()->second);
    for (const auto& entry : init_mapping)
        if (components.root(entry.second) != first)
            throw std::runtime_error("The physical qubits in init_mapping are not all in one connected component of "
                                     "the chip_topology");
}

} // namespace

void check_public_init_mapping(const QProg& prog, const std::vector<std::vector<int>>& topology,
                               const std::unordered_map<int, int>& init_mapping)
{
    const auto used = prog.qubits();
    require_size(init_mapping, used.size());
    const std::set<int> chip = topology_qubits(topology);
    const std::set<size_t> logical(used.begin(), used.end());
    for (const auto& [key, value] : init_mapping) {
        if (chip.count(value) == 0)
            throw std::runtime_error(
                fmt::format("The physical qubit {} in init_mapping  are not in the chip_topology", value));
        // The sign test runs first, so the cast to size_t never sees a negative key.
        if (key < 0 || logical.count(static_cast<size_t>(key)) == 0)
            throw std::runtime_error(fmt::format("The logic qubit {} in init_mapping are not in the prog", key));
    }
    // The keys are distinct qubits of the program and as many as it uses:
    // every used qubit has its entry.
    require_one_to_one(init_mapping);
    require_one_component(topology, init_mapping);
}

void check_chip_init_mapping(const QProg& prog, const std::vector<std::vector<int>>& topology,
                             const std::unordered_map<int, int>& init_mapping)
{
    // Here keys are chip qubits, so they are checked against the topology just like the values.
    require_size(init_mapping, prog.qubits_num());
    const std::set<int> chip = topology_qubits(topology);
    for (const auto& [key, value] : init_mapping)
        if (chip.count(key) == 0 || chip.count(value) == 0)
            throw std::runtime_error("The qubits in init_mapping  are not in the chip_topology");
    require_one_to_one(init_mapping);
    // Size equality alone does not prove coverage here, so each program qubit is looked up as a
    // key.
    for (const size_t qubit : prog.qubits())
        if (init_mapping.count(static_cast<int>(qubit)) == 0)
            throw std::runtime_error(fmt::format("The logic qubit {} of the prog has no entry in init_mapping", qubit));
    require_one_component(topology, init_mapping);
}

} // namespace Zorvex3
