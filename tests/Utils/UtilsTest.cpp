/*
 * Checks the number-to-text helpers, the 128-bit integer's narrowing and its text reading, and the
 * matrix helpers against fixed expected values. The matrix helpers covered are distance up to a
 * global phase, comparison within a tolerance, and the tensor product. Each test stands alone.
 * random_unitary reseeds the C random generator before Eigen's Random fills a matrix, so the same
 * seed gives the same unitary on every run.
 */
#include "Utils/Utils.h"
#include "Utils/WideInteger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

TEST(NumberToBaseString, DigitsAndInvalidBases)
{
    struct Case {
        size_t value, base;
        const char* expected;
    };
    // Zero gives an empty string rather than "0". A base outside 2 to 36 returns the text "Invalid
    // base" instead of throwing. For example, 255 in base 16 is 15·16 + 15, which gives "FF".
    const Case cases[] = {
        {255, 16, "FF"},
        {0, 10, ""},
        {35, 36, "Z"},
        {36, 36, "10"},
        {5, 2, "101"},
        {255, 1, "Invalid base"},
        {255, 37, "Invalid base"},
        {0, 0, "Invalid base"},
        {18446744073709551615ull, 16, "FFFFFFFFFFFFFFFF"},
    };
    // The failure message streams the value and the base, so a bad row of the table can be found.
    for (const auto& c : cases)
        EXPECT_EQ(Utils::number_to_base_string(c.value, c.base), c.expected) << c.value << " base " << c.base;
}

TEST(ConvertUintegerToBinary, FixedWidthMostSignificantFirst)
{
    // Widths wider than the value pad with leading zeros. Narrower widths keep the low bits: 5 is
    // 101, so width 2 gives "01". Positions past the native 64 bits read as 0, which is why width
    // 66 gives 65 zeros and then a one.
    EXPECT_EQ(Utils::convert_uinteger_to_binary(5, 4), "0101");
    EXPECT_EQ(Utils::convert_uinteger_to_binary(5, 2), "01");
    EXPECT_EQ(Utils::convert_uinteger_to_binary(5, 0), "");
    EXPECT_EQ(Utils::convert_uinteger_to_binary(1, 66), std::string(65, '0') + "1");
}

TEST(ConvertIntToStr, DigitsAndBaseRange)
{
    EXPECT_EQ(Utils::convert_int_to_str(0, 2), "0");
    EXPECT_EQ(Utils::convert_int_to_str(10, 2), "1010");
    EXPECT_EQ(Utils::convert_int_to_str(1234, 10), "1234");
    // Bases 0, 1 and 11 must all throw invalid_argument. ADD_FAILURE, unlike FAIL, lets the loop
    // go on to test the remaining bases.
    for (size_t base : {0u, 1u, 11u}) {
        try {
            Utils::convert_int_to_str(10, base);
            ADD_FAILURE() << "base " << base << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Utils::convert_int_to_str base must be between 2 and 10.");
        }
    }
}

TEST(ConvertIntegerToBinary, WideAndNativeIntegers)
{
    // 2^100 needs 101 binary digits: a one followed by 100 zeros. A width of zero or a negative
    // width gives an empty string.
    const auto two_to_100 = Zorvex3::uint128_t(1) << 100;
    EXPECT_EQ(convert_integer_to_binary(two_to_100, 101), "1" + std::string(100, '0'));
    EXPECT_EQ(convert_integer_to_binary(two_to_100, 0), "");
    EXPECT_EQ(convert_integer_to_binary(two_to_100, -3), "");
    // A shift of 128 places or more reads as 0; -1 sign-extends to all ones.
    EXPECT_EQ(convert_integer_to_binary(Zorvex3::uint128_t(-1), 130), "00" + std::string(128, '1'));
    EXPECT_EQ(convert_integer_to_binary(size_t{6}, 3), "110");
    // Same rule for size_t: 6 is 110, and the 63 positions above it, including those beyond 64
    // bits, are zeros.
    EXPECT_EQ(convert_integer_to_binary(size_t{6}, 66), std::string(63, '0') + "110");
}

TEST(WideInteger, KeepsLowBitsOnNarrowing)
{
    // Holds 2^64 + 7. Narrowing to 64 bits keeps only the low word, which is 7. Shifting right by
    // 64 first leaves the high word, which is 1.
    const auto value = (Zorvex3::uint128_t(1) << 64) | Zorvex3::uint128_t(7);
    EXPECT_EQ(static_cast<std::uint64_t>(value), 7u);
    EXPECT_EQ(static_cast<std::uint64_t>(value >> 64), 1u);
}

TEST(WideInteger, ReadsDecimalHexadecimalAndOctalText)
{
    using Zorvex3::uint128_t;
    const uint128_t all_ones = uint128_t(-1);
    const struct {
        const char* text;
        uint128_t value;
        bool read;
    } cases[] = {
        {"", 0, true},
        {"+", 0, true},
        {"0", 0, true},
        {"0x", 0, true},
        {"42", 42, true},
        {"+42", 42, true},
        {"0x2a", 42, true},
        {"0X2A", 42, true},
        {"052", 42, true},
        {"08", 8, true}, // a 0 before a digit outside 0 to 7 is decimal
        {"4'2", 42, true},
        {"0'1", 1, true},
        {"340282366920938463463374607431768211455", all_ones, true},
        {"340282366920938463463374607431768211456", 0, true}, // 2^128 wraps to 0
        {"0x10000000000000000", uint128_t(1) << 64, true},
        {"-1", all_ones, false},
        {" 1", all_ones, false},
        {"12a", all_ones, false},
        {"019", all_ones, false},
        {"0xg", all_ones, false},
    };
    for (const auto& c : cases) {
        // Starts at 5, so both a 0 result and the all-ones failure value are shown to be written
        // by rd_string rather than left over. rd_string returns whether the text was read.
        uint128_t value = 5;
        EXPECT_EQ(value.rd_string(c.text), c.read) << '"' << c.text << '"';
        EXPECT_TRUE(value == c.value) << '"' << c.text << '"';
    }
}

// The Q factor of a Householder QR of a random complex matrix is unitary. Reseeding first makes
// the result depend only on n and seed.
Eigen::MatrixXcd random_unitary(int n, unsigned seed)
{
    std::srand(seed);
    const Eigen::MatrixXcd m = Eigen::MatrixXcd::Random(n, n);
    return Eigen::HouseholderQR<Eigen::MatrixXcd>(m).householderQ();
}

TEST(MatrixDistanceSquared, IgnoresGlobalPhaseOnly)
{
    const auto U = random_unitary(4, 7);
    const auto phase = std::polar(1.0, 0.73);
    // U and e^{0.73i}·U differ only by a global phase, so their distance must be zero to within
    // 1e-12.
    EXPECT_NEAR(Utils::matrix_distance_squared(U, phase * U), 0.0, 1e-12);
    const auto V = random_unitary(4, 11);
    // Seeds 7 and 11 give unrelated unitaries, so the distance must be clearly above zero.
    EXPECT_GT(Utils::matrix_distance_squared(U, V), 1e-3);
    // Orthogonal Paulis share no trace: distance 1.
    Eigen::Matrix2cd x, z;
    x << 0, 1, 1, 0;
    z << 1, 0, 0, -1;
    EXPECT_NEAR(Utils::matrix_distance_squared(x, z), 1.0, 1e-15);
    // Two 0×0 matrices are expected to give NaN rather than a number.
    EXPECT_TRUE(std::isnan(Utils::matrix_distance_squared(Eigen::MatrixXcd(0, 0), Eigen::MatrixXcd(0, 0))));
}

TEST(MatrixDistanceSquared, RefusesDifferentShapes)
{
    try {
        // A 2×2 and a 2×3 matrix must throw invalid_argument with the exact message checked below.
        Utils::matrix_distance_squared(Eigen::MatrixXcd::Zero(2, 2), Eigen::MatrixXcd::Zero(2, 3));
        FAIL() << "different shapes accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Matrices A and B must have the same dimensions.");
    }
}

TEST(IsApprox, ToleranceShapeAndNonFinite)
{
    Eigen::MatrixXcd a = Eigen::MatrixXcd::Identity(2, 2);
    Eigen::MatrixXcd b = a;
    b(0, 1) = 0.5;
    // b differs from the identity by exactly 0.5 in one entry. It passes at tolerance 0.5 and
    // fails at 0.49, so the bound is inclusive. Mismatched shapes are never approximate, whatever
    // the tolerance. A NaN on either side always fails.
    EXPECT_TRUE(Utils::is_approx(a, b, 0.5));
    EXPECT_FALSE(Utils::is_approx(a, b, 0.49));
    EXPECT_FALSE(Utils::is_approx(a, Eigen::MatrixXcd::Identity(4, 4), 10.0));
    Eigen::MatrixXcd nan = a;
    nan(1, 1) = std::complex<double>(0, std::nan(""));
    EXPECT_FALSE(Utils::is_approx(nan, a, 1e9));
    EXPECT_FALSE(Utils::is_approx(a, nan, 1e9));
}

TEST(TensorProduct, HigherBitIsFirstFactor)
{
    Eigen::Matrix2cd x, id = Eigen::Matrix2cd::Identity();
    x << 0, 1, 1, 0;
    Eigen::Matrix4cd expected = Eigen::Matrix4cd::Zero();
    expected(0, 2) = expected(1, 3) = expected(2, 0) = expected(3, 1) = 1;
    EXPECT_TRUE(Utils::tensor_product(x, id).isApprox(expected));
}

} // namespace
