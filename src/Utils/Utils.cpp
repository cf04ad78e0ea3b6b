/*
 * Small stateless helpers: number-to-text conversion, matrix comparison, the Kronecker product of
 * two 2x2 matrices, and finding a repeated qubit index.
 */
#include "Utils/Utils.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Utils {

std::string number_to_base_string(size_t value, size_t base)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (base < 2 || base > 36)
        return "Invalid base";
    std::string text;
    // A value of 0 yields an empty string. For example, 255 in base 16 gives 'F' twice, so the
    // result is "FF".
    while (value > 0) {
        text.insert(text.begin(), digits[value % base]);
        value /= base;
    }
    return text;
}

// Keeps only the low width bits, most significant first, and drops higher bits. For example, (5,
// 4) gives "0101".
std::string convert_uinteger_to_binary(size_t value, size_t width)
{
    std::string bits(width, '0');
    for (size_t i = width; i-- > 0 && value != 0; value >>= 1)
        bits[i] = static_cast<char>('0' + (value & 1));
    return bits;
}

std::string convert_int_to_str(size_t value, size_t base)
{
    if (base < 2 || base > 10)
        throw std::invalid_argument("Utils::convert_int_to_str base must be between 2 and 10.");
    // A value of 0 gives "0". For example, (6, 2) recurses to "1", then "11", then "110".
    if (value < base)
        return std::to_string(value);
    return convert_int_to_str(value / base, base) + std::to_string(value % base);
}

double matrix_distance_squared(const Eigen::MatrixXcd& A, const Eigen::MatrixXcd& B)
{
    if (A.rows() != B.rows() || A.cols() != B.cols())
        throw std::invalid_argument("Matrices A and B must have the same dimensions.");
    // Equal unitary matrices give an overlap of trace(A A^dagger) = rows, so the distance is 0. A
    // global phase on B changes only the overlap's argument, so it leaves the result unchanged.
    const std::complex<double> overlap = (A.array() * B.array().conjugate()).sum();
    return std::abs(1.0 - std::abs(overlap) / static_cast<double>(A.rows()));
}

bool is_approx(const Eigen::MatrixXcd& A, const Eigen::MatrixXcd& B, double tolerance)
{
    const auto finite = [](const Eigen::MatrixXcd& m) { return m.real().allFinite() && m.imag().allFinite(); };
    // A NaN or infinite entry makes the matrices unequal before any subtraction.
    if (!finite(A) || !finite(B))
        return false;
    if (A.rows() != B.rows() || A.cols() != B.cols())
        return false;
    // Equal-shaped empty matrices count as equal without calling maxCoeff.
    return A.size() == 0 || (A - B).cwiseAbs().maxCoeff() <= tolerance;
}

Eigen::Matrix4cd tensor_product(const Eigen::Matrix2cd& a, const Eigen::Matrix2cd& b)
{
    Eigen::Matrix4cd product;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            product.block<2, 2>(2 * i, 2 * j) = a(i, j) * b;
    return product;
}

std::optional<size_t> repeated_qubit(std::vector<size_t> qubits)
{
    // Sorts a copy, so the caller's order is untouched. It returns the smallest value that appears
    // twice.
    std::sort(qubits.begin(), qubits.end());
    const auto repeated = std::adjacent_find(qubits.begin(), qubits.end());
    if (repeated == qubits.end())
        return std::nullopt;
    return *repeated;
}

} // namespace Utils
