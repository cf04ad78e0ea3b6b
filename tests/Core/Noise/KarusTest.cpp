#include "Core/Noise/Karus.h"

#include <gtest/gtest.h>

namespace {

TEST(Karus, KeepsQubitsAndMatricesAsGiven)
{
    const std::vector<std::complex<double>> a(16, {0.5, 0.0});
    const std::vector<std::complex<double>> b(16, {0.0, -0.5});
    const Zorvex3::Karus node({3, 1}, {a, b});
    EXPECT_EQ(node.qubits(), (std::vector<size_t>{3, 1}));
    ASSERT_EQ(node.karus_matrices().size(), 2U);
    EXPECT_EQ(node.karus_matrices()[0], a);
    EXPECT_EQ(node.karus_matrices()[1], b);
    // Nothing is checked: an empty list or a misfitting size is accepted.
    EXPECT_TRUE(Zorvex3::Karus({0}, {}).karus_matrices().empty());
    EXPECT_EQ(Zorvex3::Karus({0}, {a}).karus_matrices()[0].size(), 16U);
}

} // namespace
