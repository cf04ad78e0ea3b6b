/*
 * Keeps a list of qubits together with the flat karus matrices that act on them.
 */
#include "Core/Noise/Karus.h"

namespace Zorvex3 {

Karus::Karus(const std::vector<size_t>& qubits, const std::vector<std::vector<std::complex<double>>>& karus_matrices)
    : m_qubits(qubits), m_karus_matrices(karus_matrices)
{
}

} // namespace Zorvex3
