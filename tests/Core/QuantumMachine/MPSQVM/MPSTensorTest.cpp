// Site tensors: gate matrices on the physical index, Paulis, bond values in and
// out, contraction across a bond, transfer sums and the truncated two-site split.
#include "Core/QuantumMachine/MPSQVM/MPSTensor.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/MatrixAssert.h"
#include "support/ScopedThreads.h"
#include "support/StateVectorReference.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

namespace {

using tavrin_test::matrices_near;
using tavrin_test::thrown_text;
using Zorvex3::MPS_Tensor;
using Matrix = MPS_Tensor::Matrix;
using cd = std::complex<double>;

Matrix entries(Eigen::Index rows, Eigen::Index cols, std::initializer_list<cd> values)
{
    // Entries are filled row by row from the list, so the list needs at least rows*cols values.
    Matrix m(rows, cols);
    auto value = values.begin();
    for (Eigen::Index r = 0; r < rows; ++r)
        for (Eigen::Index c = 0; c < cols; ++c)
            m(r, c) = *value++;
    return m;
}

Matrix scalar(cd value)
{
    return Matrix::Constant(1, 1, value);
}

/// A tensor of `count` random components of shape rows x cols, fixed by `seed`.
MPS_Tensor random_tensor(size_t count, Eigen::Index rows, Eigen::Index cols, unsigned seed)
{
    // Component i is the top-left rows x cols block of a random unitary of side max(rows, cols),
    // seeded with seed + i. It is scaled by (1+i) + 0.5i, so the components differ in size and
    // phase.
    MPS_Tensor tensor;
    for (size_t i = 0; i < count; ++i) {
        const Eigen::MatrixXcd u = tavrin_test::random_unitary(std::max(rows, cols), seed + static_cast<unsigned>(i));
        tensor.m_data.push_back(u.topLeftCorner(rows, cols) * cd(1.0 + i, 0.5));
    }
    return tensor;
}

void expect_same_tensor(const MPS_Tensor& actual, const MPS_Tensor& expected, double tolerance = 1e-12)
{
    // ASSERT, not EXPECT, so the loop below only indexes components that both tensors have.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_TRUE(matrices_near(actual[i], expected[i], tolerance)) << "component " << i;
}

TEST(MPSTensor, ApplyMatrixCombinesComponentsRowByRow)
{
    // Row r of the matrix gives the new component r as the sum of m(r, k) times component k,
    // applied entrywise.
    MPS_Tensor site(entries(1, 2, {1.0, 2.0}), entries(1, 2, {cd(0, 1), 3.0}));
    site.apply_matrix(entries(2, 2, {0.5, cd(0, 2), -1.0, 4.0}));
    // new0 = 0.5 c0 + 2i c1, new1 = -c0 + 4 c1, worked out by hand.
    EXPECT_TRUE(matrices_near(site[0], entries(1, 2, {cd(-1.5, 0), cd(1, 6)})));
    EXPECT_TRUE(matrices_near(site[1], entries(1, 2, {cd(-1, 4), 10.0})));

    MPS_Tensor flipped(scalar(2.0), scalar(5.0));
    // X swaps the two components: 2 and 5 trade places.
    flipped.apply_matrix(entries(2, 2, {0, 1, 1, 0}));
    EXPECT_EQ(flipped[0](0, 0), cd(5.0));
    EXPECT_EQ(flipped[1](0, 0), cd(2.0));
}

TEST(MPSTensor, IdentityUpToDefaultPrecisionChangesNothingEvenSwapped)
{
    const MPS_Tensor original = random_tensor(4, 2, 3, 1);
    MPS_Tensor tensor = original;
    // A tolerance of 0.0 asks for bitwise equality, so the identity, swapped or not, must leave
    // every entry untouched.
    tensor.apply_matrix(Matrix::Identity(4, 4), true);
    expect_same_tensor(tensor, original, 0.0);

    Matrix almost = Matrix::Identity(2, 2);
    almost(0, 1) = 1e-13;
    MPS_Tensor site = random_tensor(2, 1, 2, 2);
    const MPS_Tensor before = site;
    // An off-diagonal of 1e-13 still gives bitwise-equal output, so a matrix this close to the
    // identity is not applied at all.
    site.apply_matrix(almost);
    expect_same_tensor(site, before, 0.0);
}

TEST(MPSTensor, SwappedMatrixEqualsTheMatrixWithItsQubitsReversed)
{
    const Matrix m = tavrin_test::random_unitary(4, 3);
    Matrix reversed(4, 4);
    // Indices 1 and 2 trade places, which reverses the order of the two qubits: reversed(1, 2) =
    // m(2, 1).
    const int flip[4] = {0, 2, 1, 3};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            reversed(r, c) = m(flip[r], flip[c]);
    MPS_Tensor swapped = random_tensor(4, 2, 3, 4);
    MPS_Tensor plain = swapped;
    swapped.apply_matrix(m, true);
    plain.apply_matrix(reversed, false);
    expect_same_tensor(swapped, plain);
}

TEST(MPSTensor, PaulisActOnTheTwoComponents)
{
    const cd a(1, 2), b(3, -1), i(0, 1);
    const struct {
        Zorvex3::GateType type;
        cd new0, new1;
    } cases[] = {{Zorvex3::I, a, b}, {Zorvex3::X, b, a}, {Zorvex3::Y, -i * b, i * a}, {Zorvex3::Z, a, -b}};
    for (const auto& c : cases) {
        MPS_Tensor site(scalar(a), scalar(b));
        site.apply_pauli(c.type);
        EXPECT_EQ(site[0](0, 0), c.new0) << c.type;
        EXPECT_EQ(site[1](0, 0), c.new1) << c.type;
    }
    MPS_Tensor site(scalar(a), scalar(b));
    // Only Pauli kinds are taken here; H is refused with invalid_argument.
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { site.apply_pauli(Zorvex3::H); }),
              "illegal gate for contract_with_self");
}

TEST(MPSTensor, BondValuesScaleRowsOrColumns)
{
    const MPS_Tensor original(entries(2, 2, {1, 2, 3, 4}), entries(2, 2, {5, 6, 7, 8}));
    // The first component is [[1,2],[3,4]]. With right set, column k is scaled by lambda(k),
    // giving [[2,8],[6,16]] or [[0.5,0.5],[1.5,1]]. Without it, row k is scaled, giving
    // [[2,4],[12,16]] or [[0.5,1],[0.75,1]].
    const Eigen::Vector2d lambda(2.0, 4.0);
    const struct {
        bool right, multiply;
        Matrix first;
    } cases[] = {
        {true, true, entries(2, 2, {2, 8, 6, 16})},
        {true, false, entries(2, 2, {0.5, 0.5, 1.5, 1.0})},
        {false, true, entries(2, 2, {2, 4, 12, 16})},
        {false, false, entries(2, 2, {0.5, 1.0, 0.75, 1.0})},
    };
    for (const auto& c : cases) {
        MPS_Tensor tensor = original;
        tensor.handle_gamma_by_lambda(lambda, c.right, c.multiply);
        EXPECT_TRUE(matrices_near(tensor[0], c.first, 0.0)) << c.right << c.multiply;
    }
    MPS_Tensor untouched = random_tensor(4, 3, 5, 6);
    const MPS_Tensor before = untouched;
    // Multiplying and dividing by the unit bond must both leave a 3x5 tensor bit-for-bit
    // unchanged.
    untouched.handle_gamma_by_lambda(Zorvex3::unit_bond(), true, true);
    untouched.handle_gamma_by_lambda(Zorvex3::unit_bond(), false, false);
    expect_same_tensor(untouched, before, 0.0);
}

TEST(MPSTensor, ContractionJoinsNeighboursLeftBitsHigh)
{
    const cd a0(1, 1), a1(2, 0), b0(0, 3), b1(-1, 0);
    const MPS_Tensor joined = MPS_Tensor::contract(MPS_Tensor(scalar(a0), scalar(a1)), Zorvex3::unit_bond(),
                                                   MPS_Tensor(scalar(b0), scalar(b1)));
    ASSERT_EQ(joined.size(), 4u);
    // Component g = 2i + j is left_i times right_j, so the left tensor's bit is the high bit of
    // the index.
    const cd expected[4] = {a0 * b0, a0 * b1, a1 * b0, a1 * b1};
    for (size_t g = 0; g < 4; ++g)
        EXPECT_EQ(joined[g](0, 0), expected[g]) << g;

    // Across a bond of two values: component (i, j) = left_i diag(lambda) right_j.
    const MPS_Tensor left(entries(1, 2, {1, 2}), entries(1, 2, {3, 4}));
    const MPS_Tensor right(entries(2, 1, {5, 6}), entries(2, 1, {7, 8}));
    const MPS_Tensor across = MPS_Tensor::contract(left, Eigen::Vector2d(0.5, 0.25), right);
    // across[0] = 1*0.5*5 + 2*0.25*6 = 5.5, and across[3] = 3*0.5*7 + 4*0.25*8 = 18.5.
    EXPECT_EQ(across[0](0, 0), cd(1 * 0.5 * 5 + 2 * 0.25 * 6));
    EXPECT_EQ(across[3](0, 0), cd(3 * 0.5 * 7 + 4 * 0.25 * 8));
}

TEST(MPSTensor, TransferSumAddsComponentProductsWithoutConjugation)
{
    const MPS_Tensor left(entries(1, 2, {cd(0, 1), 2}), entries(1, 2, {3, 4}));
    const MPS_Tensor right(entries(2, 1, {5, 6}), entries(2, 1, {7, cd(0, 8)}));
    Matrix out;
    MPS_Tensor::contract_2_dimensions(left, right, out);
    // The sum is left0*right0 + left1*right1 = (5i + 12) + (21 + 32i), with no complex conjugate
    // taken on either side.
    EXPECT_TRUE(matrices_near(out, entries(1, 1, {cd(0, 5) + 12.0 + 21.0 + cd(0, 32)})));

    const MPS_Tensor four = random_tensor(4, 2, 1, 7);
    // Four components against two are refused first; a 3-row right against left's 2 columns is
    // refused second.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { MPS_Tensor::contract_2_dimensions(left, four, out); }),
              "left_size != right_size");
    const MPS_Tensor tall = random_tensor(2, 3, 1, 8);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { MPS_Tensor::contract_2_dimensions(left, tall, out); }),
              "left_columns != right_rows");
}

TEST(MPSTensor, SplitOfAProductHasOneBondValue)
{
    const cd a0(0.6, 0), a1(0, 0.8), b0(1, 1), b1(2, 0);
    // The contraction of two one-site tensors is an outer product, a rank-one matrix, so exactly
    // one singular value survives.
    MPS_Tensor product = MPS_Tensor::contract(MPS_Tensor(scalar(a0), scalar(a1)), Zorvex3::unit_bond(),
                                              MPS_Tensor(scalar(b0), scalar(b1)));
    MPS_Tensor left, right;
    Eigen::VectorXd lambda;
    MPS_Tensor::decompose(product, left, lambda, right);
    ASSERT_EQ(lambda.size(), 1);
    // |b|^2 = |1+i|^2 + 2^2 = 2 + 4 = 6.
    EXPECT_NEAR(lambda(0), 1.0 * std::sqrt(6.0), 1e-14); // |a| = 1, |b| = sqrt(6)
    const MPS_Tensor rebuilt = MPS_Tensor::contract(left, lambda, right);
    expect_same_tensor(rebuilt, product);
}

TEST(MPSTensor, SplitOfTheBellTensorKeepsTwoValues)
{
    const double h = 1 / std::sqrt(2.0);
    // The Bell amplitudes form the 2x2 matrix diag(h, h), whose two singular values are both h.
    // The left side comes out 1x2 and the right 2x1.
    MPS_Tensor bell({scalar(h), scalar(0), scalar(0), scalar(h)});
    MPS_Tensor left, right;
    Eigen::VectorXd lambda;
    MPS_Tensor::decompose(bell, left, lambda, right);
    ASSERT_EQ(lambda.size(), 2);
    EXPECT_NEAR(lambda(0), h, 1e-15);
    EXPECT_NEAR(lambda(1), h, 1e-15);
    EXPECT_EQ(left.rows(), 1);
    EXPECT_EQ(left.cols(), 2);
    EXPECT_EQ(right.rows(), 2);
    EXPECT_EQ(right.cols(), 1);
    expect_same_tensor(MPS_Tensor::contract(left, lambda, right), bell);
}

TEST(MPSTensor, SplitsOfSmallAndLargeBlocksRebuildTheTensorWithOrthonormalSides)
{
    // 3 x 2 components split as a 6 x 4 matrix; 12 x 10 as 24 x 20, above the
    // side where the split leaves one-sided Jacobi for divide and conquer.
    const struct {
        Eigen::Index rows, cols;
    } shapes[] = {{3, 2}, {12, 10}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.rows);
        MPS_Tensor tensor = random_tensor(4, shape.rows, shape.cols, 9);
        MPS_Tensor left, right;
        Eigen::VectorXd lambda;
        MPS_Tensor::decompose(tensor, left, lambda, right);
        expect_same_tensor(MPS_Tensor::contract(left, lambda, right), tensor, 1e-12);
        // The bond values must come out in non-increasing order.
        for (Eigen::Index i = 1; i < lambda.size(); ++i)
            EXPECT_GE(lambda(i - 1), lambda(i));
        // The sums of L_i^† L_i and of R_i R_i^† being identities show that both sides are
        // isometries.
        const Eigen::MatrixXcd l = left[0].adjoint() * left[0] + left[1].adjoint() * left[1];
        const Eigen::MatrixXcd r = right[0] * right[0].adjoint() + right[1] * right[1].adjoint();
        EXPECT_TRUE(matrices_near(l, Eigen::MatrixXcd::Identity(l.rows(), l.cols()), 1e-12));
        EXPECT_TRUE(matrices_near(r, Eigen::MatrixXcd::Identity(r.rows(), r.cols()), 1e-12));
    }
}

TEST(MPSTensor, SplitDropsValuesAtOrBelowTheCut)
{
    // diag(1, 1e-9, 2e-9) across the pair: the value 1e-9 is not strictly above the cut.
    MPS_Tensor tensor(
        {entries(2, 2, {1, 0, 0, 1e-9}), Matrix::Zero(2, 2), Matrix::Zero(2, 2), entries(2, 2, {2e-9, 0, 0, 0})});
    MPS_Tensor left, right;
    Eigen::VectorXd lambda;
    MPS_Tensor::decompose(tensor, left, lambda, right);
    // Two values survive, 1 and 2e-9, in descending order; the 1e-9 and the zero are dropped.
    ASSERT_EQ(lambda.size(), 2);
    EXPECT_NEAR(lambda(1), 2e-9, 1e-20);
}

TEST(MPSTensor, FailedSplitsReportAndLeaveTheOutputsAlone)
{
    const MPS_Tensor zero({Matrix::Zero(1, 1), Matrix::Zero(1, 1), Matrix::Zero(1, 1), Matrix::Zero(1, 1)});
    const MPS_Tensor with_nan({scalar(std::numeric_limits<double>::quiet_NaN()), scalar(1), scalar(0), scalar(1)});
    // Both an all-zero tensor and one holding a NaN must make the split fail.
    for (MPS_Tensor tensor : {zero, with_nan}) {
        const MPS_Tensor sentinel(scalar(7), scalar(8));
        MPS_Tensor left = sentinel, right = sentinel;
        Eigen::VectorXd lambda = Eigen::VectorXd::Constant(1, 9.0);
        tavrin_test::StderrCapture report;
        // The expected message has two spaces in it, matching the thrown text exactly.
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { MPS_Tensor::decompose(tensor, left, lambda, right); }),
                  "svd  error");
        EXPECT_NE(report.text().find("decompose svd  error"), std::string::npos);
        // The sentinel values 7, 8 and 9 must survive, which shows the outputs are written only on
        // success.
        expect_same_tensor(left, sentinel, 0.0);
        expect_same_tensor(right, sentinel, 0.0);
        EXPECT_EQ(lambda(0), 9.0);
    }
}

TEST(MPSTensor, LargeContractionsGiveTheSameBitsOnAnyTeam)
{
    // Big enough for the contraction and the transfer sum to take threads.
    const MPS_Tensor left = random_tensor(2, 128, 128, 10), right = random_tensor(2, 128, 128, 12);
    // Bond values spread from 1 down to 0.01 across the 128-wide bond.
    const Eigen::VectorXd lambda = Eigen::VectorXd::LinSpaced(128, 1.0, 0.01);
    const auto run = [&](int threads) {
        const tavrin_test::ScopedThreads team(threads);
        MPS_Tensor joined = MPS_Tensor::contract(left, lambda, right);
        Matrix transfer;
        MPS_Tensor::contract_2_dimensions(left, right, transfer);
        // The transfer sum is appended as a fifth component, so one comparison covers both
        // results.
        joined.m_data.push_back(transfer);
        return joined;
    };
    const MPS_Tensor one = run(1);
    // A tolerance of 0.0 requires bitwise equality: team sizes 4 and 3 must reproduce the
    // single-thread result exactly.
    expect_same_tensor(run(4), one, 0.0);
    expect_same_tensor(run(3), one, 0.0);
}

} // namespace
