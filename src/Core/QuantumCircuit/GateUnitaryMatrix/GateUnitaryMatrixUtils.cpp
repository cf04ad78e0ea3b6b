/*
 * Builds the matrices of gates acting on several qubits from smaller unitaries, and converts
 * between flat complex vectors and square matrices. get_multi_controlled_unitary ranks the
 * distinct control and target qubits in ascending order, with each rank giving one bit of the
 * basis index. It then writes U into the rows and columns where every control bit is set and
 * leaves identity elsewhere. The string helpers expand a pattern into every string obtained by
 * setting each of its '0' characters either way.
 */
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"

#include <algorithm>
#include <cmath>

#include "Utils/ErrorReport.h"

namespace Zorvex3 {
namespace GateUnitaryMatrixUtils {
namespace {

/// Whole part of the square root of n, exact for every size_t.
size_t integer_sqrt(size_t n)
{
    // The double estimate can be off by one once n exceeds 2^53, so the two loops step it down and
    // then up to the exact floor; for n = 15 the estimate 3 already holds, since 9 <= 15 < 16.
    auto root = static_cast<size_t>(std::sqrt(static_cast<double>(n)));
    while (root > 0 && root * root > n)
        --root;
    while ((root + 1) * (root + 1) <= n)
        ++root;
    return root;
}

/// Index of each qubit's bit in the full basis index: its rank among all qubits.
size_t bit_of(const std::vector<size_t>& sorted_qubits, size_t qubit)
{
    // Requires sorted_qubits to be ascending and to hold qubit; for {2, 5, 9} qubit 9 gets bit 2.
    return static_cast<size_t>(std::lower_bound(sorted_qubits.begin(), sorted_qubits.end(), qubit) -
                               sorted_qubits.begin());
}

/// Basis indices of the full matrix on which U acts, ascending: every control
/// bit set, the target bits running through all values with the larger target
/// more significant.
std::vector<size_t> controlled_block_indices(const std::vector<size_t>& sorted_qubits,
                                             const std::vector<size_t>& controls, std::vector<size_t> targets)
{
    size_t control_mask = 0;
    for (const size_t c : controls)
        control_mask |= size_t{1} << bit_of(sorted_qubits, c);
    // Targets arrive by value, so sorting leaves the caller's list alone; bit b of the block
    // position j then selects the b-th smallest target, whatever order the caller gave.
    std::sort(targets.begin(), targets.end());
    const size_t block = size_t{1} << targets.size();
    std::vector<size_t> indices(block);
    // Example: qubits {0, 3, 7}, control 3 (bit 1, mask 2) and targets {7, 0} (bits 2 and 0) give
    // indices 2, 3, 6, 7.
    for (size_t j = 0; j < block; ++j) {
        size_t index = control_mask;
        for (size_t b = 0; b < targets.size(); ++b)
            if ((j >> b) & 1)
                index |= size_t{1} << bit_of(sorted_qubits, targets[b]);
        indices[j] = index;
    }
    return indices;
}

} // namespace

Eigen::Matrix4cd get_controlled_unitary(const Eigen::Matrix2cd& U)
{
    Eigen::Matrix4cd m = Eigen::Matrix4cd::Identity();
    // The control is the high bit here: U acts between indices 2 and 3.
    m.bottomRightCorner<2, 2>() = U;
    return m;
}

Eigen::Matrix4cd get_inverse_controlled_unitary(const Eigen::Matrix2cd& U)
{
    Eigen::Matrix4cd m = Eigen::Matrix4cd::Identity();
    // The control is the low bit: U acts between indices 1 (h=0) and 3 (h=1).
    m(1, 1) = U(0, 0);
    m(1, 3) = U(0, 1);
    m(3, 1) = U(1, 0);
    m(3, 3) = U(1, 1);
    return m;
}

Eigen::MatrixXcd get_multi_controlled_unitary(const Eigen::MatrixXcd& U, const std::vector<size_t>& controls,
                                              const std::vector<size_t>& targets)
{
    if (U.rows() != U.cols())
        ZORVEX_THROW(std::runtime_error, "matrix U not square");

    std::vector<size_t> sorted_qubits(controls);
    sorted_qubits.insert(sorted_qubits.end(), targets.begin(), targets.end());
    std::sort(sorted_qubits.begin(), sorted_qubits.end());
    const auto repeated = std::adjacent_find(sorted_qubits.begin(), sorted_qubits.end());
    if (repeated != sorted_qubits.end())
        ZORVEX_THROW(std::runtime_error, "qubit " << *repeated << " is repeated among the controls and targets");
    // The bound keeps the shift below the width of Eigen::Index; U must have side 2^targets.
    if (targets.size() >= 63 || U.rows() != Eigen::Index{1} << targets.size())
        ZORVEX_THROW(std::runtime_error,
                     "matrix U of side " << U.rows() << " does not act on " << targets.size() << " target qubits");

    // Entries outside the controlled block stay identity. With one control c and target t, c < t
    // gives block {1, 3} as in get_inverse_controlled_unitary, and c > t gives {2, 3} as in
    // get_controlled_unitary.
    const auto side = Eigen::Index{1} << sorted_qubits.size();
    Eigen::MatrixXcd result = Eigen::MatrixXcd::Identity(side, side);
    const auto indices = controlled_block_indices(sorted_qubits, controls, targets);
    for (size_t k = 0; k < indices.size(); ++k)
        for (size_t j = 0; j < indices.size(); ++j)
            result(indices[j], indices[k]) = U(j, k);
    return result;
}

Eigen::MatrixXcd vector_to_matrix(const std::vector<std::complex<double>>& v)
{
    // Reads v row by row; when its size is not a perfect square, entries after the first n*n are
    // ignored, e.g. 10 values give a 3 by 3 matrix.
    const auto n = static_cast<Eigen::Index>(integer_sqrt(v.size()));
    Eigen::MatrixXcd m(n, n);
    for (Eigen::Index r = 0; r < n; ++r)
        for (Eigen::Index c = 0; c < n; ++c)
            m(r, c) = v[r * n + c];
    return m;
}

std::vector<std::complex<double>> vectorize_matrix(const std::vector<std::complex<double>>& v)
{
    const size_t d = integer_sqrt(v.size());
    std::vector<std::complex<double>> out(v.size());
    // Transposes the square layout: {a, b, c, d} becomes {a, c, b, d}; entries past d*d stay zero.
    for (size_t i = 0; i < d; ++i)
        for (size_t j = 0; j < d; ++j)
            out[i * d + j] = v[j * d + i];
    return out;
}

} // namespace GateUnitaryMatrixUtils
} // namespace Zorvex3

std::vector<std::string> generateBinarySeries(const std::string& pattern)
{
    // For "1010" the positions are 1 and 3, giving "1010", "1011", "1110", "1111"; a pattern
    // without '0' yields just itself.
    std::vector<int> positions;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] == '0')
            positions.push_back(static_cast<int>(i));
    std::vector<std::string> out;
    generateCombinations(pattern, positions, 0, out);
    return out;
}

void generateCombinations(const std::string& s, const std::vector<int>& positions, int depth,
                          std::vector<std::string>& out)
{
    // Depth counts the positions already fixed; the '0' branch runs first, so the earliest
    // position varies slowest in the output.
    if (depth == static_cast<int>(positions.size())) {
        out.push_back(s);
        return;
    }
    std::string filled = s;
    filled[positions[depth]] = '0';
    generateCombinations(filled, positions, depth + 1, out);
    filled[positions[depth]] = '1';
    generateCombinations(filled, positions, depth + 1, out);
}
