/*
 * Checks the NoiseUtils helpers one by one: the sum-to-one check on probability lists, and tensor
 * products of Pauli maps, probability lists and Kraus matrices. It also covers matrix products,
 * the Kraus list simplifier, composition of Kraus lists, and two small helpers for rotation kinds
 * and sorted unique qubit lists. Matrices are flat complex vectors, 4 entries for one qubit and 16
 * for two, compared through the support helpers with X2, Y2, Z2 and I2.
 */
#include "Core/Noise/NoiseUtils.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/KarusAssert.h"
#include "support/ThrownText.h"

namespace {

using namespace Zorvex3;
using NoiseUtils::operator*;
using tavrin_test::I2;
using tavrin_test::karus_lists_near;
using tavrin_test::thrown_text;
using tavrin_test::times;
using tavrin_test::X2;
using tavrin_test::Y2;
using tavrin_test::Z2;

TEST(NoiseUtils, ProbabilitiesMustSumToOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1 - 1e-8 passes while 1 + 1e-6 fails, so the tolerance lies between those two; an empty list
    // and a NaN entry are refused.
    const struct {
        std::vector<double> probs;
        bool accepted;
    } cases[] = {
        {{0.5, 0.5}, true}, {{1 - 1e-8}, true}, {{0.25, 0.25, 0.5}, true}, {{0.5, 0.4}, false},
        {{}, false},        {{1, nan}, false},  {{1 + 1e-6}, false},
    };
    for (const auto& c : cases) {
        // The case is accepted when thrown_text reports "nothing thrown", meaning the check
        // returned normally.
        const auto text = thrown_text<std::runtime_error>([&] { NoiseUtils::assert_probs_equal_to_one(c.probs); });
        EXPECT_EQ(text, c.accepted ? "nothing thrown" : "The sum of probabilities is not equal to 1")
            << testing::PrintToString(c.probs);
    }
}

TEST(NoiseUtils, TensorMapMultipliesEveryPairWithTheFirstKeyFirst)
{
    const PauliOperatorMap flip{{"X", 0.1}, {"I", 0.9}};
    // Each pair of keys joins the first map's key then the second's, and multiplies the weights:
    // "XI" is 0.1 * 0.9 = 0.09.
    const PauliOperatorMap product = NoiseUtils::tensor_map(flip, flip);
    ASSERT_EQ(product.size(), 4U);
    EXPECT_DOUBLE_EQ(product.at("XX"), 0.01);
    EXPECT_DOUBLE_EQ(product.at("XI"), 0.09);
    EXPECT_DOUBLE_EQ(product.at("IX"), 0.09);
    EXPECT_DOUBLE_EQ(product.at("II"), 0.81);

    const PauliOperatorMap mixed = NoiseUtils::tensor_map({{"Z", 0.5}}, {{"Y", 0.25}});
    EXPECT_EQ(mixed, (PauliOperatorMap{{"ZY", 0.125}}));
    // An empty map on either side gives an empty product.
    EXPECT_TRUE(NoiseUtils::tensor_map({}, flip).empty());
    EXPECT_TRUE(NoiseUtils::tensor_map(flip, {}).empty());
}

TEST(NoiseUtils, TensorProbsIsTheKroneckerProductOfTwoDistributions)
{
    // Entry i * 2 + j holds a[i] * b[j]: 0.1 * 0.25 = 0.025, 0.1 * 0.75 = 0.075, 0.9 * 0.25 =
    // 0.225, 0.9 * 0.75 = 0.675.
    const auto product = NoiseUtils::get_tensor_probs({0.1, 0.9}, {0.25, 0.75});
    ASSERT_EQ(product.size(), 4U);
    const double expected[] = {0.025, 0.075, 0.225, 0.675};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(product[i], expected[i]);
    // {1.0} sums to 1 but has the wrong size, while {0.5, 0.4} has the right size but fails the
    // sum check.
    EXPECT_EQ(thrown_text([] { NoiseUtils::get_tensor_probs({1.0}, {0.5, 0.5}); }), "probs size error");
    EXPECT_EQ(thrown_text([] {
                  NoiseUtils::get_tensor_probs({0.5, 0.4}, {0.5, 0.5});
              }),
              "The sum of probabilities is not equal to 1");
}

TEST(NoiseUtils, KarusQubitNumberFollowsTheMatrixSize)
{
    // 16 entries form a 4x4 matrix, which is two qubits; mixed sizes or an empty list are refused.
    const KarusMatrix two_qubit(16, 0.25);
    EXPECT_EQ(NoiseUtils::get_karus_error_qubit_num({two_qubit, two_qubit}), 2U);
    EXPECT_EQ(NoiseUtils::get_karus_error_qubit_num({X2}), 1U);
    EXPECT_EQ(thrown_text([&] { NoiseUtils::get_karus_error_qubit_num({X2, two_qubit}); }), "matrices param error");
    EXPECT_EQ(thrown_text([] { NoiseUtils::get_karus_error_qubit_num({}); }), "karus matrices is empty");
}

TEST(NoiseUtils, MatrixProductAndTensorByHand)
{
    // X * Z = [[0, -1], [1, 0]].
    EXPECT_TRUE(karus_lists_near({X2 * Z2}, {{0, -1, 1, 0}}));
    EXPECT_TRUE(karus_lists_near({Y2 * Y2}, {I2}));
    // X (x) Z: X on the high-order index, so the Z blocks sit off the diagonal.
    const KarusMatrix x_z{0, 0, 1, 0, 0, 0, 0, -1, 1, 0, 0, 0, 0, -1, 0, 0};
    EXPECT_TRUE(karus_lists_near({NoiseUtils::tensor(X2, Z2)}, {x_z}));
    EXPECT_TRUE(karus_lists_near(NoiseUtils::get_tensor_matrices({X2}, {Z2}), {x_z}));

    // Products need equal square sizes and tensors need square inputs: 4 against 16 entries, 3
    // entries and 5 entries each throw std::invalid_argument.
    EXPECT_THROW(X2 * KarusMatrix(16, 1.0), std::invalid_argument);
    EXPECT_THROW(KarusMatrix(3, 1.0) * KarusMatrix(3, 1.0), std::invalid_argument);
    EXPECT_THROW(NoiseUtils::tensor(X2, KarusMatrix(5, 1.0)), std::invalid_argument);
}

TEST(NoiseUtils, OptimizeDropsZerosAndMergesPositiveMultiples)
{
    const KarusMatrix zero(4, 0.0);
    // Positive multiples merge into one matrix with the root of the summed squares: I, 2I gives
    // sqrt(1 + 4) I, and 0.6 Y with 0.8 Y gives sqrt(0.36 + 0.64) Y = Y; X and -X stay apart.
    const struct {
        const char* name;
        KarusMatrices input;
        KarusMatrices expected;
    } cases[] = {
        {"I, 0, 2I", {I2, zero, times(I2, 2)}, {times(I2, std::sqrt(5.0))}},
        {"X, -X differ by a phase", {X2, times(X2, -1)}, {X2, times(X2, -1)}},
        {"0 only", {zero}, {}},
        {"entries below 2^-23 count as zero", {times(X2, 1e-8), Z2}, {Z2}},
        {"complex multiples keep first-appearance order",
         {times(Y2, 0.6), times(Z2, 0.8), times(Y2, 0.8)},
         {times(Y2, 1.0), times(Z2, 0.8)}},
    };
    for (const auto& c : cases) {
        auto list = c.input;
        // The simplifier works in place and returns true for every case here.
        EXPECT_TRUE(NoiseUtils::optimize_karus_matrices(list));
        EXPECT_TRUE(karus_lists_near(list, c.expected, 1e-12)) << c.name;
    }
}

TEST(NoiseUtils, ComposeAndTensorOfKarusLists)
{
    // An empty side gives the other list back unchanged.
    EXPECT_TRUE(karus_lists_near(NoiseUtils::get_compose_karus_matrices({}, {X2}), {X2}));
    const KarusMatrices half{times(I2, std::sqrt(0.5)), times(X2, std::sqrt(0.5))};
    // Composing with {I2} returns the other list unchanged.
    EXPECT_TRUE(karus_lists_near(NoiseUtils::get_compose_karus_matrices(half, {I2}), half));
    // Products with the first list's matrix on the left; X*X and Z*Z merge into I.
    EXPECT_TRUE(karus_lists_near(NoiseUtils::get_compose_karus_matrices({X2, Z2}, {X2, Z2}),
                                 {times(I2, std::sqrt(2.0)), {0, -1, 1, 0}, {0, 1, -1, 0}}));

    // For the tensor, an empty side gives an empty list, unlike compose.
    EXPECT_TRUE(NoiseUtils::get_tensor_matrices({}, {X2}).empty());
    // Both arguments must be one-qubit lists of 4-entry matrices, whichever side is wrong.
    EXPECT_EQ(thrown_text([] { NoiseUtils::get_tensor_matrices({X2}, {KarusMatrix(16, 0.0)}); }),
              "karus matrices size error");
    EXPECT_EQ(thrown_text([] { NoiseUtils::get_tensor_matrices({KarusMatrix(16, 0.0)}, {X2}); }),
              "karus matrices size error");
}

TEST(NoiseUtils, RotationKindsAndUniqueQubits)
{
    // RX, RY, RZ and CP count as rotations; U1, CU, RPHI, RXX and H do not.
    for (const auto kind : {RX, RY, RZ, CP})
        EXPECT_TRUE(NoiseUtils::is_rotation_gate(kind)) << kind;
    for (const auto kind : {U1, CU, RPHI, RXX, H})
        EXPECT_FALSE(NoiseUtils::is_rotation_gate(kind)) << kind;

    std::vector<size_t> qubits{3, 1, 3, 0};
    // Sorts and removes duplicates in place: {3, 1, 3, 0} becomes {0, 1, 3}.
    NoiseUtils::unique_vector(qubits);
    EXPECT_EQ(qubits, (std::vector<size_t>{0, 1, 3}));
}

} // namespace
