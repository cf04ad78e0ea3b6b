/*
 * Helpers for noise channels stored as lists of flat, row-major square matrices: matrix and
 * Kronecker products, equality within tolerance, and Pauli maps and probability lists combined by
 * product. Composing or tensoring two lists forms pairwise products and then runs
 * optimize_karus_matrices, which drops zero matrices, divides each by its largest modulus, folds
 * equal results into one with the combined weight and scales back. unique_vector sorts and
 * deduplicates qubit lists.
 */
#include "Core/Noise/NoiseUtils.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace Zorvex3 {
namespace NoiseUtils {
namespace {

/// The side of a square flat matrix; std::invalid_argument for a length that
/// is no square.
size_t side_of(const KarusMatrix& matrix)
{
    // Example: 16 entries give side 4; 8 entries round to side 3, and 9 != 8 throws.
    const auto side = static_cast<size_t>(std::llround(std::sqrt(static_cast<double>(matrix.size()))));
    if (side * side != matrix.size())
        throw std::invalid_argument("flat matrix of " + std::to_string(matrix.size()) + " entries is not square.");
    return side;
}

bool is_zero(const std::complex<double>& entry)
{
    return std::abs(entry.real()) <= tolerance && std::abs(entry.imag()) <= tolerance;
}

bool is_zero_matrix(const KarusMatrix& matrix)
{
    return std::all_of(matrix.begin(), matrix.end(), is_zero);
}

void remove_zero_matrices(KarusMatrices& matrices)
{
    matrices.erase(std::remove_if(matrices.begin(), matrices.end(), is_zero_matrix), matrices.end());
}

/// Divides each matrix by its largest entry modulus and returns those scales.
std::vector<double> normalise(KarusMatrices& matrices)
{
    std::vector<double> scales;
    scales.reserve(matrices.size());
    for (auto& matrix : matrices) {
        double scale = 0.0;
        for (const auto& entry : matrix)
            scale = std::max(scale, std::abs(entry));
        // A zero matrix would divide by zero here, so remove_zero_matrices must run first, as
        // optimize_karus_matrices does.
        for (auto& entry : matrix)
            entry /= scale;
        scales.push_back(scale);
    }
    return scales;
}

/// Folds every later copy of a normalised matrix into its first appearance:
/// s_i K and s_j K together act as sqrt(s_i^2 + s_j^2) K.
void merge_equal_matrices(KarusMatrices& matrices, std::vector<double>& scales)
{
    for (size_t i = 0; i + 1 < matrices.size(); ++i) {
        for (size_t j = i + 1; j < matrices.size();) {
            if (!matrix_equal(matrices[i], matrices[j])) {
                ++j;
                continue;
            }
            scales[i] = std::sqrt(scales[i] * scales[i] + scales[j] * scales[j]);
            // j stays put after an erase, since the next matrix shifts into slot j. Example:
            // scales 0.6 and 0.8 on one matrix merge to 1.0. Matrices differing by a phase, such
            // as K and -K, stay separate.
            matrices.erase(matrices.begin() + static_cast<std::ptrdiff_t>(j));
            scales.erase(scales.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
}

void rescale(KarusMatrices& matrices, const std::vector<double>& scales)
{
    for (size_t i = 0; i < matrices.size(); ++i)
        for (auto& entry : matrices[i])
            entry *= scales[i];
}

} // namespace

void assert_probs_equal_to_one(const std::vector<double>& probs)
{
    double sum = 0.0;
    for (const double p : probs)
        sum += p;
    // Written so that a sum that is not a number fails too.
    if (probs.empty() || !(std::abs(1.0 - sum) <= tolerance))
        throw std::runtime_error("The sum of probabilities is not equal to 1");
}

bool matrix_equal(const KarusMatrix& a, const KarusMatrix& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i].real() - b[i].real()) > tolerance || std::abs(a[i].imag() - b[i].imag()) > tolerance)
            return false;
    return true;
}

bool optimize_karus_matrices(KarusMatrices& karus_matrices)
{
    remove_zero_matrices(karus_matrices);
    auto scales = normalise(karus_matrices);
    merge_equal_matrices(karus_matrices, scales);
    rescale(karus_matrices, scales);
    // Always true; callers get the result through the argument.
    return true;
}

PauliOperatorMap tensor_map(const PauliOperatorMap& a, const PauliOperatorMap& b)
{
    PauliOperatorMap product;
    for (const auto& [key_a, p_a] : a)
        for (const auto& [key_b, p_b] : b)
            product[key_a + key_b] = p_a * p_b;
    return product;
}

size_t get_karus_error_qubit_num(const KarusMatrices& karus_matrices)
{
    if (karus_matrices.empty())
        throw std::runtime_error("karus matrices is empty");
    const size_t length = karus_matrices.front().size();
    for (const auto& matrix : karus_matrices)
        if (matrix.size() != length)
            throw std::runtime_error("matrices param error");
    // 16 entries mean 4x4 and two qubits; any other shared length counts as one qubit.
    return length == 16 ? 2 : 1;
}

std::vector<double> get_tensor_probs(const std::vector<double>& p, const std::vector<double>& q)
{
    assert_probs_equal_to_one(p);
    assert_probs_equal_to_one(q);
    if (p.size() != q.size())
        throw std::runtime_error("probs size error");
    std::vector<double> product;
    product.reserve(p.size() * q.size());
    // Ordered with p outer. Example: {0.9, 0.1} and {0.8, 0.2} give {0.72, 0.18, 0.08, 0.02}.
    for (const double p_i : p)
        for (const double q_j : q)
            product.push_back(p_i * q_j);
    return product;
}

KarusMatrix operator*(const KarusMatrix& a, const KarusMatrix& b)
{
    // The side comes from a, and b must have the same entry count.
    const size_t d = side_of(a);
    if (b.size() != a.size())
        throw std::invalid_argument("matrix product of " + std::to_string(a.size()) + " and " +
                                    std::to_string(b.size()) + " entries.");
    KarusMatrix product(a.size());
    for (size_t i = 0; i < d; ++i)
        for (size_t j = 0; j < d; ++j) {
            std::complex<double> sum = 0.0;
            for (size_t k = 0; k < d; ++k)
                sum += a[i * d + k] * b[k * d + j];
            product[i * d + j] = sum;
        }
    return product;
}

bool is_rotation_gate(GateType kind)
{
    return kind == RX || kind == RY || kind == RZ || kind == CP;
}

KarusMatrix tensor(const KarusMatrix& a, const KarusMatrix& b)
{
    const size_t da = side_of(a);
    const size_t db = side_of(b);
    const size_t d = da * db;
    KarusMatrix product(d * d);
    // a is the high-order factor, at row ra*db + rb. Example with two 2x2 factors: a(1,0) times
    // b(0,1) lands at row 2, column 1, index 9.
    for (size_t ra = 0; ra < da; ++ra)
        for (size_t ca = 0; ca < da; ++ca)
            for (size_t rb = 0; rb < db; ++rb)
                for (size_t cb = 0; cb < db; ++cb)
                    product[(ra * db + rb) * d + ca * db + cb] = a[ra * da + ca] * b[rb * db + cb];
    return product;
}

KarusMatrices get_compose_karus_matrices(const KarusMatrices& a, const KarusMatrices& b)
{
    // An empty side returns the other list as given, without optimising.
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    KarusMatrices products;
    products.reserve(a.size() * b.size());
    for (const auto& a_i : a)
        for (const auto& b_j : b)
            products.push_back(a_i * b_j);
    optimize_karus_matrices(products);
    return products;
}

KarusMatrices get_tensor_matrices(const KarusMatrices& a, const KarusMatrices& b)
{
    const auto one_qubit = [](const KarusMatrix& matrix) { return matrix.size() == 4; };
    // Only 2x2 matrices are accepted, so every product is 4x4.
    if (!std::all_of(a.begin(), a.end(), one_qubit) || !std::all_of(b.begin(), b.end(), one_qubit))
        throw std::runtime_error("karus matrices size error");
    KarusMatrices products;
    products.reserve(a.size() * b.size());
    for (const auto& a_i : a)
        for (const auto& b_j : b)
            products.push_back(tensor(a_i, b_j));
    optimize_karus_matrices(products);
    return products;
}

void unique_vector(std::vector<size_t>& qubits)
{
    const std::set<size_t> distinct(qubits.begin(), qubits.end());
    qubits.assign(distinct.begin(), distinct.end());
}

} // namespace NoiseUtils
} // namespace Zorvex3
