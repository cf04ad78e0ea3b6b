/*
 * Tests QProg::collect_nq_blocks, which groups a program's gates into blocks of at most n qubits,
 * and get_circuit_state's size check. Multi-qubit blocks come out as ORACLE gates and lone
 * one-qubit gates as U4, with measurements kept after the blocks. Expected block matrices are
 * hand-built products, and seeded random programs are compared with a reference unitary.
 */
#include "Core/QuantumCircuit/QProg.h"
#include "support/CircuitBuilders.h"
#include "support/MatrixAssert.h"
#include "support/StateVectorReference.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace Zorvex3;
using tavrin_test::make_gate;
using tavrin_test::matrices_near;
using tavrin_test::reference_unitary;
using tavrin_test::thrown_text;
using C = std::complex<double>;
using Qubits = std::vector<size_t>;

std::vector<QGate> gates_of(const QProg& program)
{
    return program.gate_operations(false);
}

TEST(QProgBlocks, HadamardThenCnotBecomeOneOracleBeforeTheMeasurement)
{
    QProg program;
    program << make_gate(H, {0}) << make_gate(CNOT, {0, 1}) << QMeasure(1, 0);
    const QProg blocks = program.collect_nq_blocks(4);

    ASSERT_EQ(blocks.elements().size(), 2U);
    const auto& oracle = std::get<QGate>(blocks.elements()[0]);
    EXPECT_EQ(oracle.gate_type(), ORACLE);
    EXPECT_EQ(oracle.target_qubits(), (Qubits{0, 1}));
    // H on bit 0, then C exchanging the basis states 1 and 3 (control bit 0, target bit 1).
    const double r = 1 / std::sqrt(2.0);
    // h0 is H on bit 0 of two qubits; c swaps basis states 1 and 3. H comes first, so the block
    // must equal c times h0.
    const auto h0 = tavrin_test::matrix_rows({r, r, 0, 0, r, -r, 0, 0, 0, 0, r, r, 0, 0, r, -r});
    const auto c = tavrin_test::matrix_rows({1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0});
    EXPECT_TRUE(matrices_near(oracle.matrix(true), c * h0));
    const auto& measure = std::get<QMeasure>(blocks.elements()[1]);
    EXPECT_EQ(measure.get_qubit(), 1U);
}

TEST(QProgBlocks, LoneOneQubitGateBecomesU4WithItsMatrix)
{
    QProg program;
    program << make_gate(X, {3});
    const QProg blocks = program.collect_nq_blocks(4);
    ASSERT_EQ(blocks.elements().size(), 1U);
    const auto& u4 = std::get<QGate>(blocks.elements()[0]);
    EXPECT_EQ(u4.gate_type(), U4);
    EXPECT_EQ(u4.target_qubits(), (Qubits{3}));
    EXPECT_NEAR(u4.parameters().at(2), M_PI, 1e-15);
    EXPECT_TRUE(matrices_near(u4.matrix(true), tavrin_test::matrix_rows({0, 1, 1, 0})));
}

TEST(QProgBlocks, BarrierIsDroppedAndMeasurementsFollowEveryBlock)
{
    QProg program;
    program << make_gate(H, {0}) << QMeasure(0, 0) << make_gate(BARRIER, {0, 1}) << make_gate(CZ, {1, 2});
    program << make_gate(X, {2});
    // H and CZ share the first layer and so one block.
    const QProg blocks = program.collect_nq_blocks(4);
    // X 2 joins the same block and the barrier leaves no element. The measurement of qubit 0
    // follows the block even though H came before it.
    ASSERT_EQ(blocks.elements().size(), 2U);
    EXPECT_EQ(std::get<QGate>(blocks.elements()[0]).target_qubits(), (Qubits{0, 1, 2}));
    EXPECT_TRUE(std::holds_alternative<QMeasure>(blocks.elements()[1]));

    // The barrier between H and CNOT does not split their block.
    QProg fenced;
    fenced << make_gate(H, {0}) << make_gate(BARRIER, {0, 1}) << make_gate(CNOT, {0, 1});
    EXPECT_EQ(fenced.collect_nq_blocks(4).elements().size(), 1U);

    // A program with only a measurement keeps it as its single element.
    QProg measurements_only;
    measurements_only << QMeasure(2, 1);
    const QProg kept = measurements_only.collect_nq_blocks(4);
    ASSERT_EQ(kept.elements().size(), 1U);
    EXPECT_TRUE(std::holds_alternative<QMeasure>(kept.elements()[0]));
}

TEST(QProgBlocks, ChainOfCnotsInPairBlocksStaysInOrder)
{
    QProg chain;
    chain << make_gate(CNOT, {0, 1}) << make_gate(CNOT, {1, 2}) << make_gate(CNOT, {2, 3});
    // With n 2, the CNOTs pairwise share only one qubit, so each stays its own block in program
    // order.
    const auto blocks = gates_of(chain.collect_nq_blocks(2));
    ASSERT_EQ(blocks.size(), 3U);
    EXPECT_EQ(blocks[0].target_qubits(), (Qubits{0, 1}));
    EXPECT_EQ(blocks[1].target_qubits(), (Qubits{1, 2}));
    EXPECT_EQ(blocks[2].target_qubits(), (Qubits{2, 3}));
}

TEST(QProgBlocks, RefusesWideGatesAndBlocksBelowTwoQubits)
{
    QProg toffoli;
    toffoli << make_gate(H, {0}) << make_gate(TOFFOLI, {0, 1, 2});
    // A three-qubit gate, or a CNOT with a control, is refused; n 1 is refused as an invalid
    // argument.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { toffoli.collect_nq_blocks(4); }),
              "QProg::collect_nq_blocks not support circuits with more than two qubits");
    QProg controlled_cnot;
    controlled_cnot << make_gate(CNOT, {0, 1}, {2}, {});
    EXPECT_THROW(controlled_cnot.collect_nq_blocks(4), std::runtime_error);

    QProg plain;
    plain << make_gate(CNOT, {0, 1});
    EXPECT_THROW(plain.collect_nq_blocks(1), std::invalid_argument);
}

// Blocks of seeded random programs keep the program's unitary (global phase
// included) and none acts on more than n qubits.
TEST(QProgBlocks, RandomProgramsKeepTheirUnitary)
{
    constexpr size_t qubits = 5;
    for (int n = 2; n <= 4; ++n) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            // The seed mixes seed and n, so each of the 18 programs differs.
            std::mt19937 engine(seed * 131 + static_cast<unsigned>(n));
            QProg program;
            for (const auto& gate : tavrin_test::random_one_and_two_qubit_gates(engine, 40, qubits))
                program << gate;
            const auto blocks = gates_of(program.collect_nq_blocks(n));
            for (const auto& block : blocks)
                EXPECT_LE(block.qubits_num(), static_cast<size_t>(n));
            // Blocking must leave fewer gates than the 40 generated.
            EXPECT_LT(blocks.size(), 40U);
            EXPECT_TRUE(
                matrices_near(reference_unitary(blocks, qubits), reference_unitary(gates_of(program), qubits), 1e-10))
                << "n " << n << " seed " << seed;
        }
    }
}

TEST(QProgBlocks, CircuitStateChecksItsSize)
{
    std::vector<C> state(3);
    std::unordered_map<int, int> positions{{0, 0}, {1, 1}};
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  // A three-entry state cannot match two qubits, which need 2^2 = 4 amplitudes.
                  QProg::get_circuit_state(state, {}, {0, 1}, positions);
              }),
              "init_state.size() != std::pow(2, qubits.size())");
}

} // namespace
