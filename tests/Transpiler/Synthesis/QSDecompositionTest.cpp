/*
 * Checks QSDecomposition, which turns an n-qubit unitary into a nested QCircuit in QSD or CSD
 * mode. The tests cover the order and text of its entry checks, the trivial results (an empty
 * circuit near the identity, one U4 for one qubit) and the handoff of two-qubit matrices to the
 * shared TwoQubitBasisDecomposer. They also check that random and structured unitaries are rebuilt
 * up to global phase with gates on at most two qubits. Some tests call the recursion steps
 * directly, since their shapes and thrown texts are part of what is checked. A fixture gives
 * reproducible random unitaries and brackets each test with set_random_seed and clear_random_seed.
 */
#include "Transpiler/Synthesis/QSDecomposition.h"
#include "Transpiler/Synthesis/TwoQubitBasisDecomposer.h"
#include "support/CircuitBuilders.h"
#include "support/EmbeddedMatrices.h"
#include "support/MatrixAssert.h"
#include "support/RandomUnitaries.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

using namespace Zorvex3;
using Eigen::MatrixXcd;
using tavrin_test::circuit_unitary;
using tavrin_test::describe;
using tavrin_test::embed;
using tavrin_test::matrices_near;
using tavrin_test::matrices_near_up_to_phase;
using tavrin_test::thrown_text;
using C = std::complex<double>;
using Qubits = std::vector<size_t>;

const double pi = std::acos(-1.0);

// Highest qubit index plus one; for example, {5, 2, 0, 4, 1, 3} gives 6.
size_t span_of(const Qubits& qubits)
{
    return *std::max_element(qubits.begin(), qubits.end()) + 1;
}

/// Nested circuits of one level, in order; a gate counts as a piece of its own.
std::vector<QCircuit> pieces(const QCircuit& circuit)
{
    std::vector<QCircuit> out;
    for (const auto& element : circuit.operations())
        out.push_back(std::get<QCircuit>(element));
    return out;
}

/// Every gate of the circuit that is an RY on `qubit` (its target).
size_t ry_count_on(const QCircuit& circuit, size_t qubit)
{
    // Counts only RY gates whose whole target list is {qubit}.
    const auto gates = circuit.gate_operations(false);
    return static_cast<size_t>(std::count_if(gates.begin(), gates.end(), [qubit](const QGate& g) {
        return g.gate_type() == RY && g.target_qubits() == Qubits{qubit};
    }));
}

class QSDecompositionTest : public ::testing::Test {
protected:
    // Each test runs between set_random_seed and clear_random_seed.
    void SetUp() override { set_random_seed(20240711); }
    void TearDown() override { clear_random_seed(); }

    // Draws a dim by dim random unitary from the fixture's engine.
    MatrixXcd unitary(Eigen::Index dim) { return tavrin_test::random_unitary(dim, m_engine); }

    SharedEngine m_engine{"QSD test unitaries", clock_seed};
};

TEST_F(QSDecompositionTest, EntryChecksInOrder)
{
    const MatrixXcd u4 = unitary(4);
    MatrixXcd not_unitary = u4;
    // A 1e-3 change to one entry is enough for the unitarity check to fail.
    not_unitary(1, 2) += 1e-3;
    struct Case {
        const char* name;
        MatrixXcd matrix;
        Qubits qubits;
        int mode;
        const char* message;
    };
    // The cases are ordered by check order. The mode is checked first, then repeated qubits, then
    // size, then unitarity. So the 6 by 6 case with repeated qubits still reports the mode. A size
    // that is not a power of two gets its own message, distinct from a power of two that disagrees
    // with the qubit count.
    const std::vector<Case> cases = {
        {"mode 0 before everything", MatrixXcd::Ones(6, 6), {1, 1}, 0, "supports qsd or csd"},
        {"mode 4", u4, {0, 1}, 4, "supports qsd or csd"},
        {"repeated qubit before the size", MatrixXcd::Ones(6, 6), {3, 3}, QSD, "input repeated qubits, need check"},
        {"6x6 on two qubits", MatrixXcd::Identity(6, 6), {0, 1}, QSD, "matrix dim need 2**qnum"},
        {"8x8 on two qubits", MatrixXcd::Identity(8, 8), {0, 1}, CSD, "matrix dim not matching qubits size"},
        {"4x4 on three qubits", u4, {0, 1, 2}, QSD, "matrix dim not matching qubits size"},
        {"empty matrix", MatrixXcd(0, 0), {}, QSD, "matrix dim not matching qubits size"},
        {"not square", MatrixXcd::Identity(4, 2), {0, 1}, QSD, "is not a unitary matrix"},
        {"not unitary", not_unitary, {0, 1}, CSD, "is not a unitary matrix"},
    };
    for (const auto& c : cases) {
        // A new decomposer for each case, so no mode stored by one case affects the next.
        QSDecomposition qsd;
        EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                      // The int cast lets values 0 and 4 through as modes.
                      qsd.synthesize_qcircuit(c.matrix, c.qubits, static_cast<DecompositionMode>(c.mode), true);
                  }),
                  c.message)
            << c.name;
    }
}

TEST_F(QSDecompositionTest, NearIdentityGivesNoGate)
{
    // The qubits are 3 plus each power of two below dim; dim 8 gives {4, 5, 7}, and dim 1 gives no
    // qubits at all.
    for (const Eigen::Index dim : {1, 2, 4, 8, 16}) {
        MatrixXcd near = MatrixXcd::Identity(dim, dim);
        near(0, 0) *= std::polar(1.0, 5e-8); // within 1e-7 entry by entry
        Qubits qubits;
        for (Eigen::Index q = 1; q < dim; q *= 2)
            qubits.push_back(static_cast<size_t>(q) + 3);
        for (const DecompositionMode mode : {QSD, CSD}) {
            QSDecomposition qsd;
            // In both modes, a change within the bound leaves a circuit with no gates.
            EXPECT_TRUE(qsd.synthesize_qcircuit(near, qubits, mode, false).gate_operations(false).empty()) << dim;
        }
    }
}

TEST_F(QSDecompositionTest, OneQubitIsOneU4WithItsPhase)
{
    Eigen::Matrix2cd diagonal;
    diagonal << std::polar(1.0, 0.3), 0, 0, std::polar(1.0, -1.1);
    for (const MatrixXcd& u : {MatrixXcd(unitary(2)), MatrixXcd(diagonal)}) {
        QSDecomposition qsd;
        // For one qubit, both modes give a single U4 equal to u, phase included, since
        // matrices_near is used here rather than the up-to-phase form.
        const auto circuit = qsd.synthesize_qcircuit(u, {4}, CSD, true);
        const auto gates = circuit.gate_operations(false);
        ASSERT_EQ(gates.size(), 1u);
        EXPECT_EQ(describe(gates[0]), "U4 4");
        EXPECT_TRUE(matrices_near(gates[0].matrix(false), u, 1e-12));
    }
    // A diagonal unitary has gamma = 0 and beta + delta = 2 arg u11 - arg det u.
    QSDecomposition qsd;
    const auto params = qsd.synthesize_qcircuit(diagonal, {0}, QSD, true).gate_operations(false)[0].parameters();
    EXPECT_DOUBLE_EQ(params[2], 0.0);
    // arg u11 = -1.1 and arg det u = 0.3 - 1.1 = -0.8, so beta + delta = -2.2 + 0.8 = -1.4.
    EXPECT_NEAR(params[1] + params[3], 2 * -1.1 - (0.3 - 1.1), 1e-12);
}

TEST_F(QSDecompositionTest, BothModesReproduceRandomUnitaries)
{
    // Qubit q of the circuit is bit q of QCircuit::matrix(); the working list
    // (reversed unless little_endian) carries bit k of the input's index on its
    // k-th qubit.
    struct Case {
        Qubits qubits;
        std::vector<bool> little_endian;
    };
    const std::vector<Case> cases = {
        {{0, 1, 2}, {true, false}},       {{4, 0, 2}, {true, false}},   {{1, 3, 0, 2}, {true, false}},
        {{0, 1, 2, 3, 4}, {true, false}}, {{5, 2, 0, 4, 1, 3}, {true}},
    };
    for (const DecompositionMode mode : {QSD, CSD}) {
        for (const auto& c : cases) {
            const MatrixXcd u = unitary(Eigen::Index{1} << c.qubits.size());
            for (const bool little_endian : c.little_endian) {
                // The widest case runs once per mode, with the other flag in CSD mode.
                const bool flag = c.little_endian.size() == 1 ? mode == QSD : little_endian;
                QSDecomposition qsd;
                const auto circuit = qsd.synthesize_qcircuit(u, c.qubits, mode, flag);
                // The call stores its mode and flag in the decomposer's members.
                EXPECT_EQ(qsd.m_mode, mode);
                EXPECT_EQ(qsd.m_little_endian, flag);
                Qubits working = c.qubits;
                if (!flag)
                    std::reverse(working.begin(), working.end());
                const size_t span = span_of(c.qubits);
                // Compared up to global phase, because the multi-qubit path does not fix the
                // phase.
                EXPECT_TRUE(matrices_near_up_to_phase(circuit_unitary(circuit, span), embed(u, working, span), 1e-8))
                    << "mode " << mode << " on " << ::testing::PrintToString(c.qubits) << ", little_endian " << flag;
                for (const auto& gate : circuit.gate_operations(false))
                    ASSERT_LE(gate.qubits_num(), 2u) << describe(gate);
            }
        }
    }
}

TEST_F(QSDecompositionTest, BothModesReproduceStructuredUnitaries)
{
    // Degenerate cosines and sines, zero blocks and exact ties: the paths a
    // random unitary never takes.
    const auto kron = [](const MatrixXcd& a, const MatrixXcd& b) {
        // Kronecker product: block (i, j) is a(i, j) * b.
        MatrixXcd k(a.rows() * b.rows(), a.cols() * b.cols());
        for (Eigen::Index i = 0; i < a.rows(); ++i)
            for (Eigen::Index j = 0; j < a.cols(); ++j)
                k.block(i * b.rows(), j * b.cols(), b.rows(), b.cols()) = a(i, j) * b;
        return k;
    };
    MatrixXcd hadamard(2, 2);
    hadamard << 1, 1, 1, -1;
    hadamard *= std::sqrt(0.5);
    MatrixXcd ccx = MatrixXcd::Identity(8, 8); // X on bit 2 where bits 0 and 1 are set: rows 3 and 7
    ccx(3, 3) = ccx(7, 7) = 0;
    ccx(3, 7) = ccx(7, 3) = 1;
    MatrixXcd shift = MatrixXcd::Zero(16, 16); // |j> -> |j + 1 mod 16>
    for (Eigen::Index j = 0; j < 16; ++j)
        shift((j + 1) % 16, j) = 1;
    MatrixXcd fourier(16, 16);
    for (Eigen::Index r = 0; r < 16; ++r)
        for (Eigen::Index c = 0; c < 16; ++c)
            fourier(r, c) = std::polar(0.25, 2 * pi * static_cast<double>(r * c) / 16);
    Eigen::VectorXcd phases(8);
    for (Eigen::Index j = 0; j < 8; ++j)
        phases[j] = std::polar(1.0, 0.4 * static_cast<double>(j * j));
    const std::vector<std::pair<const char*, MatrixXcd>> cases = {
        {"controlled-controlled X", ccx},
        {"H on three qubits", kron(hadamard, kron(hadamard, hadamard))},
        {"product of random one-qubit unitaries", kron(unitary(2), kron(unitary(2), kron(unitary(2), unitary(2))))},
        {"cyclic shift", shift},
        {"Fourier transform", fourier},
        {"diagonal phases", MatrixXcd(phases.asDiagonal())},
        {"random unitary times H on two qubits", unitary(8) * kron(hadamard * hadamard, kron(hadamard, hadamard))},
    };
    for (const auto& [name, u] : cases) {
        Qubits qubits;
        // Qubits 0..n-1 for 2^n rows, with little_endian true, so u is compared as it stands over
        // n qubits.
        for (Eigen::Index q = 1; q < u.rows(); q *= 2)
            qubits.push_back(qubits.size());
        for (const DecompositionMode mode : {QSD, CSD}) {
            QSDecomposition qsd;
            const auto circuit = qsd.synthesize_qcircuit(u, qubits, mode, true);
            EXPECT_TRUE(matrices_near_up_to_phase(circuit_unitary(circuit, qubits.size()), u, 1e-8))
                << name << " in mode " << mode;
        }
    }
}

TEST_F(QSDecompositionTest, DefaultFormUsesTheSharedTwoQubitDecomposer)
{
    const QSDecomposition qsd;
    EXPECT_EQ(qsd.m_mode, QSD);
    EXPECT_FALSE(qsd.m_little_endian);
    // By default, the decomposer points at the shared singleton.
    EXPECT_EQ(qsd.m_two_qubit_decomposer, &TwoQubitBasisDecomposer::getInstance());
}

TEST_F(QSDecompositionTest, TwoQubitsGoToTheTwoQubitDecomposerInBothModes)
{
    const MatrixXcd u = unitary(4);
    for (const DecompositionMode mode : {QSD, CSD}) {
        QSDecomposition qsd{mode, true, nullptr}; // a cleared pointer means the shared decomposer
        const auto circuit = qsd.synthesize_qcircuit(u, {5, 2}, mode, true);
        // A two-qubit matrix comes back as one nested piece holding only CZ and U4, with at most
        // three CZ.
        ASSERT_EQ(pieces(circuit).size(), 1u);
        size_t cz = 0;
        for (const auto& gate : circuit.gate_operations(false)) {
            EXPECT_TRUE(gate.gate_type() == CZ || gate.gate_type() == U4) << describe(gate);
            cz += gate.gate_type() == CZ ? 1 : 0;
        }
        EXPECT_LE(cz, 3u);
        // Qubit 5 holds input bit 0 and qubit 2 holds bit 1 in a six-qubit span.
        EXPECT_TRUE(matrices_near_up_to_phase(circuit_unitary(circuit, 6), embed(u, {5, 2}, 6), 1e-8));
    }
}

TEST_F(QSDecompositionTest, CosineSineModeOnThreeQubitsHasSevenPiecesInOrder)
{
    // In time order: uc on q0, RY multiplexer on q1, uc, RY multiplexer on q2,
    // uc, RY multiplexer on q1, uc; every uc over four blocks controlled by q1, q2.
    const Qubits q = {6, 2, 4};
    QSDecomposition qsd;
    const auto circuit = qsd.synthesize_qcircuit(unitary(8), q, CSD, true);
    // The top level holds three pieces, and the first and last each split into three more;
    // flattened in time order, that gives seven.
    const auto top = pieces(circuit);
    ASSERT_EQ(top.size(), 3u);
    const auto right = pieces(top[0]);
    const auto left = pieces(top[2]);
    ASSERT_EQ(right.size(), 3u);
    ASSERT_EQ(left.size(), 3u);
    const std::vector<QCircuit> seven = {right[0], right[1], right[2], top[1], left[0], left[1], left[2]};
    // Each even piece has four U4 on q[0], one per block, and no RY on the other qubits.
    for (const size_t i : {0u, 2u, 4u, 6u}) {
        const auto gates = seven[i].gate_operations(false);
        const size_t u4_on_q0 = static_cast<size_t>(std::count_if(gates.begin(), gates.end(), [&](const QGate& g) {
            return g.gate_type() == U4 && g.target_qubits() == Qubits{q[0]};
        }));
        EXPECT_EQ(u4_on_q0, 4u) << "piece " << i;
        EXPECT_EQ(ry_count_on(seven[i], q[1]) + ry_count_on(seven[i], q[2]), 0u) << "piece " << i;
    }
    // Each odd piece holds only CNOT and RY on its own target, and at least one RY.
    for (const auto& [i, target] : {std::pair<size_t, size_t>{1, q[1]}, {3, q[2]}, {5, q[1]}}) {
        const auto gates = seven[i].gate_operations(false);
        EXPECT_GT(ry_count_on(seven[i], target), 0u) << "piece " << i;
        for (const auto& g : gates)
            EXPECT_TRUE(g.gate_type() == CNOT || (g.gate_type() == RY && g.target_qubits() == Qubits{target}))
                << "piece " << i << ": " << describe(g);
    }
}

TEST_F(QSDecompositionTest, BlockDiagonalSkipsTheCosineSineStep)
{
    // The CSD's RY multiplexer would act on the most significant qubit, 2.
    MatrixXcd u = MatrixXcd::Zero(8, 8);
    // Two random 4 by 4 blocks on the diagonal make u block diagonal on bit 2.
    u.topLeftCorner(4, 4) = unitary(4);
    u.bottomRightCorner(4, 4) = unitary(4);
    u(5, 1) = 5e-9; // below the bound, so still block diagonal
    for (const DecompositionMode mode : {QSD, CSD}) {
        QSDecomposition qsd;
        const auto circuit = qsd.synthesize_qcircuit(u, {0, 1, 2}, mode, true);
        // No RY on qubit 2 shows that the cosine-sine multiplexer was skipped, leaving only the
        // three pieces of demultiplexing.
        EXPECT_EQ(ry_count_on(circuit, 2), 0u) << mode;
        EXPECT_EQ(pieces(circuit).size(), 3u) << mode; // the demultiplexing itself
        // circuit.matrix() can be compared directly because qubit q is bit q here. The tolerance
        // is looser because u is only unitary to about 5e-9.
        EXPECT_TRUE(matrices_near_up_to_phase(circuit.matrix(), u, 1e-7)) << mode;
    }
}

TEST_F(QSDecompositionTest, ShannonDemultiplexingOfTwoBlocks)
{
    // Blocks act on qubit 3, the block index is qubit 1.
    const Qubits q = {3, 1};
    const auto block_diagonal = [](const MatrixXcd& u0, const MatrixXcd& u1) {
        MatrixXcd m = MatrixXcd::Zero(4, 4);
        m.topLeftCorner(2, 2) = u0;
        m.bottomRightCorner(2, 2) = u1;
        return m;
    };
    QSDecomposition qsd;
    const MatrixXcd u0 = unitary(2), u1 = unitary(2);
    const auto general = qsd._qs_demultiplex({u0, u1}, q);
    // A general pair of blocks splits into three pieces.
    ASSERT_EQ(pieces(general).size(), 3u);
    EXPECT_TRUE(matrices_near_up_to_phase(circuit_unitary(general, 4), embed(block_diagonal(u0, u1), q, 4), 1e-10));

    // Equal blocks: X = I is Hermitian, every d_k is 1 and no rotation is left.
    const auto equal = qsd._qs_demultiplex({u0, u0}, q);
    // Piece 1 is the middle rotation part of the demultiplexing.
    for (const auto& gate : pieces(equal)[1].gate_operations(false))
        EXPECT_NE(gate.gate_type(), RZ) << describe(gate);
    EXPECT_TRUE(matrices_near_up_to_phase(circuit_unitary(equal, 4), embed(block_diagonal(u0, u0), q, 4), 1e-10));

    // Blocks whose quotient is Hermitian with negative eigenvalues: d_k = i.
    Eigen::Matrix2cd z;
    z << 1, 0, 0, -1;
    const auto hermitian = qsd._qs_demultiplex({u0 * z, u0}, q);
    EXPECT_TRUE(
        matrices_near_up_to_phase(circuit_unitary(hermitian, 4), embed(block_diagonal(u0 * z, u0), q, 4), 1e-10));

    // More than two blocks throws with this exact text, including its trailing space.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { qsd._qs_demultiplex({u0, u1, u0}, q); }), "um_vec size != 2 ");
}

TEST_F(QSDecompositionTest, CosineSineFactorsAndAngles)
{
    QSDecomposition qsd;
    // Runs one cosine-sine split and checks the appended angles, their range, the order of their
    // cosines, the unitarity of all four factors and the block rebuild. It returns the new angles,
    // or an empty list when their count is wrong, so the loops below then check nothing.
    const auto check = [&](const MatrixXcd& u, const char* name) {
        MatrixXcd L0, L1, R0, R1;
        // The seed value 9.0 must survive, which shows the call appends rather than replaces.
        std::vector<double> theta = {9.0}; // appended to, not replaced
        qsd._cosine_sine_decomposition(u, L0, L1, theta, R0, R1);
        // p is the half size; 8 by 8 gives four angles.
        const Eigen::Index p = u.rows() / 2;
        EXPECT_EQ(theta.size(), static_cast<size_t>(p) + 1) << name;
        // Returning early keeps the loop from reading past a short theta.
        if (theta.size() != static_cast<size_t>(p) + 1)
            return std::vector<double>{};
        EXPECT_EQ(theta[0], 9.0);
        Eigen::VectorXd c(p), s(p);
        for (Eigen::Index k = 0; k < p; ++k) {
            const double t = theta[static_cast<size_t>(k) + 1];
            EXPECT_GE(t, 0.0) << name;
            EXPECT_LE(t, pi / 2) << name;
            c[k] = std::cos(t);
            s[k] = std::sin(t);
            if (k > 0) {
                // Cosine falls on [0, pi/2], so ascending cosines mean the angles never increase.
                EXPECT_LE(c[k - 1], c[k] + 1e-12) << name << ": cosines ascend";
            }
        }
        for (const MatrixXcd* f : {&L0, &L1, &R0, &R1})
            EXPECT_TRUE(f->isUnitary(1e-10)) << name;
        const MatrixXcd cosines = c.cast<C>().asDiagonal();
        const MatrixXcd sines = s.cast<C>().asDiagonal();
        MatrixXcd rebuilt(2 * p, 2 * p);
        // The block layout the split must satisfy: [[L0 C R0, -L0 S R1], [L1 S R0, L1 C R1]].
        rebuilt << L0 * cosines * R0, -(L0 * sines * R1), L1 * sines * R0, L1 * cosines * R1;
        EXPECT_TRUE(matrices_near(rebuilt, u, 1e-10)) << name;
        return std::vector<double>(theta.begin() + 1, theta.end());
    };
    check(unitary(8), "random 8x8");
    check(unitary(16), "random 16x16");

    // [[0, -I], [I, 0]] has no cosine: every angle is pi/2; the identity none.
    MatrixXcd swap_like = MatrixXcd::Zero(4, 4);
    swap_like.topRightCorner(2, 2) = -MatrixXcd::Identity(2, 2);
    swap_like.bottomLeftCorner(2, 2) = MatrixXcd::Identity(2, 2);
    for (const double t : check(swap_like, "no cosine"))
        EXPECT_NEAR(t, pi / 2, 1e-12);
    for (const double t : check(MatrixXcd::Identity(4, 4), "identity"))
        EXPECT_NEAR(t, 0, 1e-12);
    // Equal cosines and sines: the tie takes the cosine formula.
    const MatrixXcd hadamard_like =
        std::sqrt(0.5) * (MatrixXcd(4, 4) << 1, 0, -1, 0, 0, 1, 0, -1, 1, 0, 1, 0, 0, 1, 0, 1).finished();
    for (const double t : check(hadamard_like, "equal halves"))
        EXPECT_NEAR(t, pi / 4, 1e-12);
}

TEST_F(QSDecompositionTest, RecursionStepsRefuseShapesThatDoNotFitTheirQubits)
{
    // The steps index qubits by matrix bits; a mismatch would read past the list.
    QSDecomposition qsd;
    const MatrixXcd u2 = unitary(2), u4 = unitary(4);
    // Each call pairs a matrix or block list with a qubit list whose size disagrees with it.
    EXPECT_THROW(qsd._decompose(unitary(8), {0, 1}), std::invalid_argument);
    EXPECT_THROW(qsd._decompose(MatrixXcd::Identity(6, 6), {0, 1, 2}), std::invalid_argument);
    EXPECT_THROW(qsd._qs_demultiplex({u2, u2}, {0, 1, 2}), std::invalid_argument);
    EXPECT_THROW(qsd._qs_demultiplex({u2, u4}, {0, 1}), std::invalid_argument);
    // _qs_demultiplex accepts two 2 by 2 blocks on two qubits above, yet _cs_demultiplex refuses
    // that same shape on the next lines.
    EXPECT_THROW(qsd._cs_demultiplex({u4, u4}, {0, 1}), std::invalid_argument);
    EXPECT_THROW(qsd._cs_demultiplex({u4, u4, u4}, {0, 1, 2, 3}), std::invalid_argument);
    EXPECT_THROW(qsd._cs_demultiplex({u2, u2}, {0, 1}), std::invalid_argument);
    MatrixXcd L0, L1, R0, R1;
    std::vector<double> theta;
    // An odd dimension cannot be split into halves.
    EXPECT_THROW(qsd._cosine_sine_decomposition(MatrixXcd::Identity(3, 3), L0, L1, theta, R0, R1),
                 std::invalid_argument);
}

TEST_F(QSDecompositionTest, UnknownStoredModeIsReported)
{
    QSDecomposition qsd;
    // Setting the member directly skips the mode check in synthesize_qcircuit, so _demultiplex
    // meets the bad mode itself.
    qsd.m_mode = static_cast<DecompositionMode>(7);
    tavrin_test::StderrCapture capture;
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  qsd._demultiplex({unitary(2), unitary(2)}, {0, 1});
              }),
              "QSDecomposition DecompositionMode error.");
    const std::string report = capture.text();
    EXPECT_NE(report.find("Decomposition"), std::string::npos) << report;
    // The report is matched with its leading space and trailing newline.
    EXPECT_NE(report.find(" _demultiplex QSDecomposition DecompositionMode error.\n"), std::string::npos) << report;
}

} // namespace
