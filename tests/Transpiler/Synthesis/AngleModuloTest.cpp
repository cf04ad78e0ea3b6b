/*
 * Checks that mod and modArray return the floored remainder, whose sign follows the divisor, for
 * scalars and Eigen arrays, and that a zero divisor yields NaN.
 */
#include "Transpiler/Synthesis/AngleModulo.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr double kTwoPi = 6.283185307179586;

TEST(AngleModulo, MovesRemaindersIntoTheDivisorsRange)
{
    const struct {
        double x, y, expected;
    } cases[] = {
        {-1, kTwoPi, kTwoPi - 1}, {7, kTwoPi, 7 - kTwoPi}, {3, kTwoPi, 3}, {-kTwoPi, kTwoPi, 0}, {-7.5, 2, 0.5},
    };
    for (const auto& test : cases)
        EXPECT_DOUBLE_EQ(mod(test.x, test.y), test.expected) << test.x << " mod " << test.y;
    EXPECT_TRUE(std::isnan(mod(1, 0)));
}

TEST(AngleModulo, ArrayFormIsTheFlooredRemainder)
{
    Eigen::ArrayXd x(4);
    x << -1, 7, -7.5, 4;
    const Eigen::ArrayXd r = modArray(x, 2);
    // For example, -1 with divisor 2 gives -1 - 2 * floor(-0.5) = -1 + 2 = 1.
    EXPECT_DOUBLE_EQ(r[0], 1);
    EXPECT_DOUBLE_EQ(r[1], 1);
    EXPECT_DOUBLE_EQ(r[2], 0.5);
    EXPECT_DOUBLE_EQ(r[3], 0);
}

} // namespace
