/*
 * Checks the uniformly controlled gate decompositions against matrices built here. multiplexed
 * builds the block-diagonal gate, diagonal_operator builds a diagonal over explicit qubits, ry and
 * rz give the rotation blocks, and the fixture draws seeded angles and random unitaries. The tests
 * move from the Gray code and angle transform helpers, through gate lists traced by hand, to
 * whole-circuit matrices for RY, RZ, diagonal and general single-qubit multiplexors. Each is
 * compared exactly, up to global phase, or up to a trailing diagonal, as its decomposition
 * promises. The last tests check which bad inputs throw which exception and message, and whether a
 * report line reaches stderr.
 */
#include "Utils/UniformlyControlledGates.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Utils/RandomEngine.h"
#include "support/CircuitBuilders.h"
#include "support/MatrixAssert.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>

namespace {

using namespace Zorvex3;
using tavrin_test::describe;
using tavrin_test::matrices_near;
using tavrin_test::matrices_near_up_to_phase;
using tavrin_test::thrown_text;
using C = std::complex<double>;
using Qubits = std::vector<size_t>;
using Texts = std::vector<std::string>;

const double pi = std::acos(-1.0);

// Operators cover qubits 0 through the highest one used, so a matrix has size 2^(highest + 1); for
// example, controls {3, 1} with target 2 span 4 qubits.
size_t qubit_span(const Qubits& controls, size_t target)
{
    size_t highest = target;
    for (const size_t c : controls)
        highest = std::max(highest, c);
    return highest + 1;
}

/// The uniformly controlled gate over qubits 0 .. span-1 (qubit q is bit q):
/// blocks[j] acts on the target where control b holds bit b of j.
Eigen::MatrixXcd multiplexed(const Qubits& controls, size_t target, const std::vector<Eigen::Matrix2cd>& blocks,
                             size_t span)
{
    const auto dim = static_cast<Eigen::Index>(size_t{1} << span);
    Eigen::MatrixXcd op = Eigen::MatrixXcd::Zero(dim, dim);
    for (Eigen::Index column = 0; column < dim; ++column) {
        const auto basis = static_cast<size_t>(column);
        // For controls {3, 1}, target 2 and column 10 (binary 1010), qubit 3 gives bit 0 of j and
        // qubit 1 gives bit 1, so j = 3. The target bit is 0, so rows 10 and 14 receive
        // blocks[3](0,0) and blocks[3](1,0).
        size_t j = 0;
        for (size_t b = 0; b < controls.size(); ++b)
            j |= ((basis >> controls[b]) & 1U) << b;
        const size_t in = (basis >> target) & 1U;
        for (size_t out = 0; out < 2; ++out) {
            // The row keeps every bit but the target's, which is set to out, so qubits outside the
            // controls and target pass through; all other entries of the column stay zero.
            const size_t row = (basis & ~(size_t{1} << target)) | (out << target);
            op(static_cast<Eigen::Index>(row), column) =
                blocks[j](static_cast<Eigen::Index>(out), static_cast<Eigen::Index>(in));
        }
    }
    return op;
}

/// diag(entries) over qubits 0 .. span-1, qubits[b] being bit b of the entry index.
Eigen::MatrixXcd diagonal_operator(const Qubits& qubits, const std::vector<C>& entries, size_t span)
{
    const auto dim = static_cast<Eigen::Index>(size_t{1} << span);
    Eigen::MatrixXcd op = Eigen::MatrixXcd::Zero(dim, dim);
    for (Eigen::Index i = 0; i < dim; ++i) {
        // The entry index m gathers bit qubits[b] of i into bit b. With qubits {2, 0}, i = 5 gives
        // m = 3 and i = 4 gives m = 1.
        size_t m = 0;
        for (size_t b = 0; b < qubits.size(); ++b)
            m |= ((static_cast<size_t>(i) >> qubits[b]) & 1U) << b;
        op(i, i) = entries[m];
    }
    return op;
}

// RY(theta) built from cos and sin of theta / 2, the exact block the RY decompositions are
// compared against.
Eigen::Matrix2cd ry(double theta)
{
    Eigen::Matrix2cd m;
    m << std::cos(theta / 2), -std::sin(theta / 2), std::sin(theta / 2), std::cos(theta / 2);
    return m;
}

// diag(e^(-i theta/2), e^(i theta/2)), the exact block for the RZ decompositions.
Eigen::Matrix2cd rz(double theta)
{
    Eigen::Matrix2cd m;
    m << std::polar(1.0, -theta / 2), 0, 0, std::polar(1.0, theta / 2);
    return m;
}

// The circuit's gates as a list from gate_operations(false), used to compare gate sequences
// through describe.
std::vector<QGate> flat(const QCircuit& circuit)
{
    return circuit.gate_operations(false);
}

/// Seeded draws for the random cases, from the one place every random source
/// is seeded.
class UniformlyControlled : public ::testing::Test {
protected:
    // Every test in the fixture starts from the same global seed, and TearDown clears it, so
    // m_engine's draws, and with them the random cases, repeat across runs.
    void SetUp() override { set_random_seed(20240624); }
    void TearDown() override { clear_random_seed(); }

    // count angles, each uniform in [-pi, pi), drawn in order from m_engine.
    std::vector<double> angles(size_t count)
    {
        std::vector<double> values(count);
        for (auto& v : values)
            v = m_engine.uniform(-pi, pi);
        return values;
    }

    /// A unitary from the QR factors of a complex Gaussian matrix, turned by a
    /// random global phase.
    Eigen::Matrix2cd unitary()
    {
        Eigen::Matrix2cd g;
        for (Eigen::Index i = 0; i < 4; ++i)
            g(i) = C(gaussian(), gaussian());
        // The Q factor of a QR factorisation is unitary, so the result is unitary for any draw.
        // The random phase lets exact comparisons also check that a decomposition keeps the phase.
        const Eigen::Matrix2cd q = Eigen::HouseholderQR<Eigen::Matrix2cd>(g).householderQ();
        return std::polar(1.0, m_engine.uniform(-pi, pi)) * q;
    }

private:
    double gaussian()
    {
        // A standard normal draw that uses the engine's generator through draw_with.
        return m_engine.draw_with([](std::mt19937_64& e) { return std::normal_distribution<double>()(e); });
    }

    SharedEngine m_engine{"uniformly controlled gates test", clock_seed};
};

TEST(GrayCode, CodesAndMatrixEntries)
{
    // gray(i) = i XOR (i >> 1); for example, gray(3) = 3 ^ 1 = 2 and gray(4) = 4 ^ 2 = 6.
    EXPECT_EQ(_gray_code(3), (std::vector<int>{0, 1, 3, 2, 6, 7, 5, 4}));
    EXPECT_EQ(_gray_code(0), (std::vector<int>{0}));

    // Long enough for the parallel loop: every code once, neighbours one bit apart.
    const auto codes = _gray_code(18);
    ASSERT_EQ(codes.size(), size_t{1} << 18);
    std::vector<bool> seen(codes.size(), false);
    for (size_t i = 0; i < codes.size(); ++i) {
        // The seen check rules out repeats, so all 2^18 values appear once. Then change & (change
        // - 1) == 0 means exactly one bit flips, and the modulo also checks the wrap from the last
        // code back to 0.
        ASSERT_FALSE(seen[static_cast<size_t>(codes[i])]) << i;
        seen[static_cast<size_t>(codes[i])] = true;
        const int change = codes[i] ^ codes[(i + 1) % codes.size()];
        ASSERT_EQ(change & (change - 1), 0) << i;
    }
    // A negative width and a width of 31 are refused.
    EXPECT_THROW(_gray_code(-1), std::invalid_argument);
    EXPECT_THROW(_gray_code(31), std::invalid_argument);

    // Entry (a, b) is expected to be -1 raised to the number of set bits in a AND gray(b); a = 0
    // shares no bit with any code, so every entry is 1, and (1, 1) shares one bit.
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(_matrix_M_entry(0, b), 1) << b;
    EXPECT_EQ(_matrix_M_entry(1, 1), -1);
    EXPECT_EQ(_matrix_M_entry(2, 3), -1); // gray(3) = 2
    EXPECT_EQ(_matrix_M_entry(3, 2), 1);  // 3 AND gray(2) = 3: two bits
    EXPECT_EQ(_matrix_M_entry(7, 5), -1); // gray(5) = 7: three bits
}

TEST(GrayCode, AngleTransformByHand)
{
    // One control: the half sum and the half difference.
    const auto one = _compute_theta({0.5, 0.25});
    ASSERT_EQ(one.size(), 2u);
    // 0.375 = (0.5 + 0.25) / 2 and 0.125 = (0.5 - 0.25) / 2.
    EXPECT_DOUBLE_EQ(one[0], 0.375);
    EXPECT_DOUBLE_EQ(one[1], 0.125);
    // Equal angles leave only the first step.
    EXPECT_EQ(_compute_theta({0.7, 0.7, 0.7, 0.7}), (std::vector<double>{0.7, 0, 0, 0}));
    // An empty list gives an empty result rather than an error.
    EXPECT_TRUE(_compute_theta({}).empty());
}

TEST_F(UniformlyControlled, AngleTransformIsTheWalshTransformInGrayOrder)
{
    // theta[i] = W[gray(i)] / N with W the Walsh-Hadamard transform of the
    // angles, computed here by butterflies. 512 angles take the parallel loop.
    for (const size_t n : {3u, 9u}) {
        const size_t count = size_t{1} << n;
        const auto alpha = angles(count);
        std::vector<double> walsh = alpha;
        // In-place butterflies: each pass replaces pairs (k, k + half) with their sum and
        // difference, giving the unnormalised Walsh-Hadamard transform in natural order. For two
        // angles walsh = (a0 + a1, a0 - a1), and dividing by 2 gives the by-hand result above.
        for (size_t half = 1; half < count; half *= 2)
            for (size_t block = 0; block < count; block += 2 * half)
                for (size_t k = block; k < block + half; ++k) {
                    const double a = walsh[k], b = walsh[k + half];
                    walsh[k] = a + b;
                    walsh[k + half] = a - b;
                }
        const auto theta = _compute_theta(alpha);
        ASSERT_EQ(theta.size(), count);
        for (size_t i = 0; i < count; ++i)
            ASSERT_NEAR(theta[i], walsh[i ^ (i >> 1)] / static_cast<double>(count), 1e-12) << n << " bits, step " << i;
    }
}

TEST(UcrzDecomposition, GateListsByHand)
{
    struct Case {
        const char* name;
        Qubits controls;
        std::vector<double> angles;
        Texts gates;
        std::vector<double> rotation_angles;
    };
    const double a = 0.9;
    // Each rotation RZ(theta[i]) on target 1 is followed by a CNOT from the control whose bit
    // changes between gray(i) and gray(i + 1), wrapping at the end. With controls {5, 0, 3} the
    // changing bits are 0, 1, 0, 2, 0, 1, 0, 2, which gives controls 5, 0, 5, 3, 5, 0, 5, 3.
    // Rotations with angle 0, or within tolerance, are left out while their CNOTs remain.
    const std::vector<Case> cases = {
        {"no control", {}, {0.3}, {"RZ 1"}, {0.3}},
        {"no control, angle within tolerance", {}, {1e-11}, {}, {}},
        {"equal angles", {4, 0}, {a, a, a, a}, {"RZ 1", "CNOT 4,1", "CNOT 0,1", "CNOT 4,1", "CNOT 0,1"}, {a}},
        {"zero angles", {4, 0}, {0, 0, 0, 0}, {"CNOT 4,1", "CNOT 0,1", "CNOT 4,1", "CNOT 0,1"}, {}},
        {"three controls",
         {5, 0, 3},
         std::vector<double>(8, 0.0),
         {"CNOT 5,1", "CNOT 0,1", "CNOT 5,1", "CNOT 3,1", "CNOT 5,1", "CNOT 0,1", "CNOT 5,1", "CNOT 3,1"},
         {}},
    };
    for (const auto& c : cases) {
        const auto gates = flat(ucrz_decomposition(c.controls, 1, c.angles));
        EXPECT_EQ(describe(gates), c.gates) << c.name;
        std::vector<double> rotation_angles;
        // Only RZ angles are collected and compared exactly; for equal angles theta[0] must be a
        // itself.
        for (const auto& gate : gates)
            if (gate.gate_type() == RZ)
                rotation_angles.push_back(gate.parameters().at(0));
        EXPECT_EQ(rotation_angles, c.rotation_angles) << c.name;
    }
}

TEST_F(UniformlyControlled, RotationsEqualTheMultiplexedRotationExactly)
{
    struct Case {
        Qubits controls;
        size_t target;
    };
    // Controls in unsorted order.
    const std::vector<Case> cases = {{{}, 1}, {{2}, 0}, {{0}, 2}, {{3, 1}, 2}, {{2, 0, 3}, 1}, {{5, 1, 3, 0, 4}, 2}};
    using Decomposition = std::function<QCircuit(Qubits, size_t, std::vector<double>)>;
    using Rotation = std::function<Eigen::Matrix2cd(double)>;
    const std::vector<std::tuple<const char*, Decomposition, Rotation>> kinds = {{"RY", ucry_decomposition, ry},
                                                                                 {"RZ", ucrz_decomposition, rz}};
    // Both rotation kinds share the cases, and matrices_near without phase freedom requires the
    // decomposition to match the multiplexed gate including its global phase.
    for (const auto& [name, decompose, rotation] : kinds) {
        for (const auto& c : cases) {
            // One angle per block index, 2^(number of controls), for example 32 for the
            // five-control case. The unsorted controls check that bit b of the index follows
            // controls[b] as given.
            const auto alpha = angles(size_t{1} << c.controls.size());
            std::vector<Eigen::Matrix2cd> blocks;
            for (const double angle : alpha)
                blocks.push_back(rotation(angle));
            const QCircuit circuit = decompose(c.controls, c.target, alpha);
            const size_t span = qubit_span(c.controls, c.target);
            EXPECT_TRUE(matrices_near(circuit.matrix(), multiplexed(c.controls, c.target, blocks, span), 1e-12))
                << name << " with " << c.controls.size() << " controls";
        }
    }
}

TEST_F(UniformlyControlled, UcryCircuitSortsItsControlsSmallestMostSignificant)
{
    const auto alpha = angles(4);
    const QCircuit circuit = ucry_circuit({5, 2}, 0, alpha);
    const auto& elements = circuit.operations();
    // Four control patterns, each as three elements: a nested circuit of X gates, the doubly
    // controlled RY, and the same X circuit again, so 12 in all.
    ASSERT_EQ(elements.size(), 12u);
    const auto x_gates = [&](size_t element) { return describe(flat(std::get<QCircuit>(elements[element]))); };
    for (size_t p = 0; p < 4; ++p) {
        const auto& rotation = std::get<QGate>(elements[3 * p + 1]);
        // Controls are listed sorted as 2,5 whatever order was given, and pattern p takes
        // alpha[p].
        EXPECT_EQ(describe(rotation), "RY 0 c=2,5") << p;
        EXPECT_EQ(rotation.parameters(), std::vector<double>{alpha[p]}) << p;
        // The X circuit after the rotation undoes the one before it, so both must be identical.
        EXPECT_EQ(x_gates(3 * p), x_gates(3 * p + 2)) << p;
    }
    // X marks the controls whose character in the pattern is 0, so the rotation fires only on that
    // pattern; p = 0 flips both.
    EXPECT_EQ(x_gates(0), (Texts{"X 2", "X 5"}));
    EXPECT_EQ(x_gates(3), Texts{"X 2"}); // p = 1: characters "01"
    EXPECT_EQ(x_gates(9), Texts{});      // p = 3: empty, still appended

    // Qubit 2 is bit 1 of the pattern, qubit 5 bit 0.
    std::vector<Eigen::Matrix2cd> blocks;
    for (const double angle : alpha)
        blocks.push_back(ry(angle));
    // Span 6, because qubit 5 is the highest.
    EXPECT_TRUE(matrices_near(circuit.matrix(), multiplexed({5, 2}, 0, blocks, 6), 1e-12));

    const auto three = angles(8);
    blocks.clear();
    for (const double angle : three)
        blocks.push_back(ry(angle));
    // The sorted controls 0, 2, 3 put qubit 0 in the most significant bit, which is the bit order
    // {3, 2, 0} of multiplexed.
    EXPECT_TRUE(matrices_near(ucry_circuit({3, 0, 2}, 1, three).matrix(), multiplexed({3, 2, 0}, 1, blocks, 4), 1e-12));

    // With no control the pattern is empty, so both X circuits are empty around a plain RY.
    const QCircuit bare = ucry_circuit({}, 1, {0.0});
    ASSERT_EQ(bare.operations().size(), 3u);
    EXPECT_TRUE(std::get<QCircuit>(bare.operations()[0]).operations().empty());
    EXPECT_EQ(describe(std::get<QGate>(bare.operations()[1])), "RY 1");
    EXPECT_TRUE(std::get<QCircuit>(bare.operations()[2]).operations().empty());
}

TEST_F(UniformlyControlled, DiagonalEqualsTheDiagonalWithoutItsMeanPhase)
{
    const std::vector<Qubits> qubit_lists = {{1}, {2, 0}, {0, 3, 1}, {3, 0, 4, 1}};
    for (const auto& qubits : qubit_lists) {
        const auto phases = angles(size_t{1} << qubits.size());
        std::vector<C> entries;
        double mean = 0;
        // mean is the average phase. The decomposition is expected to drop it as a global phase,
        // so the expected matrix is diag(entries) times e^(-i mean).
        for (const double phase : phases) {
            entries.push_back(std::polar(1.0, phase));
            mean += phase / static_cast<double>(phases.size());
        }
        const QCircuit circuit = diagonal_decomposition(qubits, entries);
        EXPECT_EQ(circuit.operations().size(), qubits.size()) << "one nested circuit per qubit";
        const size_t span = *std::max_element(qubits.begin(), qubits.end()) + 1;
        const Eigen::MatrixXcd expected = std::polar(1.0, -mean) * diagonal_operator(qubits, entries, span);
        EXPECT_TRUE(matrices_near(circuit.matrix(), expected, 1e-12)) << qubits.size() << " qubits";
    }
}

TEST(DiagonalDecomposition, StagesByHand)
{
    // Phases (0, 0, 0, pi) on (3, 1). Stage 0 on target 3, control 1, angles
    // (0, pi): thetas (pi/2, -pi/2). Stage 1 on target 1: the means 0 and pi/2
    // give the angle pi/2.
    const QCircuit circuit = diagonal_decomposition({3, 1}, {1, 1, 1, -1});
    ASSERT_EQ(circuit.operations().size(), 2u);
    const auto stage0 = flat(std::get<QCircuit>(circuit.operations()[0]));
    const auto stage1 = flat(std::get<QCircuit>(circuit.operations()[1]));
    EXPECT_EQ(describe(stage0), (Texts{"RZ 3", "CNOT 1,3", "RZ 3", "CNOT 1,3"}));
    EXPECT_DOUBLE_EQ(stage0[0].parameters()[0], pi / 2);
    EXPECT_DOUBLE_EQ(stage0[2].parameters()[0], -pi / 2);
    EXPECT_EQ(describe(stage1), Texts{"RZ 1"});
    EXPECT_DOUBLE_EQ(stage1[0].parameters()[0], pi / 2);

    // A single entry is only a global phase, so no gate remains. 1.00000000005 counts as unit
    // modulus within tolerance.
    EXPECT_TRUE(diagonal_decomposition({4}, {C(0, 1)}).operations().empty());
    EXPECT_TRUE(diagonal_decomposition({}, {}).operations().empty());
    EXPECT_NO_THROW(diagonal_decomposition({0}, {1.00000000005, 1}));
}

TEST(DiagonalDecomposition, BadSizesAndEntries)
{
    {
        // A size that is not a power of two throws with no report line. A bad entry, off unit
        // modulus or NaN, throws "val error" after a line in the file, line, function, message
        // format.
        tavrin_test::StderrCapture capture;
        EXPECT_EQ(thrown_text<std::runtime_error>([] {
                      diagonal_decomposition({0, 1}, {1, 1, 1});
                  }),
                  "diag size must be 2^k");
        EXPECT_EQ(capture.text(), "") << "no report line for the size";
    }
    for (const C bad : {C(1.001, 0), C(std::nan(""), 0)}) {
        tavrin_test::StderrCapture capture;
        EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                      diagonal_decomposition({0, 1}, {1, 1, bad, 1});
                  }),
                  "val error");
        EXPECT_TRUE(std::regex_match(
            capture.text(), std::regex("UniformlyControlledGates\\.cpp [0-9]+ diagonal_decomposition val error\n")))
            << capture.text();
    }
}

TEST_F(UniformlyControlled, UcDecompositionOfOneMatrixIsOneU4)
{
    Eigen::Matrix2cd x;
    x << 0, 1, 1, 0;
    // With no control, both flags give one U4 on qubit 3 with the same parameters.
    for (const bool up_to_diagonal : {false, true}) {
        const QCircuit circuit = uc_decomposition({}, 3, {Eigen::MatrixXcd(x)}, up_to_diagonal);
        ASSERT_EQ(circuit.operations().size(), 1u);
        const auto& gate = std::get<QGate>(circuit.operations()[0]);
        EXPECT_EQ(describe(gate), "U4 3");
        const std::vector<double> expected{pi / 2, -pi, pi, 0};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(gate.parameters()[i] + 1, expected[i] + 1) << i; // +1 compares the 0 absolutely
    }
    const Eigen::Matrix2cd u = unitary();
    const QCircuit circuit = uc_decomposition({}, 0, {Eigen::MatrixXcd(u)}, false);
    EXPECT_TRUE(matrices_near(circuit.matrix(), u, 1e-12)) << "the phase is kept";
}

TEST_F(UniformlyControlled, UcDecompositionRealisesTheGate)
{
    struct Case {
        Qubits controls;
        size_t target;
    };
    const std::vector<Case> cases = {{{1}, 0}, {{0}, 2}, {{3, 1}, 2}, {{0, 2}, 1}, {{2, 0, 3}, 1}};
    for (const auto& c : cases) {
        std::vector<Eigen::Matrix2cd> blocks;
        std::vector<Eigen::MatrixXcd> matrices;
        // One random unitary per block index, kept both as a 2x2 block for multiplexed and as a
        // dynamic matrix for uc_decomposition.
        for (size_t j = 0; j < (size_t{1} << c.controls.size()); ++j) {
            blocks.push_back(unitary());
            matrices.emplace_back(blocks.back());
        }
        const size_t span = qubit_span(c.controls, c.target);
        const Eigen::MatrixXcd gate = multiplexed(c.controls, c.target, blocks, span);

        const QCircuit whole = uc_decomposition(c.controls, c.target, matrices, false);
        // Without the diagonal flag the circuit must realise the gate up to one global phase.
        EXPECT_TRUE(matrices_near_up_to_phase(whole.matrix(), gate, 1e-10)) << c.controls.size() << " controls";

        // Up to a diagonal that follows: gate = diagonal * circuit.
        const QCircuit partial = uc_decomposition(c.controls, c.target, matrices, true);
        // If gate = D * P with P unitary, then gate * P^dagger = D. So rest must be diagonal with
        // entries of modulus 1; the two checks bound the off-diagonal part and each |entry| - 1.
        const Eigen::MatrixXcd rest = gate * partial.matrix().adjoint();
        Eigen::MatrixXcd off_diagonal = rest;
        off_diagonal.diagonal().setZero();
        EXPECT_LT(off_diagonal.cwiseAbs().maxCoeff(), 1e-10) << c.controls.size() << " controls";
        EXPECT_LT((rest.diagonal().cwiseAbs().array() - 1).abs().maxCoeff(), 1e-10);
    }
}

TEST_F(UniformlyControlled, UcDecompositionGateLists)
{
    Eigen::Matrix2cd x;
    x << 0, 1, 1, 0;
    const std::vector<Eigen::MatrixXcd> controlled_x = {Eigen::Matrix2cd::Identity(), x};
    const QCircuit one = uc_decomposition({2}, 0, controlled_x, false);
    ASSERT_EQ(one.operations().size(), 4u);
    // For blocks {I, X} on control 2 the sequence is U4, CNOT 2,0, U4, then the diagonal.
    EXPECT_EQ(describe(std::get<QGate>(one.operations()[1])), "CNOT 2,0");
    EXPECT_EQ(one.operations()[3].index(), 1u) << "the diagonal comes last, as one nested circuit";
    Eigen::MatrixXcd cnot = Eigen::MatrixXcd::Zero(8, 8);
    // The reference CNOT has control qubit 2 and target qubit 0: column i goes to i ^ 1 when bit 2
    // is set, so 5 goes to 4 and 3 stays at 3.
    for (Eigen::Index i = 0; i < 8; ++i)
        cnot((i & 4) ? (i ^ 1) : i, i) = 1;
    EXPECT_TRUE(matrices_near_up_to_phase(one.matrix(), cnot, 1e-12));

    std::vector<Eigen::MatrixXcd> four;
    for (int j = 0; j < 4; ++j)
        four.emplace_back(unitary());
    const QCircuit two = uc_decomposition({3, 0}, 1, four, true);
    // Two controls interleave four U4 with CNOTs from the controls whose Gray bit changes. Bits 0,
    // 1, 0 give controls 3, 0, 3, and with up_to_diagonal set the trailing diagonal is left out.
    EXPECT_EQ(describe(flat(two)), (Texts{"U4 1", "CNOT 3,1", "U4 1", "CNOT 0,1", "U4 1", "CNOT 3,1", "U4 1"}));
    EXPECT_EQ(two.operations().size(), 7u) << "no nested diagonal";
}

TEST(UcDecomposition, RefusesBadLists)
{
    const Eigen::MatrixXcd id = Eigen::Matrix2cd::Identity();
    // Three matrices is not a power of two. Four matrices for one control, and none for no
    // control, are count mismatches; the empty list is reported that way rather than as a
    // non-power of two.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  uc_decomposition({1, 2}, 0, {id, id, id}, false);
              }),
              "need power of 2");
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  uc_decomposition({1}, 0, {id, id, id, id}, false);
              }),
              "not correspond  ctrl qubits size");
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { uc_decomposition({}, 0, {}, false); }),
              "not correspond  ctrl qubits size");

    Eigen::MatrixXcd stretched = id;
    stretched(1, 1) = 1.01;
    // A 3x3 matrix and a non-unitary 2x2 matrix are both refused with a report line, even with
    // up_to_diagonal set.
    for (const Eigen::MatrixXcd& bad : {Eigen::MatrixXcd(Eigen::Matrix3cd::Identity()), stretched}) {
        tavrin_test::StderrCapture capture;
        EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                      uc_decomposition({1}, 0, {id, bad}, true);
                  }),
                  "uc_circuit not valid matrix!");
        EXPECT_TRUE(std::regex_match(
            capture.text(),
            std::regex("UniformlyControlledGates\\.cpp [0-9]+ uc_decomposition uc_circuit not valid matrix!\n")))
            << capture.text();
    }
}

TEST(UniformlyControlledArguments, RefusedBeforeAnyRead)
{
    const Eigen::MatrixXcd id = Eigen::Matrix2cd::Identity();
    // Each call has an argument that must be refused with invalid_argument. stderr is captured so
    // any report text stays out of the test output.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"3 angles for 1 control",
         [] {
             ucrz_decomposition({1}, 0, {0.1, 0.2, 0.3});
         }},
        {"2 angles for no control",
         [] {
             ucry_decomposition({}, 0, {0.1, 0.2});
         }},
        {"no angle", [] { ucrz_decomposition({}, 0, {}); }},
        {"target among the controls",
         [] {
             ucry_decomposition({1, 2}, 2, {0, 0, 0, 0});
         }},
        {"repeated control",
         [] {
             ucrz_decomposition({1, 1}, 0, {0, 0, 0, 0});
         }},
        {"NaN angle",
         [] {
             ucrz_decomposition({1}, 0, {0.1, std::nan("")});
         }},
        {"infinite angle", [] { ucry_decomposition({}, 0, {HUGE_VAL}); }},
        {"plain RY, short list",
         [] {
             ucry_circuit({1, 2}, 0, {0.1, 0.2});
         }},
        {"plain RY, target among the controls",
         [] {
             ucry_circuit({0}, 0, {0.1, 0.2});
         }},
        {"diagonal too wide for its qubits",
         [] {
             diagonal_decomposition({0}, {1, 1, 1, 1});
         }},
        {"diagonal on a repeated qubit",
         [] {
             diagonal_decomposition({2, 2}, {1, 1, 1, 1});
         }},
        {"uc gate with the target among the controls",
         [&] {
             uc_decomposition({0}, 0, {id, id}, false);
         }},
    };
    for (const auto& [name, call] : calls) {
        tavrin_test::StderrCapture capture;
        EXPECT_THROW(call(), std::invalid_argument) << name;
    }
    EXPECT_NO_THROW(diagonal_decomposition({0, 1, 2}, {1, 1})) << "qubits beyond the diagonal's are not used";
}

TEST(Demultiplexing, RefusesWhatItCannotSplit)
{
    std::vector<Eigen::MatrixXcd> list;
    Eigen::VectorXcd diagonal;
    const Eigen::MatrixXcd id = Eigen::Matrix2cd::Identity();
    {
        tavrin_test::StderrCapture capture;
        // Three blocks, or blocks of different sizes, are refused.
        EXPECT_THROW(_dec_uc_sqg({id, id, id}, list, diagonal), std::invalid_argument);
        EXPECT_THROW(_dec_uc_sqg({id, Eigen::MatrixXcd::Identity(3, 3)}, list, diagonal), std::invalid_argument);
    }
    // One block needs no split: it comes back unchanged, with an all-ones diagonal of size 2.
    _dec_uc_sqg({id}, list, diagonal);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(matrices_near(list[0], id));
    EXPECT_TRUE(matrices_near(diagonal, Eigen::VectorXcd::Ones(2)));
}

} // namespace
