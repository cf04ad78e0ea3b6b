#pragma once
// A measurement of one qubit into one classical bit, with a read-out table:
// row r holds the probabilities of reporting 0 and 1 when the true outcome is r.
#include <cstddef>
#include <string>
#include <vector>

namespace Zorvex3 {

/// A qubit reference: one qubit index.
struct Qubit {
    Qubit(size_t index) : m_index(index) {}
    size_t get_qubit_addr() const { return m_index; }
    size_t m_index;
};

/// A classical-bit reference: one classical-bit index.
struct CBit {
    CBit(size_t index) : m_index(index) {}
    size_t get_cbit_addr() const { return m_index; }
    size_t m_index;
};

class QMeasure {
public:
    /// A perfect read-out: the table starts as the identity.
    QMeasure(Qubit qubit, CBit cbit);

    std::vector<size_t> qubits() const { return {m_qubit}; }
    size_t get_qubit() const { return m_qubit; }
    CBit get_cbit() const { return m_cbit; }
    const std::vector<std::vector<double>>& get_read_out_probs() const { return m_read_out_probs; }
    /// Stores the table as given; the noise model checks its shape beforehand.
    void set_read_out_error(const std::vector<std::vector<double>>& probs) { m_read_out_probs = probs; }

    /// The "MEASURE" line; raises max_qubit and max_cbit to the indices written.
    std::string ir_str(size_t& max_qubit, size_t& max_cbit) const;

private:
    friend class QProg;

    std::string m_name = "unknown";
    int m_node_type = 1;
    size_t m_qubit;
    CBit m_cbit;
    std::vector<std::vector<double>> m_read_out_probs;
};

} // namespace Zorvex3
