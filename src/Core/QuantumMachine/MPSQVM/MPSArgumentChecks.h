#pragma once
// The checks every operation of the matrix-product-state engine makes once,
// before it changes anything, and the conversion of incoming flat matrices.
#include <cstddef>
#include <vector>

#include "Core/QuantumMachine/MPSQVM/MPSTensor.h"
#include "Core/QuantumMachine/StateEngine.h"

namespace Zorvex3 {
namespace mps_detail {

/// std::invalid_argument unless a chain of n >= 1 sites is built.
void check_built(size_t n);

/// std::invalid_argument unless every qubit is below n and none is listed twice;
/// `role` names them in the message.
void check_qubits(const std::vector<size_t>& qubits, size_t n, const char* role = "qubit");

/// The 2^k x 2^k matrix held row-major in `flat`; std::invalid_argument unless
/// it has exactly 4^k entries.
MPS_Tensor::Matrix square_matrix(const GateMatrix& flat, size_t k);

/// The identity of side 2^(controls + targets) with m (2^targets square) in its
/// bottom-right block: m acts where every control (the high bits) is 1.
MPS_Tensor::Matrix controlled_matrix(const MPS_Tensor::Matrix& m, size_t controls);

} // namespace mps_detail
} // namespace Zorvex3
