#pragma once
// Measurement, reset, probabilities and expectation values of QStateCPU<T>.
// Included only by QStateCPU.cpp, which instantiates them for float and double.
//
// Probabilities, expectation values and scale factors are doubles in both
// precisions (see AmplitudeSums.h). Every random draw comes from
// random_generator19937, on the calling thread.
#include <cmath>
#include <complex>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "AmplitudeLoops.h"
#include "AmplitudeSums.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "GateArgumentChecks.h"
#include "Utils/ErrorReport.h"
#include "Utils/RandomEngine.h"

namespace Zorvex3 {
namespace cpu_engine {

/// The probability that qubit q reads 0.
template <typename T> double probability_of_zero(const std::vector<std::complex<T>>& state, size_t n, size_t q)
{
    const std::complex<T>* const a = state.data();
    return sum_over_items(ItemSet(n, bit(q), 0), [a](std::uint64_t b) { return squared_modulus(a[b]); });
}

/// Keeps the amplitudes of one outcome of qubit q, scaled by `scale`, and
/// zeroes those of the other.
template <typename T> void collapse(std::vector<std::complex<T>>& state, size_t n, size_t q, bool outcome, double scale)
{
    std::complex<T>* const a = state.data();
    const std::uint64_t m = bit(q);
    const auto s = static_cast<T>(scale);
    const std::uint64_t kept = outcome ? m : 0, dropped = outcome ? 0 : m;
    for_each_item(ItemSet(n, m, 0), [a, s, kept, dropped](std::uint64_t b) {
        a[b + kept] *= s;
        a[b + dropped] = std::complex<T>(0);
    });
}

/// The value of the listed qubits in amplitude index j: listed qubit t is bit t.
/// A qubit at or beyond 64 reads 0.
inline std::uint64_t listed_value(std::uint64_t j, const std::vector<size_t>& qubits)
{
    std::uint64_t value = 0;
    for (size_t t = 0; t < qubits.size(); ++t)
        if (qubits[t] < 64)
            value |= ((j >> qubits[t]) & 1) << t;
    return value;
}

} // namespace cpu_engine

template <typename T> bool QStateCPU<T>::_measure_with_draw(size_t q, double draw)
{
    cpu_engine::check_loaded(m_qubit_num, m_state.size());
    cpu_engine::check_below({q}, m_qubit_num, "measured");
    const double p0 = cpu_engine::probability_of_zero(m_state, m_qubit_num, q);
    // Outcome 0 needs a positive P0: a draw of exactly 0 on a qubit that is
    // certainly 1 must not scale by 1/sqrt(0).
    const bool outcome = !(draw <= p0 && p0 > 0);
    const double kept = outcome ? 1.0 - p0 : p0;
    cpu_engine::collapse(m_state, m_qubit_num, q, outcome, 1.0 / std::sqrt(kept));
    return outcome;
}

template <typename T> bool QStateCPU<T>::apply_measure(size_t q)
{
    cpu_engine::check_loaded(m_qubit_num, m_state.size());
    cpu_engine::check_below({q}, m_qubit_num, "measured");
    return _measure_with_draw(q, random_generator19937(0, 1));
}

template <typename T> std::vector<std::uint64_t> QStateCPU<T>::apply_measure(std::vector<size_t> qubits)
{
    if (!qubits.empty()) {
        cpu_engine::check_loaded(m_qubit_num, m_state.size());
        cpu_engine::check_below(qubits, m_qubit_num, "measured");
    }
    std::vector<std::uint64_t> outcomes(qubits.size(), 0);
    for (size_t k = 0; k < qubits.size(); ++k)
        outcomes[k] = apply_measure(qubits[k]) ? 1 : 0;
    return outcomes;
}

template <typename T> void QStateCPU<T>::reset(size_t q)
{
    if (apply_measure(q))
        _X(q);
}

template <typename T> void QStateCPU<T>::pmeasure(std::vector<size_t>& qubits, std::vector<double>& probs)
{
    if (qubits.size() >= 64)
        throw std::invalid_argument("QStateCPU: pmeasure takes fewer than 64 qubits");
    const std::uint64_t outputs = std::uint64_t{1} << qubits.size();
    probs.resize(outputs, 0.0);
    const std::uint64_t count = m_state.size();
    const Amplitude* const a = m_state.data();
    const int threads = cpu_engine::team_size(count);

    // One table per thread, added in thread order, while the tables together
    // stay no larger than the state; larger tables are filled on one thread.
    if (threads <= 1 || outputs * static_cast<std::uint64_t>(threads) > count) {
        for (std::uint64_t j = 0; j < count; ++j)
            probs[cpu_engine::listed_value(j, qubits)] += cpu_engine::squared_modulus(a[j]);
        return;
    }
    std::vector<std::vector<double>> tables(static_cast<size_t>(threads), std::vector<double>(outputs, 0.0));
    cpu_engine::parallel_ranges(count, [&](std::uint64_t begin, std::uint64_t end, int thread) {
        std::vector<double>& table = tables[static_cast<size_t>(thread)];
        for (std::uint64_t j = begin; j < end; ++j)
            table[cpu_engine::listed_value(j, qubits)] += cpu_engine::squared_modulus(a[j]);
    });
    for (const auto& table : tables)
        for (std::uint64_t v = 0; v < outputs; ++v)
            probs[v] += table[v];
}

template <typename T> double QStateCPU<T>::get_expectation_value(std::vector<size_t> qubits, GateMatrix& matrix)
{
    if (qubits.size() != 1 && qubits.size() != 2)
        ZORVEX_THROW(std::runtime_error, "get_expectation_value error");
    cpu_engine::check_loaded(m_qubit_num, m_state.size());
    cpu_engine::check_targets(qubits, m_qubit_num);
    cpu_engine::check_entries(matrix.size(), qubits.size() == 1 ? 4 : 16);

    // ||M psi||^2 in one read-only pass: each pair or quad is multiplied by M
    // and the squared moduli of the results are summed, with no copy of the state.
    const Amplitudes w = convert(matrix);
    const Amplitude* const a = m_state.data();
    using cpu_engine::squared_modulus;
    if (qubits.size() == 1) {
        const std::uint64_t m = cpu_engine::bit(qubits[0]);
        return cpu_engine::sum_over_items(cpu_engine::ItemSet(m_qubit_num, m, 0), [&](std::uint64_t b) {
            using cpu_engine::mul;
            const Amplitude x0 = a[b], x1 = a[b + m];
            return squared_modulus(Amplitude(mul(w[0], x0) + mul(w[1], x1))) +
                   squared_modulus(Amplitude(mul(w[2], x0) + mul(w[3], x1)));
        });
    }
    const std::uint64_t m0 = cpu_engine::bit(qubits[0]), m1 = cpu_engine::bit(qubits[1]);
    return cpu_engine::sum_over_items(cpu_engine::ItemSet(m_qubit_num, m0 | m1, 0), [&](std::uint64_t b) {
        const Amplitude y0 = a[b], y1 = a[b + m0], y2 = a[b + m1], y3 = a[b + m0 + m1];
        double sum = 0.0;
        for (int r = 0; r < 4; ++r)
            sum += squared_modulus(cpu_engine::row_product(w.data() + 4 * r, y0, y1, y2, y3));
        return sum;
    });
}

} // namespace Zorvex3
