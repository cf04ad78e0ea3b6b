/*
 * Tests OptimizationPass at optimisation levels 0 to 2 through operate, and its peephole steps
 * called directly: single-qubit run merging into U4 gates, CNOT, H and RZ cancellation, list
 * merging and oracle decomposition. Matrices are compared through tavrin_test helpers, exactly or
 * up to phase.
 */
#include "Transpiler/Optimization/OptimizationPass.h"

#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "support/CircuitBuilders.h"
#include "support/DAGBuilders.h"
#include "support/MatrixAssert.h"
#include "support/ThrownText.h"
#include "support/TranslationUnitaries.h"

using namespace Zorvex3;
using tavrin_test::cnot;
using tavrin_test::describe;
using tavrin_test::make_gate;

namespace {

TranspilationParameter at_level(int level)
{
    // Every string option is "default"; only the optimisation level varies.
    return TranspilationParameter({}, "default", "default", "default", "default", "default", "default", level, {});
}

void run_level(DAGQCircuit& dag, int level, const std::string& name = "pre")
{
    OptimizationPass(name, 1).operate(dag, at_level(level));
}

Eigen::Matrix2cd rx(double theta)
{
    return make_gate(RX, {0}, {theta}).matrix(true);
}

Eigen::Matrix2cd rz(double theta)
{
    return make_gate(RZ, {0}, {theta}).matrix(true);
}

} // namespace

// Out-of-range levels must throw before any gate changes, which is checked by comparing the gate
// descriptions.
TEST(OptimizationPass, LevelsOutsideZeroToTwoFailAndLeaveTheDag)
{
    const std::vector<QGate> gates = {make_gate(H, {0}), make_gate(H, {0})};
    for (const int level : {3, -1}) {
        auto dag = tavrin_test::built_dag(gates);
        EXPECT_EQ(tavrin_test::thrown_text([&] { run_level(dag, level); }), "optimization_level only supports 0,1,2");
        EXPECT_EQ(describe(dag.gate_list()), describe(gates));
    }
    auto dag = tavrin_test::built_dag(gates);
    // Level 0 must leave even a cancelling H H pair in place.
    run_level(dag, 0);
    EXPECT_EQ(dag.get_num_gates(), 2U);
    // The QCircuit overload of operate is expected to throw instead of optimising.
    EXPECT_THROW(OptimizationPass("pre", 1).operate(QCircuit(), at_level(1)), std::runtime_error);
}

TEST(OptimizationPass, LevelOneMergesOneQubitRunsIntoExactU4Gates)
{
    auto hh = tavrin_test::built_dag({make_gate(H, {0}), make_gate(H, {0})});
    run_level(hh, 1);
    // H H merges into the identity, which is dropped entirely rather than kept as a U4.
    EXPECT_EQ(hh.get_num_gates(), 0U);

    auto rotations = tavrin_test::built_dag({make_gate(RZ, {3}, {0.1}), make_gate(RX, {3}, {0.2})});
    run_level(rotations, 1);
    const auto merged = rotations.gate_list();
    ASSERT_EQ(merged.size(), 1U);
    EXPECT_EQ(merged[0].gate_type(), U4);
    EXPECT_EQ(merged[0].qubits(), std::vector<size_t>{3});
    // The later gate multiplies on the left: RZ(0.1) comes first, so the merged matrix is RX(0.2)
    // times RZ(0.1).
    EXPECT_TRUE(tavrin_test::matrices_near(merged[0].matrix(true), rx(0.2) * rz(0.1)));

    // A daggered gate counts with its dagger; the run stops at the CNOT.
    auto around = tavrin_test::built_dag({make_gate(X, {0}), cnot(0, 1), make_gate(S, {0}).set_dagger(true)});
    run_level(around, 1);
    const auto out = around.gate_list();
    ASSERT_EQ(out.size(), 3U);
    EXPECT_EQ(out[0].gate_type(), U4);
    EXPECT_TRUE(tavrin_test::matrices_near(out[0].matrix(true), make_gate(X, {0}).matrix(true)));
    EXPECT_EQ(out[1].gate_type(), CNOT);
    EXPECT_EQ(out[2].gate_type(), U4);
    EXPECT_TRUE(tavrin_test::matrices_near(out[2].matrix(true), make_gate(S, {0}).matrix(true).adjoint()));
}

TEST(OptimizationPass, LevelOneTreatsGatesWithoutUnitaryAsBoundaries)
{
    // A one-qubit BARRIER, ECHO or IDLE ends the run like a Measure and is kept.
    for (const GateType boundary : {BARRIER, Measure, ECHO, IDLE}) {
        // Each boundary gate gets one parameter of 0.0, which Measure, ECHO and IDLE take.
        const QGate middle = make_gate(boundary, {0}, {0.0});
        auto dag = tavrin_test::built_dag({make_gate(H, {0}), middle, make_gate(H, {0})});
        run_level(dag, 1);
        const auto out = dag.gate_list();
        ASSERT_EQ(out.size(), 3U) << middle.name();
        EXPECT_EQ(out[0].gate_type(), U4);
        EXPECT_EQ(out[1].gate_type(), boundary);
        EXPECT_EQ(out[2].gate_type(), U4);
    }
}

TEST(OptimizationPass, RemoveCxCancelsPairsOnTheSameQubitsOnly)
{
    struct Case {
        std::vector<QGate> gates;
        bool built;
        size_t remaining;
    };
    // Three CNOTs leave one and four leave none; reversed direction is no pair; an unbuilt DAG
    // keeps all three.
    const std::vector<Case> cases = {
        {{cnot(0, 1), cnot(0, 1), cnot(0, 1)}, true, 1},
        {{cnot(0, 1), cnot(0, 1), cnot(0, 1), cnot(0, 1)}, true, 0},
        {{cnot(0, 1), cnot(1, 0)}, true, 2},
        {{cnot(0, 1), cnot(0, 1), cnot(0, 1)}, false, 3},
    };
    for (const auto& c : cases) {
        auto dag = c.built ? tavrin_test::built_dag(c.gates) : tavrin_test::unbuilt_dag(c.gates);
        OptimizationPass("pre", 1).remove_cx(dag);
        EXPECT_EQ(dag.get_num_gates(), c.remaining);
        if (c.remaining == 1) {
            // When an odd count leaves one CNOT, it must be node 0.
            EXPECT_EQ(dag.node_list().front().index, 0U); // the first stays
        }
    }
}

TEST(OptimizationPass, RunPeepholesMergeAndCancelChains)
{
    const OptimizationPass pass("pre", 1);
    auto rz_chain = tavrin_test::built_dag(
        {make_gate(RZ, {0}, {1.0}), make_gate(RZ, {0}, {2.5}), make_gate(RZ, {0}, {3.0}).set_dagger(true)});
    pass.merge_rz(rz_chain);
    ASSERT_EQ(rz_chain.get_num_gates(), 1U);
    // A daggered RZ counts with a negated angle: 1.0 + 2.5 - 3.0 = 0.5.
    EXPECT_DOUBLE_EQ(rz_chain.gate_list()[0].parameters()[0], 0.5);

    std::vector<QGate> hs(5, make_gate(H, {0}));
    auto h_chain = tavrin_test::built_dag(hs);
    pass.remove_h(h_chain);
    // Five H gates cancel two pairs and leave one.
    EXPECT_EQ(h_chain.get_num_gates(), 1U);

    // A controlled H next to a plain H on its control is no pair.
    auto mixed = tavrin_test::built_dag({make_gate(H, {0}), make_gate(H, {1}, {0}, {})});
    pass.remove_h(mixed);
    EXPECT_EQ(mixed.get_num_gates(), 2U);
}

TEST(OptimizationPass, ListMergeKeepsIdentitiesAndOracleDecompositionKeepsTheUnitary)
{
    const OptimizationPass pass("pre", 1);
    std::vector<QGate> single = {make_gate(I, {0})};
    const auto merged = pass.merge_q1_gate(single, 0);
    ASSERT_EQ(merged.size(), 1U);
    // Merging a lone identity still gives one gate, with all four parameters zero.
    EXPECT_EQ(merged[0].parameters(), std::vector<double>({0, 0, 0, 0}));

    const std::vector<QGate> gates = {make_gate(H, {2}),
                                      QOracle({1, 0}, make_gate(CU, {1, 0}, {0.3, 0.4, 0.5, 0.6}).matrix(true)),
                                      make_gate(RZX, {1, 0}, {0.3})};
    auto dag = tavrin_test::built_dag(gates);
    // Afterwards no ORACLE is left, and the three-qubit unitary, with H on qubit 2, must agree up
    // to a global phase.
    pass.decompose_oracle(dag);
    for (const auto& gate : dag.gate_list())
        EXPECT_NE(gate.gate_type(), ORACLE);
    EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(tavrin_test::unitary_of(dag.gate_list(), 3),
                                                       tavrin_test::unitary_of(gates, 3), 1e-9));
}
