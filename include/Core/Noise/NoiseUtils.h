#pragma once
// Stateless helpers on which quantum errors and noise models are built:
// probability checks, products of Pauli-operator maps, of probability vectors
// and of flat matrices, and the tensor and composition of Kraus lists with
// their simplification.
//
// A flat matrix holds a d x d matrix row by row (entry (r, c) at r * d + c),
// like every gate matrix; d is the square root of its length. A Kraus list is
// an ordered list of flat matrices of one size. A Pauli-operator map takes an
// operator string, one letter of X, Y, Z, I per qubit (letter i for the i-th
// qubit the error is applied to), to its probability.
#include <complex>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/GateType.h"

namespace Zorvex3 {

using KarusMatrix = std::vector<std::complex<double>>;
using KarusMatrices = std::vector<KarusMatrix>;
using PauliOperatorMap = std::unordered_map<std::string, double>;

namespace NoiseUtils {

/// The one tolerance of these helpers, 2^-23: for a sum of probabilities,
/// entry-wise matrix equality and treating an entry as zero.
constexpr double tolerance = 0x1p-23;

/// Throws "The sum of probabilities is not equal to 1" unless `probs` is
/// non-empty and its sum lies within the tolerance of 1.
void assert_probs_equal_to_one(const std::vector<double>& probs);

/// Equal lengths and every real and imaginary part within the tolerance.
bool matrix_equal(const KarusMatrix& a, const KarusMatrix& b);

/// Drops zero matrices and merges positive multiples of one matrix into one
/// (scales added in quadrature), keeping the order of first appearance: the
/// list describes the same channel. Always returns true.
bool optimize_karus_matrices(KarusMatrices& karus_matrices);

/// Every key of `a` followed by every key of `b`, with the product of their
/// probabilities; empty when either map is empty.
PauliOperatorMap tensor_map(const PauliOperatorMap& a, const PauliOperatorMap& b);

/// 2 when every matrix has 16 entries, 1 when all share another length.
/// Throws "karus matrices is empty" or "matrices param error".
size_t get_karus_error_qubit_num(const KarusMatrices& karus_matrices);

/// The Kronecker product of two probability vectors of one length, p outer.
/// Both must sum to 1; throws "probs size error" when the lengths differ.
std::vector<double> get_tensor_probs(const std::vector<double>& p, const std::vector<double>& q);

/// The matrix product a * b of two square flat matrices of one size
/// (std::invalid_argument otherwise).
KarusMatrix operator*(const KarusMatrix& a, const KarusMatrix& b);

/// RX, RY, RZ and CP.
bool is_rotation_gate(GateType kind);

/// The Kronecker product a (x) b of two square flat matrices, a as the
/// high-order factor (std::invalid_argument for a length that is no square).
KarusMatrix tensor(const KarusMatrix& a, const KarusMatrix& b);

/// a[i] * b[j] for every i (outer) and j, simplified; a copy of the other list
/// when one is empty.
KarusMatrices get_compose_karus_matrices(const KarusMatrices& a, const KarusMatrices& b);

/// tensor(a[i], b[j]) of one-qubit matrices for every i (outer) and j,
/// simplified; empty when either list is empty. Throws "karus matrices size
/// error" for a matrix without exactly 4 entries.
KarusMatrices get_tensor_matrices(const KarusMatrices& a, const KarusMatrices& b);

/// Sorts ascending and removes repeats.
void unique_vector(std::vector<size_t>& qubits);

} // namespace NoiseUtils
} // namespace Zorvex3
