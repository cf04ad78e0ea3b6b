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

/// Where a gate acts: the row offsets of its local basis states (bit i of a
/// local index on the i-th smallest qubit) and the mask of its qubits.
struct GatePlacement {
    std::vector<size_t> offsets;
    size_t mask = 0;
};

GatePlacement placement_of(std::vector<size_t> qubits)
{
    std::sort(qubits.begin(), qubits.end());
    GatePlacement placement;
    for (const auto qubit : qubits)
        placement.mask |= size_t{1} << qubit;
    placement.offsets.resize(size_t{1} << qubits.size());
    for (size_t local = 0; local < placement.offsets.size(); ++local)
        placement.offsets[local] = scatter_bits(local, qubits);
    return placement;
}

/// unitary = G * unitary, column by column, for a gate matrix of side Side
/// (Eigen::Dynamic for any side). Columns are contiguous, and a fixed side
/// keeps the small product free of allocations and loops of unknown length.
template <int Side>
void apply_on_left(Eigen::MatrixXcd& unitary, const Eigen::MatrixXcd& gate_matrix, const GatePlacement& placement)
{
    using Local = Eigen::Matrix<std::complex<double>, Side, 1>;
    const Eigen::Matrix<std::complex<double>, Side, Side> gate = gate_matrix;
    const auto local_dim = static_cast<Eigen::Index>(placement.offsets.size());
    Local gathered(local_dim), result(local_dim);
    const auto dim = static_cast<size_t>(unitary.rows());
    for (Eigen::Index column = 0; column < unitary.cols(); ++column) {
        std::complex<double>* entries = unitary.col(column).data();
        for (size_t base = 0; base < dim; ++base) {
            if ((base & placement.mask) != 0)
                continue;
            for (Eigen::Index local = 0; local < local_dim; ++local)
                gathered[local] = entries[base | placement.offsets[static_cast<size_t>(local)]];
            result.noalias() = gate * gathered;
            for (Eigen::Index local = 0; local < local_dim; ++local)
                entries[base | placement.offsets[static_cast<size_t>(local)]] = result[local];
        }
    }
}

/// unitary = G * unitary, where G is `gate_matrix` acting on `qubits`
/// (bit i of its index on the i-th smallest qubit) and identity elsewhere.
void apply_gate_on_left(Eigen::MatrixXcd& unitary, const Eigen::MatrixXcd& gate_matrix,
                        const std::vector<size_t>& qubits)
{
    const GatePlacement placement = placement_of(qubits);
    switch (placement.offsets.size()) {
    case 2:
        return apply_on_left<2>(unitary, gate_matrix, placement);
    case 4:
        return apply_on_left<4>(unitary, gate_matrix, placement);
    default:
        return apply_on_left<Eigen::Dynamic>(unitary, gate_matrix, placement);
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
        apply_gate_on_left(unitary, gate.matrix(true), gate.qubits());
    return unitary;
}

} // namespace Zorvex3
