/*
 * Tests the two-qubit unitary synthesis of OptimizationPass at level 2, along with the helpers it
 * relies on: is_tensor_product and decomposeTensorProduct for splitting a 4x4 unitary into two
 * one-qubit factors, and resynthesis_shares for sharing blocks among worker threads. The cases
 * cover exact and near products, block replacement by ORACLE gates, random circuits and large
 * block counts run on workers.
 */
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/Optimization/OptimizationPass.h"
#include "Utils/Utils.h"
#include "support/CircuitBuilders.h"
#include "support/DAGBuilders.h"
#include "support/MatrixAssert.h"
#include "support/TranslationUnitaries.h"
#include "support/TwoQubitUnitaries.h"

using namespace Zorvex3;
using tavrin_test::cnot;
using tavrin_test::make_gate;

namespace {

TranspilationParameter level_two()
{
    // The same parameter as elsewhere, with only the level set to 2.
    return TranspilationParameter({}, "default", "default", "default", "default", "default", "default", 2, {});
}

size_t two_qubit_count(const std::vector<QGate>& gates)
{
    size_t count = 0;
    for (const auto& gate : gates)
        count += gate.qubits_num() == 2 ? 1 : 0;
    return count;
}

Eigen::Matrix2cd one(GateType kind, std::vector<double> params = {})
{
    // Returns the single-qubit matrix of a gate kind built on qubit 0.
    return make_gate(kind, {0}, params).matrix(true);
}

} // namespace

TEST(UnitarySynthesis, TensorProductsSplitIntoTheirFactors)
{
    const Eigen::Matrix4cd xh = Utils::tensor_product(one(X), one(H));
    const Eigen::Matrix4cd iz = Utils::tensor_product(Eigen::Matrix2cd::Identity(), one(Z));
    EXPECT_TRUE(is_tensor_product(Eigen::Matrix4cd::Identity()));
    EXPECT_TRUE(is_tensor_product(xh));
    EXPECT_FALSE(is_tensor_product(cnot(0, 1).matrix(true)));
    // The U4 (x) RY case checks factors that are not simple Pauli or Clifford matrices.
    for (const Eigen::Matrix4cd& m :
         {xh, iz, Eigen::Matrix4cd(Utils::tensor_product(one(U4, {0.2, 0.3, 0.4, 0.5}), one(RY, {1.3})))}) {
        Eigen::Matrix2cd a;
        Eigen::Matrix2cd b;
        // The two factors are written into a and b.
        decomposeTensorProduct(m, a, b);
        EXPECT_TRUE(tavrin_test::matrices_near(Utils::tensor_product(a, b), m, 1e-12));
        // The second factor comes out with determinant 1, so any phase ends up in the first
        // factor.
        EXPECT_NEAR(std::abs(b.determinant() - 1.0), 0.0, 1e-12);
    }
}

// A matrix within the product bound of a product splits into unitary factors
// whose product is the matrix within that bound, near the identity and away
// from it; one whose nearest product misses by more is not taken as a product.
TEST(UnitarySynthesis, NearProductsSplitIntoUnitaryFactorsWithinTheBound)
{
    // A fixed seed keeps the Haar-random local unitaries the same on every run.
    std::mt19937_64 rng(31);
    const auto is_unitary = [](const Eigen::Matrix2cd& m) {
        return tavrin_test::matrices_near(m.adjoint() * m, Eigen::Matrix2cd::Identity(), 1e-12);
    };
    for (const double t : {1e-12, 1e-9, 1e-7}) {
        // Canonical gates with tiny angles lie within the product bound; the three shapes vary the
        // proportions of the three angles.
        for (const Eigen::Matrix4cd& core : {tavrin_test::canonical_gate(0, 0, t), tavrin_test::canonical_gate(t, t, 0),
                                             tavrin_test::canonical_gate(t, 0.5 * t, -0.3 * t)}) {
            // Random one-qubit unitaries on both sides move the core away from the identity
            // without changing how near it is to a product.
            const Eigen::Matrix4cd moved =
                tavrin_test::kron(tavrin_test::haar_unitary<2>(rng), tavrin_test::haar_unitary<2>(rng)) * core *
                tavrin_test::kron(tavrin_test::haar_unitary<2>(rng), tavrin_test::haar_unitary<2>(rng));
            for (const Eigen::Matrix4cd& m : {core, moved}) {
                // The matrix must be accepted as a product before its split is checked.
                ASSERT_TRUE(is_tensor_product(m)) << t;
                Eigen::Matrix2cd a;
                Eigen::Matrix2cd b;
                decomposeTensorProduct(m, a, b);
                EXPECT_TRUE(is_unitary(a) && is_unitary(b)) << t;
                // The factors only have to reproduce the matrix within 1e-6, not exactly, since
                // the input is only near a product.
                EXPECT_LE((Utils::tensor_product(a, b) - m).norm(), 1e-6) << t << "\n" << m;
            }
        }
    }
    // exp(i t (XX + YY + ZZ)) has three realigned singular values of sin 2t
    // below 1e-6 beside the leading one: the nearest product misses it by
    // sqrt(3) sin 2t, about 1.6e-6.
    EXPECT_FALSE(is_tensor_product(tavrin_test::canonical_gate(0.45e-6, 0.45e-6, 0.45e-6)));
}

TEST(UnitarySynthesis, LevelTwoReplacesBlocksInTheAscendingQubitOrder)
{
    auto pair = tavrin_test::built_dag({cnot(0, 1), cnot(0, 1)});
    const OptimizationPass pass("pre", 2);
    // Two CNOTs form a block whose unitary is the identity, so both go; a second call finds
    // nothing to change and returns false.
    EXPECT_TRUE(pass.unitary_synthesis(pair));
    EXPECT_EQ(pair.get_num_gates(), 0U);
    EXPECT_FALSE(pass.unitary_synthesis(pair));

    // Gates that list the higher qubit first enter the block unitary in its order.
    const std::vector<QGate> blocks = {make_gate(CZ, {0, 1}), make_gate(H, {1}), make_gate(CZ, {0, 1})};
    const std::vector<QGate> reversed = {cnot(1, 0), make_gate(RZX, {1, 0}, {0.4}),
                                         make_gate(CU, {1, 0}, {0.1, 0.2, 0.3, 0.4}), make_gate(RY, {0}, {0.5})};
    for (const auto& gates : {blocks, reversed}) {
        auto dag = tavrin_test::built_dag(gates);
        // Each list must end as one ORACLE on qubits {0, 1} in ascending order, with the same
        // unitary within 1e-12.
        pass.operate(dag, level_two());
        const auto out = dag.gate_list();
        ASSERT_EQ(out.size(), 1U);
        EXPECT_EQ(out[0].gate_type(), ORACLE);
        EXPECT_EQ(out[0].qubits(), std::vector<size_t>({0, 1}));
        EXPECT_TRUE(
            tavrin_test::matrices_near(tavrin_test::unitary_of(out, 2), tavrin_test::unitary_of(gates, 2), 1e-12));
    }

    // One two-qubit gate, or a Measure inside, leaves a block alone.
    auto single = tavrin_test::built_dag({make_gate(H, {0}), cnot(0, 1), make_gate(H, {1})});
    // A block with a single two-qubit gate is left alone, and the call reports no change.
    EXPECT_FALSE(pass.unitary_synthesis(single));
}

TEST(UnitarySynthesis, RandomCircuitsNeverGainTwoQubitGatesAndKeepTheirUnitary)
{
    // Seed 29 fixes the random circuits.
    std::mt19937 engine(29);
    std::uniform_int_distribution<size_t> qubit(0, 3);
    std::uniform_real_distribution<double> angle(-3, 3);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<QGate> gates;
        for (int i = 0; i < 30; ++i) {
            const size_t a = qubit(engine);
            size_t b = qubit(engine);
            // The two qubits are drawn until they differ, so every two-qubit gate gets distinct
            // qubits.
            while (b == a)
                b = qubit(engine);
            // i % 5 cycles through the gate kinds, so each 30-gate trial has six of each kind,
            // four of them two-qubit.
            switch (i % 5) {
            case 0:
                gates.push_back(cnot(b, a));
                break;
            case 1:
                gates.push_back(make_gate(RZ, {a}, {angle(engine)}));
                break;
            case 2:
                gates.push_back(make_gate(CZ, {a, b}));
                break;
            case 3:
                gates.push_back(make_gate(RZX, {b, a}, {angle(engine)}));
                break;
            default:
                gates.push_back(make_gate(U3, {b}, {angle(engine), angle(engine), angle(engine)}));
                break;
            }
        }
        auto dag = tavrin_test::built_dag(gates);
        OptimizationPass("post", 2).operate(dag, level_two());
        const auto out = dag.gate_list();
        // Synthesis may keep or lower the two-qubit gate count but never raise it, and the
        // four-qubit unitary must agree up to a global phase.
        EXPECT_LE(two_qubit_count(out), two_qubit_count(gates));
        EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(tavrin_test::unitary_of(out, 4),
                                                           tavrin_test::unitary_of(gates, 4), 1e-9));
    }
}

TEST(UnitarySynthesis, WorkersShareTheBlocksAboveNineHundredNinetyNine)
{
    // Up to 999 blocks, no shares are made.
    EXPECT_TRUE(resynthesis_shares(999).empty());
    const auto even = resynthesis_shares(1000);
    ASSERT_EQ(even.size(), 4U);
    for (size_t i = 0; i < 4; ++i) {
        // 1000 blocks split into four contiguous shares of 250: share i runs from 250i to 250i +
        // 249.
        ASSERT_EQ(even[i].size(), 250U);
        EXPECT_EQ(even[i].front(), 250 * i);
        EXPECT_EQ(even[i].back(), 250 * i + 249);
    }
    const auto odd = resynthesis_shares(1003);
    // With 1003 blocks, the three left over go one each to shares 0, 1 and 2 as their last
    // entries, while share 3 keeps 250.
    EXPECT_EQ(odd[0].back(), 1000U);
    EXPECT_EQ(odd[1].back(), 1001U);
    EXPECT_EQ(odd[2].back(), 1002U);
    EXPECT_EQ(odd[3].size(), 250U);
}

TEST(UnitarySynthesis, ManyBlocksGiveTheSameOraclesOnWorkersAsOnTheCallerThread)
{
    // Block k on qubits (2k, 2k+1) rotates by an angle of its own, so a block
    // handled by the wrong worker or written to the wrong slot shows.
    for (const size_t count : {999U, 1003U}) {
        std::vector<QGate> gates;
        for (size_t k = 0; k < count; ++k) {
            gates.push_back(make_gate(CZ, {2 * k, 2 * k + 1}));
            // The angle 0.001 (k + 1) differs for each block, so every oracle can be told apart.
            gates.push_back(make_gate(RX, {2 * k + 1}, {0.001 * static_cast<double>(k + 1)}));
            gates.push_back(make_gate(CZ, {2 * k, 2 * k + 1}));
        }
        auto dag = tavrin_test::built_dag(gates);
        ASSERT_TRUE(OptimizationPass("pre", 2).unitary_synthesis(dag));
        const auto out = dag.gate_list();
        // One oracle per block, in block order.
        ASSERT_EQ(out.size(), count);
        const Eigen::Matrix4cd cz = Eigen::Vector4cd(1, 1, 1, -1).asDiagonal();
        for (size_t k = 0; k < count; ++k) {
            const Eigen::Matrix2cd rx = one(RX, {0.001 * static_cast<double>(k + 1)});
            // The expected block is CZ (RX (x) I) CZ, with RX on the first factor of the tensor
            // product.
            const Eigen::Matrix4cd expected = cz * Utils::tensor_product(rx, Eigen::Matrix2cd::Identity()) * cz;
            ASSERT_EQ(out[k].qubits(), std::vector<size_t>({2 * k, 2 * k + 1}));
            ASSERT_TRUE(tavrin_test::matrices_near(out[k].matrix(true), expected, 1e-12)) << "block " << k;
        }
    }
}
