// Moving a program's qubits and classical bits to new indices. Everything that
// names a qubit or a classical bit is rewritten: gates, circuits with their
// control runs, Kraus nodes, measurements, branch and loop conditions, nested
// programs, and the cached lists, so no cache keeps the old numbering.
#include "Core/QuantumCircuit/QProg.h"

#include <algorithm>
#include <stdexcept>

#include "RemapTables.h"
#include "UniqueIndexList.h"

namespace Zorvex3 {

void QProg::remap_through(const BitImage& qubit_image, const BitImage& cbit_image)
{
    for (auto& element : m_operations) {
        if (auto* gate = std::get_if<QGate>(&element)) {
            gate->remap_qubits(qubit_image);
        } else if (auto* circuit = std::get_if<QCircuit>(&element)) {
            circuit->remap_through(qubit_image);
        } else if (auto* karus = std::get_if<Karus>(&element)) {
            for (auto& qubit : karus->m_qubits)
                qubit = qubit_image(qubit);
        } else if (auto* measure = std::get_if<QMeasure>(&element)) {
            measure->m_qubit = qubit_image(measure->m_qubit);
            measure->m_cbit.m_index = cbit_image(measure->m_cbit.m_index);
        } else {
            std::get<QProg>(element).remap_through(qubit_image, cbit_image);
        }
    }
    if (m_branch) {
        for (auto& condition : m_branch->m_conditions)
            condition.remap_bits(cbit_image);
        if (m_branch->m_keys) {
            m_branch->m_keys->clear();
            for (const auto& condition : m_branch->m_conditions)
                m_branch->m_keys->insert(condition.key());
        }
    }
    if (m_while_condition)
        m_while_condition->remap_bits(cbit_image);

    remap_qubit_cache(register_part(), qubit_image);
    remap_index_list(m_cbits, cbit_image);
    m_cbits_valid = false;
}

QProg& QProg::remap(std::map<size_t, size_t> qubit_map, std::map<size_t, size_t> cbit_map)
{
    refuse_duplicate_targets(qubit_map);
    refuse_duplicate_targets(cbit_map);
    remap_through(image_of(qubit_map), image_of(cbit_map));
    return *this;
}

QProg& QProg::remap(const std::vector<int>& new_qubits, const std::vector<int>& new_cbits)
{
    const auto used_qubits = sorted_unique(qubits());
    const auto used_cbits = sorted_unique(cbits());
    if (new_qubits.size() < used_qubits.size())
        ZORVEX_THROW(std::runtime_error, "remap qubits size error.");
    if (new_cbits.size() < used_cbits.size())
        ZORVEX_THROW(std::runtime_error, "remap cbits size error.");
    refuse_bad_entries(new_qubits, "remap_qubits");
    refuse_bad_entries(new_cbits, "remap_cbits");
    // A condition bit that no measurement writes keeps its index.
    remap_through(sorted_index_image(used_qubits, new_qubits), sorted_index_image(used_cbits, new_cbits));
    return *this;
}

QProg& QProg::remap(std::initializer_list<int> new_qubits, std::initializer_list<int> new_cbits)
{
    return remap(std::vector<int>(new_qubits), std::vector<int>(new_cbits));
}

} // namespace Zorvex3
