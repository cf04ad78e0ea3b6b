// The chain of the matrix-product-state engine: the product state, the split
// of an amplitude vector, stored initial states, copies and column scaling.
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/MPSCanonicalForm.h"
#include "support/MatrixAssert.h"
#include "support/StateVectorReference.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

namespace {

using tavrin_test::Amplitudes;
using tavrin_test::max_distance;
using tavrin_test::thrown_text;
using Zorvex3::GateMatrix;
using Zorvex3::QStateMPS;
using Matrix = QStateMPS::Matrix;
using Sizes = std::vector<size_t>;

// 1/sqrt(2) ≈ 0.7071, used for the Bell amplitudes.
const double H = 1 / std::sqrt(2.0);

TEST(QStateMPS, ProductStateHasUnitBondsAndTheIdentityLayout)
{
    // Both ways of making a 3-qubit product state must give the same chain.
    for (const bool through_build : {true, false}) {
        QStateMPS mps;
        if (through_build)
            mps.init_state(0, 0, 3);
        else
            mps.init_state(3, {});
        ASSERT_EQ(mps.qubits_num(), 3u);
        EXPECT_EQ(mps.qubits_order(), (Sizes{0, 1, 2}));
        EXPECT_EQ(mps.qubits_location(), (Sizes{0, 1, 2}));
        EXPECT_EQ(mps.bond_dimensions(), (Sizes{1, 1}));
        // Every bond holds the single value 1. Every site holds amplitude 1 for 0 and 0 for 1, so
        // the chain is |000>.
        for (const auto& bond : mps.lambda())
            EXPECT_EQ(bond(0), 1.0);
        for (const auto& site : mps.gamma()) {
            EXPECT_EQ(site[0](0, 0), 1.0);
            EXPECT_EQ(site[1](0, 0), 0.0);
        }
    }
}

TEST(QStateMPS, AmplitudeVectorsSplitWithQubitNMinusOneOnSiteZero)
{
    // The expected bond dimensions are 2 for entangled Bell, 1 for a product, none for one qubit.
    // For a random 6-qubit state they are 2^min(k, 6 - k): 2, 4, 8, 4, 2.
    const struct {
        const char* name;
        Amplitudes state;
        Sizes bonds;
    } cases[] = {
        {"Bell", {H, 0, 0, H}, {2}},
        {"product", {H, H, 0, 0}, {1}},
        {"one qubit", {0.6, std::complex<double>(0, 0.8)}, {}},
        {"random", tavrin_test::random_state(6, 3), {2, 4, 8, 4, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The qubit count comes from the vector length, for example 64 gives 6.
        const auto n = static_cast<size_t>(std::log2(c.state.size()));
        QStateMPS mps;
        mps.init_state(n, c.state);
        EXPECT_EQ(mps.bond_dimensions(), c.bonds);
        // The split puts qubit n - 1 on site 0, so both layout and location are n - 1 down to 0.
        Sizes reversed(n);
        for (size_t i = 0; i < n; ++i)
            reversed[i] = n - 1 - i;
        EXPECT_EQ(mps.qubits_order(), reversed);
        EXPECT_EQ(mps.qubits_location(), reversed);
        EXPECT_LT(max_distance(mps.get_state_vector(), c.state), 1e-12);
        tavrin_test::expect_canonical(mps);
    }
    QStateMPS one;
    one.init_state(1, {0.6, std::complex<double>(0, 0.8)});
    // A one-qubit chain stores the two amplitudes unchanged in its only site.
    EXPECT_EQ(one.gamma()[0][0](0, 0), 0.6);
    EXPECT_EQ(one.gamma()[0][1](0, 0), std::complex<double>(0, 0.8));
}

TEST(QStateMPS, NormIsCheckedWithinOneMillionthAndNotCorrected)
{
    // big has a squared norm 2e-6 above 1, which is more than one millionth, so it is refused.
    // small is only 1e-7 above and is accepted.
    const double big = std::sqrt(1 + 2e-6), small = std::sqrt(1 + 1e-7);
    QStateMPS mps;
    mps.init_state(2, {H, 0, 0, H});
    // Captures standard error for the life of the object, so the report below can be read.
    tavrin_test::StderrCapture report;
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { mps.init_state(1, {big, 0}); }), "state error");
    EXPECT_NE(report.text().find("init_state state error"), std::string::npos);
    // The refused state changed nothing: the Bell chain and its stored vector stay.
    EXPECT_EQ(mps.bond_dimensions(), Sizes{2});
    // init_state() with no arguments rebuilds from the stored vector, which is still the Bell one.
    mps.init_state();
    EXPECT_LT(max_distance(mps.get_state_vector(), Amplitudes{H, 0, 0, H}), 1e-15);

    mps.init_state(1, {small, 0});
    // The accepted state is stored exactly as given, with no rescaling.
    EXPECT_EQ(mps.get_state_vector(), (Amplitudes{small, 0}));
}

TEST(QStateMPS, StoredStateIsRebuiltUntilAnEmptyOneDropsIt)
{
    const Amplitudes start = tavrin_test::random_state(3, 4);
    QStateMPS mps;
    mps.init_state(3, start);
    GateMatrix x = {0, 1, 1, 0};
    mps.apply_single_gate(1, x, false, Zorvex3::X);
    // Rebuilding discards the X: the stored vector, not the current chain, is the source.
    mps.init_state();
    EXPECT_LT(max_distance(mps.get_state_vector(), start), 1e-12);

    // An empty vector sets |000> and drops the stored vector. Rebuilding after a gate then gives
    // |000> again.
    mps.init_state(3, {});
    EXPECT_EQ(mps.get_state_vector(), (Amplitudes{1, 0, 0, 0, 0, 0, 0, 0}));
    mps.apply_single_gate(1, x, false, Zorvex3::X);
    mps.init_state();
    EXPECT_EQ(mps.get_state_vector(), (Amplitudes{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(QStateMPS, BadSizesAndEmptyChainsAreRefused)
{
    QStateMPS mps;
    // init_state() refuses when there is no stored state. The other lines refuse zero qubits,
    // vector lengths other than 2^n, and a 1 x 6 block for 2 qubits.
    EXPECT_THROW(mps.init_state(), std::invalid_argument);
    EXPECT_THROW(mps.init_state(0, {}), std::invalid_argument);
    EXPECT_THROW(mps.init_state(1, {1, 0, 0}), std::invalid_argument);
    EXPECT_THROW(mps.init_state(2, {1, 0}), std::invalid_argument);
    EXPECT_THROW(mps.init_matrix_state(2, Matrix::Ones(1, 6)), std::invalid_argument);
    EXPECT_THROW(mps.get_state_vector(), std::invalid_argument);
}

TEST(QStateMPS, SplitOfTheZeroMatrixReportsSvdError)
{
    QStateMPS mps;
    tavrin_test::StderrCapture report;
    // The zero matrix has no nonzero singular value. The split throws "svd error" and reports it
    // with the method name.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { mps.init_matrix_state(3, Matrix::Zero(1, 8)); }), "svd error");
    EXPECT_NE(report.text().find("init_matrix_state svd error"), std::string::npos);
}

TEST(QStateMPS, BlockSplitKeepsItsOuterBondsInItsEndSites)
{
    // A 2 x 16 block: left bond 2, three sites, right bond 2. Contracting the
    // split gives the block back, component g side by side.
    Matrix block(2, 16);
    // Two rows of a unitary are orthonormal, so the block splits without loss.
    const Eigen::MatrixXcd u = tavrin_test::random_unitary(16, 5);
    block = u.topRows(2);
    QStateMPS split;
    split.init_matrix_state(3, block);
    ASSERT_EQ(split.qubits_num(), 3u);
    Zorvex3::MPS_Tensor joined = split.gamma()[0];
    // Each step joins the next site through the bond values between the two sites, ending with 8
    // components for three qubits.
    for (size_t s = 1; s < 3; ++s)
        joined = Zorvex3::MPS_Tensor::contract(joined, split.lambda()[s - 1], split.gamma()[s]);
    ASSERT_EQ(joined.size(), 8u);
    for (Eigen::Index g = 0; g < 8; ++g)
        EXPECT_TRUE(tavrin_test::matrices_near(joined[static_cast<size_t>(g)], block.middleCols(2 * g, 2), 1e-12));
}

TEST(QStateMPS, CopiesTakeTheChainButNotTheStoredState)
{
    QStateMPS bell, target;
    bell.init_state(2, {H, 0, 0, H});
    target.init_state(2, {0, 1, 0, 0});
    // Copying takes Bell's bonds and its reversed layout {1, 0}, which comes from the vector
    // split.
    target.init_state(bell);
    EXPECT_EQ(target.bond_dimensions(), Sizes{2});
    EXPECT_EQ(target.qubits_order(), (Sizes{1, 0}));
    // Copying a chain onto itself must leave it intact.
    target.init_state(target);
    EXPECT_LT(max_distance(target.get_state_vector(), Amplitudes{H, 0, 0, H}), 1e-15);
    target.init_state();
    // The rebuild uses target's own stored vector, not Bell's, so the copy did not carry the
    // stored state.
    EXPECT_EQ(target.get_state_vector(), (Amplitudes{0, 1, 0, 0}));
}

TEST(QStateMPS, ColumnScalingSkipsTheUnitBond)
{
    const Matrix v = tavrin_test::random_unitary(3, 6).topRows(2);
    // A unit bond leaves the matrix exactly as it was.
    EXPECT_EQ(QStateMPS::mul_v_by_s(v, Zorvex3::unit_bond()), v);
    // Column j is multiplied by s(j). There is one multiplication per entry, so exact equality
    // holds.
    const Matrix scaled = QStateMPS::mul_v_by_s(v, Eigen::Vector3d(2, 0.5, -1));
    for (Eigen::Index r = 0; r < 2; ++r) {
        EXPECT_EQ(scaled(r, 0), v(r, 0) * 2.0);
        EXPECT_EQ(scaled(r, 1), v(r, 1) * 0.5);
        EXPECT_EQ(scaled(r, 2), -v(r, 2));
    }
}

} // namespace
