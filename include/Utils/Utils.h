#pragma once
// Number strings, phase-insensitive matrix comparisons and qubit-list checks
// shared across the framework.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <Eigen/Dense>

namespace Utils {

/// Digits of value in base 2..36, most significant first, upper-case letters;
/// 0 gives ""; any other base gives the text "Invalid base".
std::string number_to_base_string(size_t value, size_t base);

/// Exactly `width` characters '0'/'1', most significant bit first.
std::string convert_uinteger_to_binary(size_t value, size_t width);

/// Digits of value in base 2..10; throws std::invalid_argument for other bases.
std::string convert_int_to_str(size_t value, size_t base);

/// |1 - |tr(B^dagger A)| / n|: zero exactly when A equals B up to a global phase.
double matrix_distance_squared(const Eigen::MatrixXcd& A, const Eigen::MatrixXcd& B);

/// Entry-wise closeness; non-finite entries or different shapes give false.
bool is_approx(const Eigen::MatrixXcd& A, const Eigen::MatrixXcd& B, double tolerance);

/// Kronecker product a (x) b; a acts on the higher index bit.
Eigen::Matrix4cd tensor_product(const Eigen::Matrix2cd& a, const Eigen::Matrix2cd& b);

/// The smallest qubit that stands more than once in the list; none when all differ.
std::optional<size_t> repeated_qubit(std::vector<size_t> qubits);

} // namespace Utils

/// `width` characters '0'/'1' of an unsigned integer (native or 128-bit wide),
/// most significant bit first; a width of 0 or less gives "".
template <typename Integer> std::string convert_integer_to_binary(const Integer& value, int width)
{
    std::string bits;
    if (width <= 0)
        return bits;
    bits.reserve(static_cast<size_t>(width));
    for (int i = width - 1; i >= 0; --i) {
        // Shifting a native integer by its width or more is undefined; the bit is 0.
        if constexpr (std::is_integral_v<Integer>) {
            if (i >= std::numeric_limits<Integer>::digits) {
                bits += '0';
                continue;
            }
        }
        const auto bit = static_cast<std::uint64_t>((value >> i) & Integer(1));
        bits += static_cast<char>('0' + bit);
    }
    return bits;
}
