#pragma once
// A program node holding a noise channel as Kraus operators on a list of qubits.
#include <complex>
#include <cstddef>
#include <vector>

namespace Zorvex3 {

class Karus {
public:
    /// Each matrix is a flat row-major matrix of 4^k entries for the k qubits;
    /// bit j of its index stands for the j-th smallest qubit. Nothing is
    /// checked here: the builder of the node answers for sizes and completeness.
    Karus(const std::vector<size_t>& qubits, const std::vector<std::vector<std::complex<double>>>& karus_matrices);

    std::vector<size_t> qubits() const { return m_qubits; }
    const std::vector<std::vector<std::complex<double>>>& karus_matrices() const { return m_karus_matrices; }

private:
    friend class QProg;

    std::vector<size_t> m_qubits;
    std::vector<std::vector<std::complex<double>>> m_karus_matrices;
};

} // namespace Zorvex3
