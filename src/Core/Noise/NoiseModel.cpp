/*
 * Records gate errors and read-out tables by gate kind and qubits, and answers which errors a gate
 * on given qubits suffers. Single-qubit entries are (kind, qubit, errors) and two-qubit entries
 * (kind, low, high, errors), kept in vectors scanned in order, with qubit -1 standing for every
 * qubit. Registering an every-qubit error also appends it to each specific entry of that kind, and
 * a specific entry created later starts from a copy of the every-qubit errors, so a lookup that
 * finds a qubit's own entry needs no second search. Read-out tables live in a map from qubit,
 * again with -1 for every qubit.
 */
#include "Core/Noise/NoiseModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

#include "Utils/ErrorReport.h"

namespace Zorvex3 {
namespace {

// Sentinel index of the entries and read-out tables that apply to any qubit; specific entries are
// 0 or above.
constexpr int every_qubit = -1;

/// The kind's stored qubits with the new ones added, ascending and distinct.
std::vector<size_t> merged_qubits(std::map<GateType, std::vector<size_t>>& stored, GateType kind,
                                  std::vector<size_t> qubits)
{
    // operator[] leaves an empty list for a kind not yet stored. Example: stored {3, 1} and new
    // {5, 1} give {1, 3, 5}.
    const auto& before = stored[kind];
    qubits.insert(qubits.end(), before.begin(), before.end());
    NoiseUtils::unique_vector(qubits);
    return qubits;
}

bool valid_read_out_row(const std::vector<double>& row)
{
    if (row.size() != 2)
        return false;
    const auto weight = [](double w) { return std::isfinite(w) && w >= 0.0; };
    // Example: {0.9, 0.1} passes; {0.9, 0.2} fails the sum and {1.1, -0.1} fails the weights.
    return weight(row[0]) && weight(row[1]) && std::abs(row[0] + row[1] - 1.0) < 1e-6;
}

bool fits_int(size_t qubit)
{
    return qubit <= static_cast<size_t>(std::numeric_limits<int>::max());
}

} // namespace

bool is_single_gate(GateType kind)
{
    const int value = kind;
    return (value >= I && value <= S) || (value >= P && value <= U4);
}

bool is_double_gate(GateType kind)
{
    const int value = kind;
    return value >= CNOT && value <= SWAP;
}

bool NoiseModel::is_enabled() const
{
    // True once any error entry or read-out table has been registered.
    return !m_single_errors.empty() || !m_double_errors.empty() || !m_read_out.empty();
}

bool NoiseModel::check(GateType kind, std::vector<size_t> qubits) const
{
    return find_quantum_error(kind, qubits) != nullptr;
}

std::vector<QuantumError> NoiseModel::get_quantum_error(GateType kind, const std::vector<size_t>& qubits) const
{
    const auto* errors = find_quantum_error(kind, qubits);
    if (errors == nullptr)
        throw std::runtime_error("get_quantum_error");
    return *errors;
}

// ---------------------------------------------------------------- registering errors

void NoiseModel::add_quantum_error(const QuantumError& error, GateType kind, std::vector<size_t> qubits)
{
    // Entries store qubits as int; a larger index would file the error elsewhere.
    for (const auto qubit : qubits)
        if (!fits_int(qubit))
            ZORVEX_THROW(std::runtime_error, "add_quantum_error qubit " << qubit << " out of range.");
    if (is_single_gate(kind)) {
        if (qubits.empty()) {
            m_single_qubits.try_emplace(kind); // the listed qubits, if any, stay
            set_single_gate_error(kind, error, {});
            return;
        }
        auto merged = merged_qubits(m_single_qubits, kind, std::move(qubits));
        m_single_qubits[kind] = merged;
        set_single_gate_error(kind, error, merged);
    } else if (is_double_gate(kind)) {
        // A one-qubit list cannot form a pair; an empty list means every pair, and two or more
        // qubits give all their pairs.
        if (qubits.size() == 1)
            throw std::runtime_error("double gate error at least 2 qubits.");
        if (qubits.empty()) {
            m_double_qubits.try_emplace(kind);
            set_double_gate_error(kind, error, {});
            return;
        }
        auto merged = merged_qubits(m_double_qubits, kind, std::move(qubits));
        m_double_qubits[kind] = merged;
        set_double_gate_error(kind, error, merged);
    } else {
        ZORVEX_THROW(std::runtime_error, "add_quantum_error gate type error.");
    }
}

void NoiseModel::add_quantum_error(const QuantumError& error, std::vector<GateType> kinds, std::vector<size_t> qubits)
{
    for (const auto kind : kinds)
        add_quantum_error(error, kind, qubits);
}

void NoiseModel::add_all_qubit_quantum_error(const QuantumError& error, GateType kind)
{
    add_quantum_error(error, kind, {});
}

void NoiseModel::add_all_qubit_quantum_error(const QuantumError& error, std::vector<GateType> kinds)
{
    for (const auto kind : kinds)
        add_all_qubit_quantum_error(error, kind);
}

void NoiseModel::set_single_gate_error(GateType kind, const QuantumError& error, const std::vector<size_t>& qubits)
{
    if (!is_single_gate(kind))
        throw std::runtime_error("set qubits error");
    if (qubits.empty()) {
        update_error_tuple(kind, every_qubit, error);
        return;
    }
    for (const auto qubit : qubits)
        update_error_tuple(kind, static_cast<int>(qubit), error);
}

void NoiseModel::set_double_gate_error(GateType kind, const QuantumError& error, const std::vector<size_t>& qubits)
{
    if (!is_double_gate(kind))
        throw std::runtime_error("set qubits error");
    if (qubits.empty()) {
        update_error_tuple(kind, every_qubit, every_qubit, error);
        return;
    }
    // All unordered pairs of distinct listed qubits, low index first; the set drops repeats.
    // Example: {0, 2, 5} gives (0, 2), (0, 5), (2, 5).
    std::set<std::pair<size_t, size_t>> pairs;
    for (size_t i = 0; i < qubits.size(); ++i)
        for (size_t j = i + 1; j < qubits.size(); ++j)
            if (qubits[i] != qubits[j])
                pairs.emplace(std::min(qubits[i], qubits[j]), std::max(qubits[i], qubits[j]));
    for (const auto& [first, second] : pairs)
        update_error_tuple(kind, static_cast<int>(first), static_cast<int>(second), error);
}

void NoiseModel::update_error_tuple(GateType kind, int qubit, const QuantumError& error)
{
    // Qubits below -1 have no meaning and are refused.
    if (!is_single_gate(kind) || qubit < every_qubit)
        throw std::runtime_error("update quantum error tuple error");
    // An every-qubit error also joins each existing specific entry of the kind, since lookups stop
    // at a qubit's own entry.
    if (qubit == every_qubit) {
        for (auto& [entry_kind, entry_qubit, errors] : m_single_errors)
            if (entry_kind == kind && entry_qubit != every_qubit)
                errors.push_back(error);
    }
    for (auto& [entry_kind, entry_qubit, errors] : m_single_errors)
        if (entry_kind == kind && entry_qubit == qubit) {
            errors.push_back(error);
            return;
        }
    // A new specific entry starts with the every-qubit errors registered so far. Example:
    // every-qubit E1 and then qubit 2 with E2 give qubit 2 the list {E1, E2}, while qubit 3 still
    // finds {E1} through the every-qubit entry.
    const auto* every = single_errors(kind, every_qubit);
    std::vector<QuantumError> errors = qubit == every_qubit || every == nullptr ? std::vector<QuantumError>{} : *every;
    errors.push_back(error);
    m_single_errors.emplace_back(kind, qubit, std::move(errors));
}

void NoiseModel::update_error_tuple(GateType kind, int first, int second, const QuantumError& error)
{
    const bool every_pair = first == every_qubit && second == every_qubit;
    // A mixed pair such as (-1, 4), or a qubit paired with itself, is refused.
    const bool pair = first >= 0 && second >= 0 && first != second;
    if (!is_double_gate(kind) || (!every_pair && !pair))
        throw std::runtime_error("update quantum error tuple error");
    // Entries are stored low qubit first, so (3, 1) and (1, 3) share one entry.
    if (first > second)
        std::swap(first, second);
    if (every_pair) {
        for (auto& [entry_kind, entry_first, entry_second, errors] : m_double_errors)
            if (entry_kind == kind && entry_first != every_qubit)
                errors.push_back(error);
    }
    for (auto& [entry_kind, entry_first, entry_second, errors] : m_double_errors)
        if (entry_kind == kind && entry_first == first && entry_second == second) {
            errors.push_back(error);
            return;
        }
    // As for single qubits, a new pair entry copies the every-pair errors registered so far.
    const auto* every = double_errors(kind, every_qubit, every_qubit);
    std::vector<QuantumError> errors = every_pair || every == nullptr ? std::vector<QuantumError>{} : *every;
    errors.push_back(error);
    m_double_errors.emplace_back(kind, first, second, std::move(errors));
}

// ---------------------------------------------------------------- looking errors up

const std::vector<QuantumError>* NoiseModel::single_errors(GateType kind, int qubit) const
{
    // Linear scan; the pointer aims into m_single_errors and is invalidated when a later
    // registration grows that vector.
    for (const auto& [entry_kind, entry_qubit, errors] : m_single_errors)
        if (entry_kind == kind && entry_qubit == qubit)
            return &errors;
    return nullptr;
}

const std::vector<QuantumError>* NoiseModel::double_errors(GateType kind, int first, int second) const
{
    // Normalising the order lets a caller pass a gate's targets in either order.
    if (first > second)
        std::swap(first, second);
    for (const auto& [entry_kind, entry_first, entry_second, errors] : m_double_errors)
        if (entry_kind == kind && entry_first == first && entry_second == second)
            return &errors;
    return nullptr;
}

// A qubit's own entry holds the every-qubit errors too, so it wins over the
// every-qubit entry.
const std::vector<QuantumError>* NoiseModel::find_quantum_error(GateType kind, const std::vector<size_t>& qubits) const
{
    // Only the first listed qubit selects a single-qubit entry, and only the first two a pair
    // entry; an index too large for int skips the own entry and falls back to the every-qubit one.
    if (is_single_gate(kind) && !qubits.empty()) {
        const auto* own = fits_int(qubits[0]) ? single_errors(kind, static_cast<int>(qubits[0])) : nullptr;
        return own != nullptr ? own : single_errors(kind, every_qubit);
    }
    if (is_double_gate(kind) && qubits.size() >= 2) {
        const auto* own = fits_int(qubits[0]) && fits_int(qubits[1])
                              ? double_errors(kind, static_cast<int>(qubits[0]), static_cast<int>(qubits[1]))
                              : nullptr;
        return own != nullptr ? own : double_errors(kind, every_qubit, every_qubit);
    }
    // Other kinds, or too few qubits, have no errors.
    return nullptr;
}

// ---------------------------------------------------------------- read-out tables

void NoiseModel::add_read_out_error(const ReadOutTable& table, int qubit)
{
    // Qubit -1 files the table for every qubit; a second call for the same qubit replaces its
    // table rather than adding to it.
    if (table.size() != 2 || qubit < every_qubit)
        ZORVEX_THROW(std::runtime_error, "add_read_out_error arg error.");
    // Each row must be two finite non-negative weights summing to 1, such as {{0.95, 0.05}, {0.1,
    // 0.9}}.
    if (!valid_read_out_row(table[0]) || !valid_read_out_row(table[1]))
        ZORVEX_THROW(std::runtime_error, "single qubit read out arg error.");
    m_read_out[qubit] = table;
}

void NoiseModel::add_all_qubit_read_out_error(const ReadOutTable& table)
{
    add_read_out_error(table, every_qubit);
}

const ReadOutTable* NoiseModel::read_out_table(size_t qubit) const
{
    // A qubit's own table wins; otherwise the every-qubit table is used, else null.
    auto found = fits_int(qubit) ? m_read_out.find(static_cast<int>(qubit)) : m_read_out.end();
    if (found == m_read_out.end())
        found = m_read_out.find(every_qubit);
    return found == m_read_out.end() ? nullptr : &found->second;
}

} // namespace Zorvex3
