/*
 * Validates qubit lists and gate matrices for the matrix-product-state engine and turns flat
 * matrices into Eigen matrices, throwing std::invalid_argument with a message naming the offending
 * value.
 */
#include "MPSArgumentChecks.h"

#include <stdexcept>

#include <fmt/format.h>

namespace Zorvex3 {
namespace mps_detail {

void check_built(size_t n)
{
    if (n == 0)
        throw std::invalid_argument("QStateMPS: no chain is built; call init_state first");
}

void check_qubits(const std::vector<size_t>& qubits, size_t n, const char* role)
{
    for (size_t i = 0; i < qubits.size(); ++i) {
        // The range is checked before duplicates, so a qubit that is both out of range and
        // repeated is reported as out of range.
        if (qubits[i] >= n)
            throw std::invalid_argument(
                fmt::format("QStateMPS: {} {} is not below the qubit count {}", role, qubits[i], n));
        // Each qubit is compared with those before it, so {2, 0, 2} fails at the third entry,
        // naming qubit 2.
        for (size_t j = 0; j < i; ++j)
            if (qubits[j] == qubits[i])
                throw std::invalid_argument(fmt::format("QStateMPS: qubit {} is listed twice", qubits[i]));
    }
}

MPS_Tensor::Matrix square_matrix(const GateMatrix& flat, size_t k)
{
    // k is capped before the shift; for k = 2 exactly 16 entries are required.
    if (k >= 16 || flat.size() != (size_t{1} << (2 * k)))
        throw std::invalid_argument(fmt::format("QStateMPS: a matrix of {} entries for {} qubits", flat.size(), k));
    const auto side = Eigen::Index{1} << k;
    return Eigen::Map<const MPS_Tensor::Matrix>(flat.data(), side, side);
}

MPS_Tensor::Matrix controlled_matrix(const MPS_Tensor::Matrix& m, size_t controls)
{
    if (controls >= 16)
        throw std::invalid_argument(fmt::format("QStateMPS: {} controls are too many", controls));
    // A 2x2 m with one control gives a 4x4 identity whose rows and columns 2 and 3 hold m.
    const Eigen::Index side = m.rows() << controls;
    MPS_Tensor::Matrix full = MPS_Tensor::Matrix::Identity(side, side);
    full.bottomRightCorner(m.rows(), m.cols()) = m;
    return full;
}

} // namespace mps_detail
} // namespace Zorvex3
