#include "Utils/DecimalReading.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace Utils {

namespace {

bool is_decimal_digit(char c)
{
    return c >= '0' && c <= '9';
}

/// Whether a decimal text that the conversion found out of range is too
/// large (rather than too small) for a double: the power of ten of its
/// leading nonzero digit, plus its exponent, is positive.
bool exceeds_double_range(std::string_view text)
{
    const std::size_t exponent_at = std::min(text.find_first_of("eE"), text.size());
    const std::string_view mantissa = text.substr(0, exponent_at);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t leading = mantissa.find_first_of("123456789");
    if (leading == std::string_view::npos) {
        return false;
    }
    const std::int64_t magnitude =
        leading < point ? static_cast<std::int64_t>(point - leading) : -static_cast<std::int64_t>(leading - point - 1);

    std::int64_t exponent = 0;
    std::size_t i = exponent_at + 1;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    // Far beyond any double, and far from overflowing the sum below.
    constexpr std::int64_t saturation = std::int64_t{1} << 40;
    for (; i < text.size() && is_decimal_digit(text[i]) && exponent < saturation; ++i) {
        exponent = exponent * 10 + (text[i] - '0');
    }
    return magnitude + (negative ? -exponent : exponent) > 0;
}

} // namespace

std::from_chars_result read_nearest_double(const char* first, const char* last, double& value)
{
    std::from_chars_result read = std::from_chars(first, last, value);
    if (read.ec != std::errc::result_out_of_range) {
        return read;
    }
    const bool negative = *first == '-';
    if (exceeds_double_range(std::string_view(first, static_cast<std::size_t>(read.ptr - first)))) {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return read;
    }
    value = negative ? -0.0 : 0.0;
    read.ec = std::errc();
    return read;
}

double stod_nearest(const std::string& text)
{
    const char* first = text.data();
    const char* const last = first + text.size();
    while (first != last && std::isspace(static_cast<unsigned char>(*first))) {
        ++first;
    }
    // std::from_chars takes no '+', std::stod does (but not "+-").
    if (first != last && *first == '+' && first + 1 != last && first[1] != '-') {
        ++first;
    }
    double value = 0.0;
    const std::from_chars_result read = read_nearest_double(first, last, value);
    if (read.ec == std::errc::invalid_argument) {
        throw std::invalid_argument("stod");
    }
    if (read.ec == std::errc::result_out_of_range) {
        throw std::out_of_range("stod");
    }
    return value;
}

} // namespace Utils
