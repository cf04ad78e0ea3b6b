#pragma once
// The result record of a local run: shots stored, the qubits covered, the final
// amplitudes, the last value of every classical bit a measurement wrote and
// the number of shots per outcome.
//
// The count key of a shot has one character '0' or '1' per classical bit that
// some measurement has written, the highest bit index first: a program that
// measures bits 0 and 2 gives two-character keys (bit 2, then bit 0).
#include <complex>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zorvex3 {

class QResult {
public:
    /// Keys longer than this do not fit a probability table (2^30 entries).
    static constexpr size_t max_table_key_length = 30;

    /// Counts one shot under the key that m_cbits gives now.
    void store_measure_result();

    /// Probabilities over the values of `qubits`, listed qubit t as bit t of
    /// the value (empty: all qubits of the state). When shots are stored the
    /// table comes from the counts instead, read as base-2 numbers, sized from
    /// the longest key, and `qubits` is not used.
    std::vector<double> get_prob_list(const std::vector<size_t>& qubits) const;
    /// The same keyed by bit strings, the last listed qubit first (empty:
    /// m_qubits); from the counts, every count key when shots are stored.
    std::map<std::string, double> get_prob_dict(const std::vector<size_t>& qubits) const;

    size_t m_shots = 0;
    std::vector<size_t> m_qubits;
    /// 2^n amplitudes, bit q of the index is qubit q; double whatever the engine's precision.
    std::vector<std::complex<double>> m_state;
    std::map<size_t, bool> m_cbits;
    std::unordered_map<std::string, size_t> m_counts;
};

} // namespace Zorvex3
