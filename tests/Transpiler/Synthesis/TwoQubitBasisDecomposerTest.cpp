/*
 * Tests the CZ-based two-qubit decomposer in three parts: its fixed set-up (the basis record, the
 * precomputed one-qubit factors and the shared instance), the circuits that decompose returns, and
 * the CZ gate helper. Most checks pad a circuit's unitary to qubits 0 and 1 with
 * unitary_on_qubits_0_1. They compare it with QOracle's reading of the same target on the same
 * qubit order, through implements. That helper demands the global phase only when every layer kept
 * both of its U4 gates. CZ counts come from gates_of and cz_count. Random targets come from
 * fixed-seed mt19937_64 engines, so each run sees the same draws.
 */
#include "Transpiler/Synthesis/TwoQubitBasisDecomposer.h"

#include <atomic>
#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "support/MatrixAssert.h"
#include "support/SeededRandom.h"
#include "support/ThrownText.h"
#include "support/TwoQubitUnitaries.h"

namespace {

using tavrin_test::canonical_gate;
using tavrin_test::haar_unitary;
using tavrin_test::kron;
using tavrin_test::matrices_near;
using tavrin_test::matrices_near_up_to_phase;
using tavrin_test::matrix_rows;
using Zorvex3::QCircuit;
using Zorvex3::QGate;
using Zorvex3::TwoQubitBasisDecomposer;
using cd = std::complex<double>;

constexpr double kPi = 3.141592653589793;
const cd i1(0, 1);

// The named gates are written out with qubit 0 as the low bit. kCNOT swaps states 2 and 3, so it
// flips qubit 0 when qubit 1 is set.
const Eigen::Matrix4cd kCZ = Eigen::Vector4cd(1, 1, 1, -1).asDiagonal();
const Eigen::Matrix4cd kCNOT = matrix_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0});
const Eigen::Matrix4cd kSWAP = matrix_rows({1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
const Eigen::Matrix4cd kISWAP = matrix_rows({1, 0, 0, 0, 0, 0, i1, 0, 0, i1, 0, 0, 0, 0, 0, 1});

// Collects the gates of one type in circuit order. cz_count builds on it, and implements also uses
// it to count U4 gates.
std::vector<QGate> gates_of(const QCircuit& circuit, Zorvex3::GateType kind)
{
    std::vector<QGate> found;
    for (const auto& gate : circuit.gate_operations(false))
        if (gate.gate_type() == kind)
            found.push_back(gate);
    return found;
}

size_t cz_count(const QCircuit& circuit)
{
    return gates_of(circuit, Zorvex3::CZ).size();
}

/// The circuit's unitary over qubits 0 and 1 (qubit q is bit q), padded so
/// that a qubit without gates still counts.
Eigen::MatrixXcd unitary_on_qubits_0_1(QCircuit circuit)
{
    // The circuit is taken by value, so these identity gates never reach the caller's circuit.
    // They make both qubits count even when decompose returns no gates, as it does for the
    // identity target.
    circuit << QGate(Zorvex3::GateType::I, {0}, {}) << QGate(Zorvex3::GateType::I, {1}, {});
    return circuit.matrix();
}

/// The circuit model's reading of `target` on `qubits`.
Eigen::MatrixXcd oracle(const Eigen::Matrix4cd& target, const std::vector<size_t>& qubits)
{
    return Zorvex3::QOracle(qubits, target).matrix(true);
}

/// Up to a global phase always; including it when no U4 matrix was left out
/// (each of the n + 1 layers keeps both of its gates).
::testing::AssertionResult implements(const QCircuit& circuit, const Eigen::Matrix4cd& target,
                                      const std::vector<size_t>& qubits)
{
    const Eigen::MatrixXcd actual = unitary_on_qubits_0_1(circuit);
    const Eigen::MatrixXcd expected = oracle(target, qubits);
    // Example: three CZ gates give four layers. Eight U4 gates then mean nothing was left out, so
    // the phase must match. Seven or fewer fall back to the phase-free check.
    const size_t u4_count = gates_of(circuit, Zorvex3::U4).size();
    if (u4_count == 2 * (cz_count(circuit) + 1))
        return matrices_near(actual, expected, 1e-12);
    return matrices_near_up_to_phase(actual, expected, 1e-12);
}

class BasisDecomposer : public tavrin_test::SeededRandom {};

// ---------------------------------------------------------------- set-up

TEST_F(BasisDecomposer, BasisRecordIsSuperControlled)
{
    // A default-constructed decomposer, not the shared instance, so the set-up is checked on a
    // fresh object.
    const TwoQubitBasisDecomposer decomposer;
    const auto& W = decomposer.basis_decomposition;
    // The basis record must sit on CZ's point (pi/4, 0, 0). Here b and c are compared exactly, so
    // any tiny residue fails.
    EXPECT_NEAR(W.a, kPi / 4, 1e-9);
    EXPECT_EQ(W.b, 0.0);
    EXPECT_EQ(W.c, 0.0);
    EXPECT_TRUE(decomposer.is_super_controlled);
}

TEST_F(BasisDecomposer, PrecomputedMatricesAreUnitaryAndPairsAgree)
{
    const TwoQubitBasisDecomposer d;
    // All nineteen precomputed one-qubit factors; each must satisfy m m^dagger = I.
    const Eigen::Matrix2cd* all[] = {
        &d.three_layer3_second,        &d.three_layer3_first,        &d.three_layer2_second,
        &d.three_layer2_first_after,   &d.three_layer2_first_before, &d.three_layer1_second_after,
        &d.three_layer1_second_before, &d.three_layer1_first_after,  &d.three_layer1_first_before,
        &d.three_layer0_second,        &d.three_layer0_first,        &d.two_layer2_second,
        &d.two_layer2_first,           &d.two_layer1_second_after,   &d.two_layer1_second_before,
        &d.two_layer1_first_after,     &d.two_layer1_first_before,   &d.two_layer0_second,
        &d.two_layer0_first,
    };
    for (const auto* m : all)
        EXPECT_TRUE(matrices_near(*m * m->adjoint(), Eigen::MatrixXcd::Identity(2, 2)));
    // The two-layer table takes its layer-0 factors and its layer-1 "before" factors from the
    // three-layer table bit for bit, so equality is exact rather than within a tolerance.
    EXPECT_EQ(d.two_layer1_second_before, d.three_layer1_second_before);
    EXPECT_EQ(d.two_layer1_first_before, d.three_layer1_first_before);
    EXPECT_EQ(d.two_layer0_second, d.three_layer0_second);
    EXPECT_EQ(d.two_layer0_first, d.three_layer0_first);
}

TEST_F(BasisDecomposer, FixedFactorsAtBZeroAreTheTabledOnes)
{
    // Each fixed factor is recovered from the field it enters by undoing the
    // basis record's local factors, and compared with its value at b = 0.
    TwoQubitBasisDecomposer d;
    const auto& W = d.basis_decomposition;
    const double s = 0.7071067811865475;
    const cd minus_half(0.5, -0.5), plus_half(0.5, 0.5);
    const struct {
        std::string name;
        Eigen::Matrix2cd recovered;
        Eigen::MatrixXcd expected;
    } factors[] = {
        {"F1", d.three_layer1_second_before * W.k1_left, minus_half * matrix_rows({-i1, 1, -i1, -1})},
        {"F2", d.three_layer1_first_before * W.k1_right, s * matrix_rows({i1, -1, 1, -i1})},
        {"F5", W.k2_left * d.three_layer2_second * W.k1_left, s * matrix_rows({1.0 + i1, 0, 0, 1.0 - i1})},
        {"F6", d.three_layer2_first_before * W.k1_right, plus_half * matrix_rows({-i1, 1, i1, 1})},
        {"F9", d.three_layer3_second * W.k1_left, s * matrix_rows({1, 1, -1, 1})},
        {"F10", d.three_layer3_first * W.k1_right, matrix_rows({i1, 0, 0, -i1})},
        {"F11", W.k2_right * d.three_layer2_first_after, plus_half * matrix_rows({1, -1, -i1, -i1})},
    };
    for (const auto& f : factors)
        EXPECT_TRUE(matrices_near(f.recovered, f.expected)) << f.name;

    // A second computeMatrices call must give the same bits as the first, so nothing from an
    // earlier run changes the stored factors.
    const Eigen::Matrix2cd before = d.three_layer2_second;
    d.computeMatrices();
    EXPECT_EQ(d.three_layer2_second, before);
}

TEST_F(BasisDecomposer, OneProcessWideInstanceForEveryThread)
{
    // Eight threads race to call getInstance. Each writes only its own slot, and every recorded
    // address must equal the one the main thread gets afterwards.
    std::vector<const TwoQubitBasisDecomposer*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] { seen[t] = &TwoQubitBasisDecomposer::getInstance(); });
    for (auto& thread : threads)
        thread.join();
    for (const auto* instance : seen)
        EXPECT_EQ(instance, &TwoQubitBasisDecomposer::getInstance());
}

// ---------------------------------------------------------------- decomposition

TEST_F(BasisDecomposer, RefusesTargetsThatAreNot4x4AndBadQubitLists)
{
    const auto& decomposer = TwoQubitBasisDecomposer::getInstance();
    const auto text = [&](const Eigen::MatrixXcd& target, const std::vector<size_t>& qubits) {
        return tavrin_test::thrown_text<std::invalid_argument>([&] { decomposer.decompose(target, qubits); });
    };
    // Three wrong shapes are checked: 2x2, 8x8 and the non-square 4x2.
    for (const auto& target :
         {Eigen::MatrixXcd::Identity(2, 2), Eigen::MatrixXcd::Identity(8, 8), Eigen::MatrixXcd::Identity(4, 2)})
        EXPECT_EQ(text(target, {0, 1}), "Expected a 4x4 matrix for target.");
    // The bad qubit lists are an empty list, a single qubit and a repeated qubit; each must raise
    // the same message.
    for (const auto& qubits : {std::vector<size_t>{}, std::vector<size_t>{3}, std::vector<size_t>{2, 2}})
        EXPECT_EQ(text(kCZ, qubits), "Expected two distinct qubits for the target.");
}

TEST_F(BasisDecomposer, NamedTargetsTakeTheirOptimalCount)
{
    const auto& decomposer = TwoQubitBasisDecomposer::getInstance();
    const struct {
        std::string name;
        Eigen::Matrix4cd target;
        size_t cz;
    } cases[] = {
        {"identity", Eigen::Matrix4cd::Identity(), 0},
        {"CZ", kCZ, 1},
        {"CNOT", kCNOT, 1},
        {"ISWAP", kISWAP, 2},
        {"SWAP", kSWAP, 3},
    };
    for (const auto& test : cases) {
        // Both qubit orders are run, because the circuit must agree with QOracle's reading of the
        // target for either order.
        for (const auto& qubits : {std::vector<size_t>{0, 1}, std::vector<size_t>{1, 0}}) {
            SCOPED_TRACE(test.name + " on (" + std::to_string(qubits[0]) + ", " + std::to_string(qubits[1]) + ")");
            const QCircuit circuit = decomposer.decompose(test.target, qubits);
            EXPECT_EQ(cz_count(circuit), test.cz);
            EXPECT_TRUE(implements(circuit, test.target, qubits));
        }
        // num_basis_gates must report the same CZ count that decompose produced.
        EXPECT_EQ(decomposer.num_basis_gates(test.target), static_cast<int>(test.cz)) << test.name;
    }
    // The identity target yields a circuit with no operations at all.
    EXPECT_TRUE(decomposer.decompose(Eigen::Matrix4cd::Identity(), {0, 1}).operations().empty());
}

TEST_F(BasisDecomposer, SwapExpectsTheTabledFidelities)
{
    const auto& decomposer = TwoQubitBasisDecomposer::getInstance();
    // (4 + |Tr|^2) / 20 is the average gate fidelity on a four-level system. With 0, 1, 2 and 3 CZ
    // gates, SWAP reaches 0.4, 0.4, 0.6 and 1.0, which means |traces[k]|^2 is 4, 4, 8 and 16.
    const auto traces = decomposer.traces(Zorvex3::TwoQubitWeylDecomposition(kSWAP, 1e-15));
    const double expected[] = {0.4, 0.4, 0.6, 1.0};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR((4 + std::norm(traces[k])) / 20, expected[k], 1e-12) << k << " basis gates";
}

TEST_F(BasisDecomposer, WeylCoordinatesWithoutLocalFactors)
{
    const auto& decomposer = TwoQubitBasisDecomposer::getInstance();
    const struct {
        std::string name;
        Eigen::Matrix4cd unitary;
        std::array<double, 3> expected;
    } cases[] = {
        {"identity", Eigen::Matrix4cd::Identity(), {0, 0, 0}},
        {"CZ", kCZ, {kPi / 4, 0, 0}},
        {"ISWAP", kISWAP, {kPi / 4, kPi / 4, 0}},
        {"Ud(0.5, 0.3, -0.1) between local gates", Eigen::Matrix4cd::Zero(), {0.5, 0.3, -0.1}},
    };
    std::mt19937_64 rng(47);
    for (auto test : cases) {
        // The zero matrix marks the drawn case: Ud(0.5, 0.3, -0.1) wrapped in random local gates.
        // Its coordinates must come back unchanged, sign of c included.
        if (test.unitary.isZero())
            test.unitary = tavrin_test::locally_equivalent(canonical_gate(0.5, 0.3, -0.1), rng);
        const auto coordinates = decomposer.weyl_coordinates(test.unitary);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(coordinates[k], test.expected[k], 1e-9) << test.name << ", coordinate " << k;
    }
}

TEST_F(BasisDecomposer, CZIsOneBareCZOnEveryQubitPairEveryTime)
{
    // The target is the basis gate itself: every layer around the one CZ is the
    // identity, under seeded draws and under the designed seeding alike.
    const auto& decomposer = TwoQubitBasisDecomposer::getInstance();
    // The pairs cover reversed orders, non-adjacent qubits and indices above 1.
    const std::vector<std::vector<size_t>> pairs = {{5, 2}, {2, 5}, {0, 1}, {1, 0}, {3, 7}};
    size_t dressed = 0;
    for (int call = 0; call < 1000; ++call) {
        // From call 500 on, the random seed is cleared, so the two halves run under different
        // states of the random source. The output must not change.
        if (call == 500)
            Zorvex3::clear_random_seed();
        const auto& qubits = pairs[static_cast<size_t>(call) % pairs.size()];
        const auto gates = decomposer.decompose(kCZ, qubits).gate_operations(false);
        // An extra gate, a gate of another type or a reordered qubit pair each count as dressed.
        if (gates.size() != 1 || gates[0].gate_type() != Zorvex3::CZ || gates[0].target_qubits() != qubits)
            ++dressed;
    }
    EXPECT_EQ(dressed, 0u) << "of 1000 calls";

    for (const auto& qubits : pairs) {
        QCircuit reference;
        reference << Zorvex3::QOracle(qubits, kCZ);
        // The bare CZ must also equal QOracle's CZ on the same pair, compared as whole-circuit
        // matrices.
        EXPECT_TRUE(matrices_near(decomposer.decompose(kCZ, qubits).matrix(), reference.matrix()));
    }
}

TEST_F(BasisDecomposer, ProductsOfOneQubitGatesNeedNoCZ)
{
    std::mt19937_64 rng(53);
    for (int trial = 0; trial < 10; ++trial) {
        const Eigen::Matrix2cd L = haar_unitary<2>(rng), R = haar_unitary<2>(rng);
        const QCircuit circuit = TwoQubitBasisDecomposer::getInstance().decompose(kron(L, R), {0, 1});
        const auto gates = circuit.gate_operations(false);
        // No CZ is allowed, only at most two gates.
        ASSERT_LE(gates.size(), 2u);
        for (const auto& gate : gates) {
            ASSERT_EQ(gate.gate_type(), Zorvex3::U4);
            // kron(L, R) puts L on the high bit, which is qubit 1, so qubit 0 must carry R. Each
            // factor is matched up to phase, since a phase can move between the two factors
            // without changing kron(L, R).
            const Eigen::MatrixXcd& expected = gate.target_qubits()[0] == 0 ? R : L;
            EXPECT_TRUE(matrices_near_up_to_phase(gate.matrix(true), expected));
        }
        EXPECT_TRUE(implements(circuit, kron(L, R), {0, 1}));
    }
}

TEST_F(BasisDecomposer, HaarRandomTargetsTakeThreeCZWithTheirPhase)
{
    std::mt19937_64 rng(59);
    const auto& decomposer = TwoQubitBasisDecomposer::getInstance();
    for (int trial = 0; trial < 100; ++trial) {
        SCOPED_TRACE(trial);
        const Eigen::Matrix4cd target = haar_unitary<4>(rng);
        for (const auto& qubits : {std::vector<size_t>{0, 1}, std::vector<size_t>{1, 0}}) {
            const QCircuit circuit = decomposer.decompose(target, qubits);
            // A Haar-random target needs all three CZ gates, and the comparison includes the
            // global phase.
            ASSERT_EQ(cz_count(circuit), 3u);
            ASSERT_TRUE(matrices_near(unitary_on_qubits_0_1(circuit), oracle(target, qubits), 1e-12));
        }
    }
}

TEST_F(BasisDecomposer, LocallyEquivalentClassesTakeTheirCount)
{
    // Only CZ counts and products are fixed: how the U4 gates around the CZ
    // gates fall depends on the local factors.
    const struct {
        std::string name;
        Eigen::Matrix4cd core;
        size_t cz;
    } cases[] = {
        {"identity class", Eigen::Matrix4cd::Identity(), 0},     {"CZ class", kCZ, 1},
        {"Ud(0.6, 0.2, 0)", canonical_gate(0.6, 0.2, 0), 2},     {"Ud(0.3, 0.3, 0)", canonical_gate(0.3, 0.3, 0), 2},
        {"Ud(0.5, 0.3, 0.1)", canonical_gate(0.5, 0.3, 0.1), 3},
    };
    std::mt19937_64 rng(61);
    for (const auto& test : cases) {
        for (int trial = 0; trial < 40; ++trial) {
            SCOPED_TRACE(test.name + " #" + std::to_string(trial));
            const Eigen::Matrix4cd target = tavrin_test::locally_equivalent(test.core, rng);
            // Alternates the qubit order from trial to trial.
            const std::vector<size_t> qubits = trial % 2 == 0 ? std::vector<size_t>{1, 0} : std::vector<size_t>{0, 1};
            const QCircuit circuit = TwoQubitBasisDecomposer::getInstance().decompose(target, qubits);
            ASSERT_EQ(cz_count(circuit), test.cz);
            ASSERT_TRUE(implements(circuit, target, qubits));
        }
    }
}

TEST_F(BasisDecomposer, CNOTIsRebuiltAtLeastUpToPhase)
{
    // A layer equal to the identity up to a phase is left out with that phase.
    for (const auto& qubits : {std::vector<size_t>{0, 1}, std::vector<size_t>{1, 0}}) {
        const QCircuit circuit = TwoQubitBasisDecomposer::getInstance().decompose(kCNOT, qubits);
        EXPECT_EQ(cz_count(circuit), 1u);
        EXPECT_TRUE(implements(circuit, kCNOT, qubits)) << "on (" << qubits[0] << ", " << qubits[1] << ")";
    }
}

TEST_F(BasisDecomposer, ConcurrentDecompositionsAreCorrect)
{
    // Threads only increment this shared counter, so it is atomic.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&wrong, t] {
            // Each thread owns its engine, seeded 100 to 107, so no generator is shared and the
            // draws stay reproducible.
            std::mt19937_64 rng(100 + static_cast<std::uint64_t>(t));
            for (int trial = 0; trial < 20; ++trial) {
                const Eigen::Matrix4cd target = haar_unitary<4>(rng);
                const QCircuit circuit = TwoQubitBasisDecomposer::getInstance().decompose(target, {0, 1});
                if (!matrices_near(unitary_on_qubits_0_1(circuit), oracle(target, {0, 1}), 1e-12))
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// ---------------------------------------------------------------- gates

TEST(BasisDecomposerGates, CZGateOnTheGivenQubits)
{
    // cz_gate keeps the qubits in the order given, here (4, 1), as targets and adds no controls.
    const QGate cz = Zorvex3::cz_gate(4, 1);
    EXPECT_EQ(cz.gate_type(), Zorvex3::CZ);
    EXPECT_EQ(cz.target_qubits(), (std::vector<size_t>{4, 1}));
    EXPECT_TRUE(cz.control_qubits().empty());
}

} // namespace
