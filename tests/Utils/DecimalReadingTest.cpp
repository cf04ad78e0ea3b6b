/*
 * Checks Utils::read_nearest_double and Utils::stod_nearest against expected doubles. Texts inside
 * the double range must be read whole to the nearest value. Texts past the largest double must
 * give a signed infinity with result_out_of_range. stod_nearest must find a leading number the way
 * the test names describe for std::stod, and throw invalid_argument or out_of_range when it
 * cannot. Each read starts from 7.0, so a reader that reports success without storing a value is
 * caught.
 */
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Utils/DecimalReading.h"
#include "support/DecimalTexts.h"

using tavrin_test::same_double;

TEST(DecimalReading, ReadsEveryTextToTheNearestDouble)
{
    for (const auto& c : tavrin_test::decimal_texts_within_range()) {
        double value = 7.0;
        const auto read = Utils::read_nearest_double(c.text.data(), c.text.data() + c.text.size(), value);
        // substr(0, 40) keeps failure messages short for very long texts.
        EXPECT_EQ(read.ec, std::errc()) << c.text.substr(0, 40);
        // ptr must land at the end, so every character of the text, exponent included, is
        // consumed.
        EXPECT_EQ(read.ptr, c.text.data() + c.text.size()) << c.text.substr(0, 40);
        EXPECT_PRED2(same_double, value, c.value) << c.text.substr(0, 40);
    }
}

TEST(DecimalReading, BeyondTheLargestDoubleIsAnInfinityOutOfRange)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"1e400", inf},
        {"-1e400", -inf},
        {"1.7976931348623159e308", inf}, // beyond half an ulp above the largest double
        {"0.1e99999999999999999999", inf},
        {"1" + std::string(400, '0'), inf},
    };
    // Even on overflow the whole text is consumed and the value is written as a signed infinity
    // rather than left alone.
    for (const auto& c : cases) {
        double value = 7.0;
        const auto read = Utils::read_nearest_double(c.text.data(), c.text.data() + c.text.size(), value);
        EXPECT_EQ(read.ec, std::errc::result_out_of_range) << c.text;
        EXPECT_EQ(read.ptr, c.text.data() + c.text.size()) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // With no digits to read the error is invalid_argument, and the output keeps its 7.0, unlike
    // the out-of-range cases above.
    double untouched = 7.0;
    const std::string none = "x1";
    EXPECT_EQ(Utils::read_nearest_double(none.data(), none.data() + none.size(), untouched).ec,
              std::errc::invalid_argument);
    EXPECT_EQ(untouched, 7.0);
}

TEST(DecimalReading, LeadingNumbersAsStodFindsThem)
{
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {" \t0.5abc", 0.5},    {"+0.25", 0.25}, {"-2e-400", -0.0}, {"\n0." + std::string(400, '0') + "1 and more", 0.0},
        {"5e-324", 0x1p-1074},
    };
    // Leading whitespace and a '+' are skipped and trailing text is ignored. An underflow such as
    // -2e-400 gives a signed zero rather than an error, and 5e-324 rounds to the smallest
    // subnormal, 2^-1074.
    for (const auto& c : cases) {
        EXPECT_PRED2(same_double, Utils::stod_nearest(c.text), c.value) << c.text.substr(0, 40);
    }
    // Texts with no digit where a number must start throw invalid_argument; ".e1" has an exponent
    // but no mantissa digit.
    for (const char* none : {"", " ", "+", "+-1", "abc", ".e1"}) {
        EXPECT_THROW(Utils::stod_nearest(none), std::invalid_argument) << none;
    }
    // Overflow throws out_of_range, even with whitespace after the number.
    for (const char* huge : {"1e999", "-1e400 "}) {
        EXPECT_THROW(Utils::stod_nearest(huge), std::out_of_range) << huge;
    }
}
