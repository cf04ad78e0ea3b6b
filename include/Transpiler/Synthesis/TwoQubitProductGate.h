#pragma once
// Splitting a two-qubit unitary that is a product of two one-qubit gates.
//
// A 4x4 matrix is indexed 2 p + q (p the high-order, q the low-order index),
// and L (x) R puts L on the high-order index.
#include <tuple>

#include <Eigen/Dense>

namespace Zorvex3 {

/// (L, R, phase) with u = e^(i phase) (L (x) R) and det L = det R = 1. Throws
/// std::runtime_error ("decompose_two_qubit_product_gate: ...") when u is not
/// such a product.
std::tuple<Eigen::Matrix2cd, Eigen::Matrix2cd, double> decompose_two_qubit_product_gate(const Eigen::Matrix4cd& u);

} // namespace Zorvex3
