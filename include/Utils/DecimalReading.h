#pragma once
// Decimal numbers from outside text read to the double nearest their value.
// std::from_chars rounds correctly, but reports a value too small for a double
// as out of range, like one too large, and leaves the double unset; a value
// too small has a nearest double all the same (a zero of its sign), as every
// correctly rounded reading (Python's float(), for one) gives it.
#include <charconv>
#include <string>

namespace Utils {

/// Reads the number at `first` as std::from_chars reads a double in its
/// general form (an optional '-', digits with an optional point and exponent,
/// or inf or nan), to the double nearest its value. Unlike std::from_chars, a
/// value too small for a double reads as the nearest double without an
/// error, and a value beyond the largest double sets `value` to the infinity
/// of its sign along with errc::result_out_of_range.
std::from_chars_result read_nearest_double(const char* first, const char* last, double& value);

/// The number at the start of `text` as std::stod finds it (leading white
/// space and a '+' skipped, the rest of the text ignored) and throws
/// (std::invalid_argument when no number starts there, std::out_of_range
/// beyond the largest double), read as read_nearest_double reads it.
double stod_nearest(const std::string& text);

} // namespace Utils
