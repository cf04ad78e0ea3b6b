/*
 * Tests the isometry decomposition, which turns a 2^n x 2^m matrix with orthonormal columns into a
 * circuit whose unitary maps input |j> to column j, up to one shared phase. It covers both the CCD
 * scheme, called column-by-column in the test names, and the KNILL scheme. Random isometries are
 * drawn from the fixture's engine, and each circuit is simulated so that its first 2^m columns can
 * be compared. The underscored helpers for unitary extension, the two-entry zeroing unitary and
 * the multi-controlled piece are also checked on their own. The input checks and the report for an
 * unknown scheme are tested too.
 */
#include "Transpiler/Synthesis/IsometryDecomposition.h"
#include "support/CircuitBuilders.h"
#include "support/EmbeddedMatrices.h"
#include "support/MatrixAssert.h"
#include "support/RandomUnitaries.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

using namespace Zorvex3;
using Eigen::MatrixXcd;
using tavrin_test::circuit_unitary;
using tavrin_test::matrices_near;
using tavrin_test::matrices_near_up_to_phase;
using tavrin_test::thrown_text;
using C = std::complex<double>;
using Qubits = std::vector<size_t>;

// Returns 0, 1, ..., n - 1; the CCD scheme accepts only this layout, as the refusal cases below
// show.
Qubits first_qubits(size_t n)
{
    Qubits qubits(n);
    for (size_t q = 0; q < n; ++q)
        qubits[q] = q;
    return qubits;
}

class IsometryDecompositionTest : public ::testing::Test {
protected:
    void SetUp() override { set_random_seed(20240712); }
    void TearDown() override { clear_random_seed(); }

    MatrixXcd isometry(size_t n, size_t m)
    {
        // Both sizes are powers of two: n = 3, m = 1 gives an 8 x 2 isometry, and m = 0 gives a
        // single normalised column.
        return tavrin_test::random_isometry(Eigen::Index{1} << n, Eigen::Index{1} << m, m_engine);
    }

    /// |j> goes to column j: the circuit's unitary over the n qubits, first
    /// 2^m columns, equals V up to one phase shared by all columns.
    static ::testing::AssertionResult maps_inputs_to_columns(const QCircuit& circuit, const MatrixXcd& V, size_t n)
    {
        // Only the first V.cols() columns are compared, since the remaining columns of the
        // circuit's unitary are free.
        return matrices_near_up_to_phase(circuit_unitary(circuit, n).leftCols(V.cols()), V, 1e-8);
    }

    SharedEngine m_engine{"isometry test matrices", clock_seed};
};

TEST_F(IsometryDecompositionTest, ColumnByColumnMapsInputsToColumns)
{
    // m runs up to n, so the sweep covers state preparation (m = 0) through a full unitary (m =
    // n).
    for (size_t n = 1; n <= 4; ++n) {
        for (size_t m = 0; m <= n; ++m) {
            const MatrixXcd V = isometry(n, m);
            const auto circuit = isometry_decomposition(V, first_qubits(n), CCD);
            EXPECT_TRUE(maps_inputs_to_columns(circuit, V, n)) << n << " qubits, " << m << " input qubits";
            // Every gate in the flattened list must act on at most two qubits.
            for (const auto& gate : circuit.gate_operations(false))
                ASSERT_LE(gate.qubits_num(), 2u);
        }
    }
}

TEST_F(IsometryDecompositionTest, StatePreparationHasOneUniformlyControlledStepPerQubit)
{
    // m = 0: one column, no multi-controlled step (b(0, s + 1) = 0) and no
    // phase diagonal.
    const auto circuit = IsometryDecomposition().decompose(isometry(3, 0), {0, 1, 2}, CCD);
    ASSERT_EQ(circuit.operations().size(), 1u);
    // The one top-level operation is a subcircuit; for three qubits it holds three operations, one
    // per qubit.
    const auto& column = std::get<QCircuit>(circuit.operations()[0]);
    EXPECT_EQ(column.operations().size(), 3u);
}

TEST_F(IsometryDecompositionTest, KnillMapsInputsToColumns)
{
    for (size_t n = 1; n <= 4; ++n) {
        for (size_t m = 0; m <= n; ++m) {
            const MatrixXcd V = isometry(n, m);
            const auto circuit = isometry_decomposition(V, first_qubits(n), KNILL);
            EXPECT_TRUE(maps_inputs_to_columns(circuit, V, n)) << n << " qubits, " << m << " input qubits";
            for (const auto& gate : circuit.gate_operations(false))
                ASSERT_LE(gate.qubits_num(), 2u);
        }
    }
    // A 2x1 isometry becomes a 2x2 unitary: one U4 gate.
    EXPECT_EQ(isometry_decomposition(isometry(1, 0), {0}, KNILL).gate_operations(false).size(), 1u);
    // The Knill scheme takes any qubits: row bit j belongs to qubits[j].
    const Qubits qubits = {3, 1};
    const MatrixXcd V = isometry(2, 1);
    const MatrixXcd full = circuit_unitary(isometry_decomposition(V, qubits, KNILL), 4);
    // Row bit 0 belongs to qubit 3 and row bit 1 to qubit 1, so r = 3 maps to index 8 + 2 = 10 of
    // the 16 x 16 unitary; qubits 0 and 2 stay at 0.
    const auto index = [&](size_t r) { return static_cast<Eigen::Index>(((r & 1) << 3) | ((r >> 1 & 1) << 1)); };
    MatrixXcd seen(4, 2);
    for (size_t r = 0; r < 4; ++r)
        for (size_t j = 0; j < 2; ++j)
            seen(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(j)) = full(index(r), index(j));
    EXPECT_TRUE(matrices_near_up_to_phase(seen, V, 1e-8));
}

TEST_F(IsometryDecompositionTest, ExtensionToAUnitaryKeepsTheColumns)
{
    IsometryDecomposition iso;
    for (const auto& [n, m] : {std::pair<size_t, size_t>{2, 0}, {3, 1}, {4, 2}}) {
        const MatrixXcd V = isometry(n, m);
        // The extension must be a 2^n x 2^n unitary whose first 2^m columns equal V exactly, with
        // zero tolerance.
        const MatrixXcd U = iso._extend_to_unitary(V, size_t{1} << n, size_t{1} << m);
        ASSERT_EQ(U.rows(), Eigen::Index{1} << n);
        ASSERT_EQ(U.cols(), Eigen::Index{1} << n);
        EXPECT_TRUE(U.isUnitary(1e-12));
        EXPECT_TRUE(matrices_near(U.leftCols(V.cols()), V, 0.0));
    }
    // A 2 x 4 matrix has more columns than rows; the 4 x 2 matrix disagrees with the stated 8
    // rows.
    EXPECT_THROW(iso._extend_to_unitary(MatrixXcd::Identity(2, 4), 2, 4), std::invalid_argument);
    EXPECT_THROW(iso._extend_to_unitary(MatrixXcd::Identity(4, 2), 8, 2), std::invalid_argument);
}

TEST_F(IsometryDecompositionTest, UnknownSchemeIsReported)
{
    tavrin_test::StderrCapture capture;
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  // An IsoScheme cast from 2 is neither of the schemes used above; the call must
                  // throw runtime_error with the quoted text and write a report naming the
                  // decomposition to stderr.
                  isometry_decomposition(isometry(2, 1), {0, 1}, static_cast<IsoScheme>(2));
              }),
              "\"type error!\"");
    const std::string report = capture.text();
    EXPECT_NE(report.find("Decomposition"), std::string::npos) << report;
    EXPECT_NE(report.find(" decompose type error!\n"), std::string::npos) << report;
}

TEST_F(IsometryDecompositionTest, ColumnByColumnRefusesWhatItCannotIndex)
{
    MatrixXcd skewed = isometry(2, 1);
    // Adding 1e-3 to one entry is enough for the orthonormality check to refuse the matrix.
    skewed(0, 1) += 1e-3;
    struct Case {
        const char* name;
        MatrixXcd matrix;
        Qubits qubits;
    };
    const std::vector<Case> cases = {
        {"qubits out of order", isometry(2, 1), {1, 0}},
        {"qubits not from 0", isometry(2, 1), {1, 2}},
        {"too few qubits", isometry(3, 1), {0, 1}},
        {"too many qubits", isometry(2, 1), {0, 1, 2}},
        {"rows not a power of two", MatrixXcd::Identity(6, 2), {0, 1}},
        {"columns not a power of two", MatrixXcd::Identity(8, 3), {0, 1, 2}},
        {"more columns than rows", MatrixXcd::Identity(2, 4), {0}},
        {"no rows", MatrixXcd(0, 1), {}},
        {"columns not orthonormal", skewed, {0, 1}},
        {"columns not normalised", 2.0 * MatrixXcd::Identity(4, 1), {0, 1}},
    };
    for (const auto& c : cases) {
        tavrin_test::StderrCapture capture;
        EXPECT_THROW(isometry_decomposition(c.matrix, c.qubits, CCD), std::invalid_argument) << c.name;
    }
}

TEST_F(IsometryDecompositionTest, UnitaryToABasisState)
{
    struct Case {
        C x, y;
        int basis_state;
    };
    const std::vector<Case> cases = {
        {{0.6, 0.0}, {0.0, 0.8}, 0},
        {{0.3, -0.4}, {1.2, 0.5}, 1},
        {{0.0, 0.0}, {0.0, -2.0}, 0},
        {{1.0, 0.0}, {0.0, 0.0}, 1},
    };
    IsometryDecomposition iso;
    for (const auto& c : cases) {
        const Eigen::Vector2cd v(c.x, c.y);
        // _unitary(v, b) must be unitary and send v to norm(v) times basis state b. For (0.6,
        // 0.8i) and b = 0 the image is (1, 0). For (0.3 - 0.4i, 1.2 + 0.5i) and b = 1 it is (0,
        // sqrt(0.25 + 1.69)) = (0, sqrt(1.94)).
        const MatrixXcd u = iso._unitary(v, c.basis_state);
        EXPECT_TRUE(u.isUnitary(1e-14));
        Eigen::Vector2cd expected = Eigen::Vector2cd::Zero();
        expected[c.basis_state] = v.norm();
        EXPECT_TRUE(matrices_near(u * v, expected, 1e-14)) << c.x << " " << c.y;
    }
    // A vector of norm about 1.4e-7 yields exactly the identity, so near-zero input is left alone.
    EXPECT_TRUE(matrices_near(iso._unitary(Eigen::Vector2cd(1e-7, -1e-7), 1), MatrixXcd::Identity(2, 2), 0.0));
}

TEST_F(IsometryDecompositionTest, MultiControlledPieceOnTheSetBitsOfTheColumn)
{
    // n = 3, k = 3 (label bits "011"), step s = 2: target label 0 (qubit 2),
    // controls qubits 0 and 1, blocks three identities and G. With the
    // closing diagonal left out, the piece times the controlled G's inverse is
    // diagonal.
    IsometryDecomposition iso;
    const MatrixXcd G = tavrin_test::random_unitary(2, m_engine);
    const auto piece = iso._mc_gate(G, {2, 1, 0}, {1, 2}, 0, "011");
    EXPECT_EQ(piece.qubits().size(), 3u);
    const MatrixXcd controlled_g = tavrin_test::controlled_on(G, {0, 1}, 2, 3);
    const MatrixXcd left = circuit_unitary(piece, 3) * controlled_g.adjoint();
    // Removing the diagonal leaves only off-diagonal entries; all of them below 1e-12 means the
    // product is diagonal, so the piece equals controlled G up to a diagonal.
    const MatrixXcd off_diagonal = left - MatrixXcd(left.diagonal().asDiagonal());
    EXPECT_LT(off_diagonal.cwiseAbs().maxCoeff(), 1e-12);
}

} // namespace
