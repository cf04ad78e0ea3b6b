#include "Core/QuantumMachine/QResult.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "Utils/ErrorReport.h"
#include "Utils/Utils.h"

namespace Zorvex3 {
namespace {

/// log2 of the amplitude count, truncated; 0 for no amplitudes.
size_t qubit_count_of(const std::vector<std::complex<double>>& state)
{
    size_t n = 0;
    while ((state.size() >> (n + 1)) != 0)
        ++n;
    return n;
}

/// The value whose bit t is bit qubits[t] of amplitude index j. For an
/// ascending list the walk stops at the first qubit above j's highest set bit.
size_t output_index(size_t j, const std::vector<size_t>& qubits, bool ascending)
{
    size_t value = 0;
    for (size_t t = 0; t < qubits.size(); ++t) {
        const size_t shifted = j >> qubits[t];
        if (ascending && shifted == 0)
            break;
        value |= (shifted & 1) << t;
    }
    return value;
}

/// A key as a base-2 number; the empty key of a run without measurements is 0.
size_t key_value(const std::string& key)
{
    return key.empty() ? 0 : static_cast<size_t>(std::stoull(key, nullptr, 2));
}

/// Whether every listed qubit is below n and the list fits an index of size_t.
bool fits_state(const std::vector<size_t>& qubits, size_t n)
{
    return qubits.size() < std::numeric_limits<size_t>::digits &&
           std::all_of(qubits.begin(), qubits.end(), [n](size_t qubit) { return qubit < n; });
}

/// Hands add(output index, |a|) every amplitude a of the state, in index order.
template <typename Add>
void sum_over_state(const std::vector<std::complex<double>>& state, const std::vector<size_t>& qubits, Add add)
{
    const bool ascending = std::is_sorted(qubits.begin(), qubits.end());
    for (size_t j = 0; j < state.size(); ++j)
        add(output_index(j, qubits, ascending), std::abs(state[j]));
}

} // namespace

void QResult::store_measure_result()
{
    ++m_shots;
    std::string key;
    key.reserve(m_cbits.size());
    for (auto bit = m_cbits.rbegin(); bit != m_cbits.rend(); ++bit)
        key += bit->second ? '1' : '0';
    ++m_counts[key];
}

std::vector<double> QResult::get_prob_list(const std::vector<size_t>& qubits) const
{
    if (!m_counts.empty()) {
        // Later shots of a run can write bits that earlier ones did not, so keys
        // can differ in length: the table is sized from the longest, and a
        // shorter key reads its missing high bits as 0.
        size_t length = 0;
        for (const auto& entry : m_counts)
            length = std::max(length, entry.first.size());
        if (length > max_table_key_length)
            ZORVEX_THROW(std::length_error, "count keys of " << length << " bits are too long for a probability table"
                                                             << " (at most " << max_table_key_length
                                                             << "); use get_prob_dict.");
        std::vector<double> table(size_t{1} << length, 0.0);
        for (const auto& [key, count] : m_counts)
            table[key_value(key)] += static_cast<double>(count) / static_cast<double>(m_shots);
        return table;
    }

    const size_t n = qubit_count_of(m_state);
    if (!fits_state(qubits, n))
        ZORVEX_THROW(std::runtime_error, "qubits_list arg error.");
    std::vector<size_t> listed = qubits;
    if (listed.empty()) {
        listed.resize(n);
        std::iota(listed.begin(), listed.end(), size_t{0});
    }

    std::vector<double> table(size_t{1} << listed.size(), 0.0);
    sum_over_state(m_state, listed,
                   [&table](size_t v, double modulus) { table[v] = std::fma(modulus, modulus, table[v]); });
    return table;
}

std::map<std::string, double> QResult::get_prob_dict(const std::vector<size_t>& qubits) const
{
    std::map<std::string, double> probabilities;
    if (!m_counts.empty()) {
        for (const auto& [key, count] : m_counts)
            probabilities[key] = static_cast<double>(count) / static_cast<double>(m_shots);
        return probabilities;
    }

    // An empty list means the record's own qubits, which must fit the state too.
    const std::vector<size_t>& listed = qubits.empty() ? m_qubits : qubits;
    if (!fits_state(listed, qubit_count_of(m_state)))
        ZORVEX_THROW(std::runtime_error, "qubits_list arg error.");

    const size_t k = listed.size();
    std::vector<double> sums(size_t{1} << k, 0.0);
    std::vector<bool> reached(sums.size(), false);
    sum_over_state(m_state, listed, [&](size_t v, double modulus) {
        sums[v] += modulus * modulus;
        reached[v] = true;
    });
    for (size_t v = 0; v < sums.size(); ++v)
        if (reached[v])
            probabilities.emplace(Utils::convert_uinteger_to_binary(v, k), sums[v]);
    return probabilities;
}

} // namespace Zorvex3
