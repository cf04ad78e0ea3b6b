// The unitary of a circuit as the exact product of its flattened gates'
// matrices, each embedded into the qubits 0 .. highest. Qubit q is bit q of
// the row and column index.
#include "Core/QuantumCircuit/QCircuit.h"

#include <algorithm>

namespace Zorvex3 {

namespace {

/// Scatters the bits of `local` onto the positions in `qubits` (ascending):
/// bit i of local becomes bit qubits[i].
size_t scatter_bits(size_t local, const std::vector<size_t>& qubits)
{
    size_t index = 0;
    for (size_t i = 0; i < qubits.size(); ++i)
        if ((local >> i) & 1U)
            index |= size_t{1} << qubits[i];
    return index;
}

/// unitary = G * unitary, where G is `gate_matrix` acting on `qubits`
/// (bit i of its index on the i-th smallest qubit) and identity elsewhere.
void apply_on_left(Eigen::MatrixXcd& unitary, const Eigen::MatrixXcd& gate_matrix, std::vector<size_t> qubits)
{
    std::sort(qubits.begin(), qubits.end());
    const size_t local_dim = size_t{1} << qubits.size();
    size_t gate_mask = 0;
    for (const auto qubit : qubits)
        gate_mask |= size_t{1} << qubit;
    std::vector<size_t> offsets(local_dim);
    for (size_t local = 0; local < local_dim; ++local)
        offsets[local] = scatter_bits(local, qubits);

    const auto dim = static_cast<size_t>(unitary.rows());
    Eigen::VectorXcd gathered(static_cast<Eigen::Index>(local_dim));
    for (Eigen::Index column = 0; column < unitary.cols(); ++column) {
        for (size_t base = 0; base < dim; ++base) {
            if ((base & gate_mask) != 0)
                continue;
            for (size_t local = 0; local < local_dim; ++local)
                gathered[static_cast<Eigen::Index>(local)] =
                    unitary(static_cast<Eigen::Index>(base | offsets[local]), column);
            const Eigen::VectorXcd result = gate_matrix * gathered;
            for (size_t local = 0; local < local_dim; ++local)
                unitary(static_cast<Eigen::Index>(base | offsets[local]), column) =
                    result[static_cast<Eigen::Index>(local)];
        }
    }
}

} // namespace

Eigen::MatrixXcd QCircuit::matrix() const
{
    const auto used = qubits();
    const size_t qubit_count = used.empty() ? 0 : *std::max_element(used.begin(), used.end()) + 1;
    // Beyond this the side 2^n does not fit an index, let alone the memory.
    constexpr size_t widest = 31;
    if (qubit_count > widest)
        ZORVEX_THROW(std::runtime_error,
                     "the unitary of a circuit on qubits 0 to " << qubit_count - 1 << " is too large to build");
    const auto dim = static_cast<Eigen::Index>(size_t{1} << qubit_count);
    Eigen::MatrixXcd unitary = Eigen::MatrixXcd::Identity(dim, dim);
    for (const auto& gate : gate_operations(false))
        apply_on_left(unitary, gate.matrix(true), gate.qubits());
    return unitary;
}

} // namespace Zorvex3
