/*
 * Checks the gate-matrix helpers against matrices written out by hand. It covers two-qubit
 * controlled forms of a 2x2 U with the control on the high or the low qubit, and U placed under
 * any set of control qubits. It also covers the expansion of '0' positions into binary strings and
 * conversions between flat vectors and matrices. Tolerance 0 means every expected entry must match
 * exactly.
 */
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "support/MatrixAssert.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <complex>

namespace {

using namespace Zorvex3::GateUnitaryMatrixUtils;
using cd = std::complex<double>;
using tavrin_test::matrices_near;

// Distinct entries so that any misplaced one shows.
const cd a{1, 2}, b{3, 4}, c{5, 6}, d{7, 8};

// Eigen's comma initializer fills row by row, so a and b form the top row.
Eigen::Matrix2cd generic2()
{
    Eigen::Matrix2cd m;
    m << a, b, c, d;
    return m;
}

Eigen::MatrixXcd pauli_x()
{
    Eigen::MatrixXcd m(2, 2);
    m << 0, 1, 1, 0;
    return m;
}

/// The identity of side n with the rows (and so columns) p and q interchanged.
Eigen::MatrixXcd exchange(int n, int p, int q)
{
    Eigen::MatrixXcd m = Eigen::MatrixXcd::Identity(n, n);
    // Swapping two rows of the symmetric identity exchanges basis states p and q; exchange(4, 2,
    // 3) is CNOT with control bit 1 and target bit 0.
    m.row(p).swap(m.row(q));
    return m;
}

TEST(ControlledUnitary, ControlOnHighAndOnLowQubit)
{
    Eigen::Matrix4cd high;
    // Control on the high bit: U fills the block of indices 2 and 3, where that bit is set.
    high << 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, a, b, 0, 0, c, d;
    Eigen::Matrix4cd low;
    // Control on bit 0: U acts between indices 1 (01) and 3 (11), so a sits at (1,1), b at (1,3),
    // c at (3,1) and d at (3,3).
    low << 1, 0, 0, 0, 0, a, 0, b, 0, 0, 1, 0, 0, c, 0, d;
    EXPECT_EQ(get_controlled_unitary(generic2()), high);
    EXPECT_EQ(get_inverse_controlled_unitary(generic2()), low);
}

TEST(ControlledUnitary, MultiControlledPlacesUOnTheControlledBlock)
{
    EXPECT_TRUE(matrices_near(get_multi_controlled_unitary(pauli_x(), {1}, {0}), exchange(4, 2, 3), 0));
    // Control 0, target 1: X swaps 1 (01) and 3 (11), the states with bit 0 set.
    EXPECT_TRUE(matrices_near(get_multi_controlled_unitary(pauli_x(), {0}, {1}), exchange(4, 1, 3), 0));
    EXPECT_TRUE(matrices_near(get_multi_controlled_unitary(pauli_x(), {0, 1}, {2}), exchange(8, 3, 7), 0));
    // Controls 1 and 2 are the two high bits: the constant Toffoli matrix.
    EXPECT_TRUE(matrices_near(get_multi_controlled_unitary(pauli_x(), {1, 2}, {0}), exchange(8, 6, 7), 0));
    EXPECT_TRUE(matrices_near(get_multi_controlled_unitary(pauli_x(), {2, 1}, {0}), exchange(8, 6, 7), 0));
}

TEST(ControlledUnitary, TwoTargetsKeepTheLargerTargetMoreSignificant)
{
    Eigen::MatrixXcd u(4, 4);
    for (int k = 0; k < 16; ++k)
        u(k / 4, k % 4) = cd(k + 1, 0);
    // With no controls the result is U itself, of side 4 rather than one wide enough for qubit 7,
    // in either target order.
    EXPECT_TRUE(matrices_near(get_multi_controlled_unitary(u, {}, {3, 7}), u, 0));
    EXPECT_TRUE(matrices_near(get_multi_controlled_unitary(u, {}, {7, 3}), u, 0));

    // Control 4 above both targets: the control bit is the top bit, U on indices 4..7.
    Eigen::MatrixXcd top = Eigen::MatrixXcd::Identity(8, 8);
    top.bottomRightCorner(4, 4) = u;
    EXPECT_TRUE(matrices_near(get_multi_controlled_unitary(u, {4}, {2, 0}), top, 0));

    // Control 1 between targets 0 and 2: bit 1 set, U's index bits land on bits 0 and 2.
    Eigen::MatrixXcd middle = Eigen::MatrixXcd::Identity(8, 8);
    // With bit 1 set, U's low index bit goes to qubit 0 and its high bit to qubit 2: j = 1 gives 2
    // + 1 = 3, and j = 2 gives 2 + 4 = 6.
    const int idx[] = {2, 3, 6, 7};
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            middle(idx[j], idx[k]) = u(j, k);
    EXPECT_TRUE(matrices_near(get_multi_controlled_unitary(u, {1}, {0, 2}), middle, 0));
}

TEST(ControlledUnitary, RefusesMalformedInput)
{
    tavrin_test::StderrCapture capture;
    try {
        get_multi_controlled_unitary(Eigen::MatrixXcd::Identity(2, 4), {}, {0});
        ADD_FAILURE() << "non-square U accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "matrix U not square");
    }
    // A U whose side does not match the targets, and a qubit used twice, would index outside the result.
    EXPECT_THROW(get_multi_controlled_unitary(Eigen::MatrixXcd::Identity(4, 4), {1}, {0}), std::runtime_error);
    EXPECT_THROW(get_multi_controlled_unitary(Eigen::MatrixXcd::Identity(3, 3), {}, {0}), std::runtime_error);
    EXPECT_THROW(get_multi_controlled_unitary(pauli_x(), {0}, {0}), std::runtime_error);
    EXPECT_THROW(get_multi_controlled_unitary(pauli_x(), {1, 1}, {0}), std::runtime_error);
    // The logged line has the function name before the message, after a leading space.
    EXPECT_NE(capture.text().find(" get_multi_controlled_unitary matrix U not square\n"), std::string::npos);
}

TEST(BinarySeries, FillsEveryZeroPositionInAscendingOrder)
{
    using Strings = std::vector<std::string>;
    EXPECT_EQ(generateBinarySeries("1"), Strings({"1"}));
    // Each '0' takes 0 then 1, the leftmost as the most significant digit, so the strings come in
    // ascending order.
    EXPECT_EQ(generateBinarySeries("00"), Strings({"00", "01", "10", "11"}));
    // Characters other than '0' are copied unchanged into every string.
    EXPECT_EQ(generateBinarySeries("0a0"), Strings({"0a0", "0a1", "1a0", "1a1"}));
    EXPECT_EQ(generateBinarySeries(""), Strings({""}));
}

TEST(FlatMatrices, RowMajorAndColumnMajorConversions)
{
    using Flat = std::vector<cd>;
    Eigen::MatrixXcd expected(2, 2);
    expected << a, b, c, d;
    // The matrix side follows from the length, 4 giving 2x2, and rows are filled in turn.
    EXPECT_EQ(vector_to_matrix({a, b, c, d}), expected);
    EXPECT_EQ(vector_to_matrix({}).size(), 0);

    EXPECT_EQ(matrix_to_vector_row_major(expected), Flat({a, b, c, d}));
    Eigen::Matrix<cd, 2, 2, Eigen::RowMajor> row_major;
    row_major << a, b, c, d;
    // The same entries held in row-major storage are expected back as a, c, b, d.
    EXPECT_EQ(matrix_to_vector_row_major(row_major), Flat({a, c, b, d}));

    EXPECT_EQ(vectorize_matrix({a, b, c, d}), Flat({a, c, b, d}));
    // With five entries the first four are reordered as a 2x2 and the extra slot is expected as
    // zero.
    EXPECT_EQ(vectorize_matrix({a, b, c, d, cd(9, 9)}), Flat({a, c, b, d, 0}));
    EXPECT_TRUE(vectorize_matrix({}).empty());

    // Three by three round trip through both forms.
    Flat nine;
    for (int k = 0; k < 9; ++k)
        nine.emplace_back(k, -k);
    EXPECT_EQ(matrix_to_vector_row_major(vector_to_matrix(nine)), nine);
    // Entry (1,2) of a 3x3 filled row by row is index 1*3 + 2 = 5.
    EXPECT_EQ(vector_to_matrix(nine)(1, 2), nine[5]);
}

} // namespace
