#pragma once
// Decimal number texts that every reader of numbers from outside text must
// read to the double nearest each value, as a correctly rounded reading
// (Python's float(), for one) gives it: long digit runs, exponents far beyond
// a double's range, signed zeros and denormals. The values come from the
// binary layout of doubles (hexadecimal literals) or from the compiler's own
// reading of a short literal, never from the code under test.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tavrin_test {

struct DecimalText {
    std::string text;
    double value;
};

/// Texts with a fraction or an exponent whose value a double holds, the
/// values too small for one reading as a zero of their sign.
inline std::vector<DecimalText> decimal_texts_within_range()
{
    const auto zeros = [](std::size_t count) { return std::string(count, '0'); };
    return {
        {"0." + zeros(400) + "1", 0.0},
        {"-0." + zeros(347) + "1", -0.0},
        {"0." + zeros(340) + "1", 0.0},
        {"0." + zeros(324) + "1", 0.0},       // 1e-325: below half the smallest denormal
        {"0." + zeros(322) + "1", 0x1p-1073}, // 1e-323: twice the smallest denormal, rounded
        {"0." + zeros(5000) + "1e5001", 1.0},
        {"1." + zeros(5000) + "1", 1.0},
        {"1" + zeros(300) + ".5", 1e300},
        {"0.000001e-320", 0.0},
        {"-1e-400", -0.0},
        {"1.5e-99999999999999999999", 0.0},
        {"5e-324", 0x1p-1074},
        {"2.4703282292062328e-324", 0x1p-1074},               // just above half the smallest denormal
        {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022}, // the largest denormal
        {"-0.0", -0.0},
        {"1.7976931348623158e308", std::numeric_limits<double>::max()},
        {"0.30000000000000004", 0x1.3333333333334p-2},
    };
}

/// Whether two doubles are the same value, the sign of a zero included.
inline bool same_double(double a, double b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}

} // namespace tavrin_test
