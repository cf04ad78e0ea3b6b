/*
 * Checks unrolling through unroll_quantum_circuit on a DAG and on a QCircuit, and through
 * InitPass::operate on an unbuilt DAG. Each case in unroll_cases, whether a multi-controlled gate,
 * a controlled two-qubit gate or an oracle, must come out as gates on at most two qubits whose
 * product equals the source unitary on a six-qubit register. On the DAG path that match must be
 * exact when controls are present, and otherwise up to global phase. Further tests cover gates
 * kept in place with the DAG renumbered, a three-target TOFFOLI that fails in a DAG but becomes 15
 * gates in a circuit, a circuit daggered as a whole, and empty inputs.
 */
#include "Transpiler/Unrolling/InitPass.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "support/CircuitBuilders.h"
#include "support/DAGBuilders.h"
#include "support/EmbeddedMatrices.h"
#include "support/MatrixAssert.h"
#include "support/StateVectorReference.h"
#include "support/ThrownText.h"
#include "support/TranslationUnitaries.h"

using namespace Zorvex3;
using tavrin_test::make_gate;

namespace {

// Six qubits hold the widest case, X with five controls on qubits 0 to 5.
constexpr size_t register_size = 6;

/// The gate's own unitary over qubits 0 .. register_size - 1, from the circuit model's definition.
Eigen::MatrixXcd source_unitary(const QGate& gate)
{
    std::vector<size_t> ascending = gate.qubits();
    // The matrix is embedded against the qubits sorted ascending.
    std::sort(ascending.begin(), ascending.end());
    return tavrin_test::embed(gate.matrix(true), ascending, register_size);
}

/// Every gate with a unitary is on at most two qubits (a BARRIER may span more).
::testing::AssertionResult at_most_two_qubits(const std::vector<QGate>& gates)
{
    for (const auto& gate : gates)
        if (gate.qubits_num() > 2 && gate.gate_type() != BARRIER)
            return ::testing::AssertionFailure() << tavrin_test::describe(gate) << " is on more than two qubits";
    return ::testing::AssertionSuccess();
}

QGate daggered(QGate gate)
{
    return gate.set_dagger(true);
}

QGate oracle(std::vector<size_t> targets, std::vector<size_t> controls, unsigned seed)
{
    // Dimension is 2^targets, e.g. 8x8 for three targets.
    const auto dim = static_cast<Eigen::Index>(size_t{1} << targets.size());
    QGate gate = QOracle(targets, tavrin_test::random_unitary(dim, seed));
    // Controls are added after building, so the random unitary covers the targets only.
    gate.control_in_place(controls);
    return gate;
}

struct UnrollCase {
    std::string label;
    QGate gate;
};

std::vector<UnrollCase> unroll_cases()
{
    return {
        {"X 2 controls", make_gate(X, {0}, {1, 2}, {})},
        {"X 3 controls", make_gate(X, {3}, {0, 1, 2}, {})},
        {"X 4 controls", make_gate(X, {2}, {4, 0, 1, 3}, {})},
        {"X 5 controls", make_gate(X, {5}, {0, 1, 2, 3, 4}, {})},
        {"Z 2 controls", make_gate(Z, {1}, {2, 0}, {})},
        {"P 2 controls dagger", daggered(make_gate(P, {0}, {1, 2}, {0.9}))},
        {"RX 2 controls dagger", daggered(make_gate(RX, {0}, {2, 1}, {0.7}))},
        {"RY 3 controls", make_gate(RY, {3}, {0, 1, 2}, {-1.1})},
        {"RZ 2 controls dagger", daggered(make_gate(RZ, {2}, {0, 1}, {0.4}))},
        {"H 2 controls", make_gate(H, {1}, {0, 2}, {})},
        {"T 2 controls dagger", daggered(make_gate(T, {0}, {1, 2}, {}))},
        {"U4 3 controls dagger", daggered(make_gate(U4, {1}, {0, 2, 3}, {0.3, -0.5, 1.2, 0.8}))},
        {"CNOT extra control", make_gate(CNOT, {0, 1}, {2}, {})},
        {"CNOT(1,0) extra control", make_gate(CNOT, {1, 0}, {2}, {})},
        {"CZ extra control", make_gate(CZ, {2, 0}, {1}, {})},
        {"CU extra control", make_gate(CU, {0, 1}, {2}, {0.3, 0.5, 0.7, 0.9})},
        {"CU(1,0) extra control dagger", daggered(make_gate(CU, {1, 0}, {2}, {0.3, 0.5, 0.7, 0.9}))},
        {"CP extra controls dagger", daggered(make_gate(CP, {0, 2}, {1, 3}, {0.6}))},
        {"RXX control", make_gate(RXX, {0, 1}, {2}, {0.4})},
        {"RYY control dagger", daggered(make_gate(RYY, {1, 2}, {0}, {0.5}))},
        {"RZZ two controls", make_gate(RZZ, {0, 1}, {2, 3}, {0.6})},
        {"RZX control", make_gate(RZX, {0, 1}, {2}, {0.7})},
        {"RZX(1,0) control dagger", daggered(make_gate(RZX, {1, 0}, {2}, {0.7}))},
        {"SWAP control", make_gate(SWAP, {0, 2}, {1}, {})},
        {"ISWAP control", make_gate(ISWAP, {2, 0}, {1}, {})},
        {"ISWAP two controls dagger", daggered(make_gate(ISWAP, {0, 1}, {2, 3}, {}))},
        {"MS control", make_gate(MS, {1, 0}, {2}, {})},
        {"SQISWAP control dagger", daggered(make_gate(SQISWAP, {0, 1}, {2}, {}))},
        {"ORACLE three qubits", oracle({2, 0, 1}, {}, 11)},
        {"ORACLE one target two controls", oracle({1}, {0, 2}, 12)},
        {"ORACLE two targets control", oracle({2, 0}, {1}, 13)},
        {"ORACLE two targets two controls dagger", daggered(oracle({0, 3}, {1, 2}, 14))},
        {"ORACLE three targets control", oracle({0, 1, 3}, {2}, 15)},
        // The two-qubit decomposer gives this one with a phase of -1.
        {"ORACLE of CNOT under a control", QOracle({0, 1}, tavrin_test::cnot(1, 0).matrix(true)).control({2})},
    };
}

} // namespace

TEST(InitPass, UnrollsEveryKindIntoExactGatesOnAtMostTwoQubits)
{
    for (const auto& c : unroll_cases()) {
        SCOPED_TRACE(c.label);
        // Computed once and shared by both the DAG and the circuit paths.
        const Eigen::MatrixXcd expected = source_unitary(c.gate);

        auto dag = tavrin_test::built_dag({c.gate});
        // The DAG is unrolled in place.
        unroll_quantum_circuit(dag);
        const std::vector<QGate> from_dag = dag.gate_list();
        ASSERT_TRUE(at_most_two_qubits(from_dag));
        const Eigen::MatrixXcd actual = tavrin_test::unitary_of(from_dag, register_size);
        // Under controls a global phase of the part is a relative phase: it must be right.
        if (c.gate.control_qubits().empty())
            EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(actual, expected, 1e-9));
        else
            EXPECT_TRUE(tavrin_test::matrices_near(actual, expected, 1e-9));

        // The circuit path is compared only up to phase, even with controls.
        QCircuit circuit;
        circuit << c.gate;
        const std::vector<QGate> from_circuit = unroll_quantum_circuit(circuit).gate_operations(false);
        ASSERT_TRUE(at_most_two_qubits(from_circuit));
        EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(tavrin_test::unitary_of(from_circuit, register_size),
                                                           expected, 1e-9));
    }
}

TEST(InitPass, KeepsSmallGatesAndBarriersAndRenumbersTheDag)
{
    // Only the trailing X with two controls needs unrolling; the four gates before it are already
    // small or a barrier.
    const std::vector<QGate> gates = {make_gate(H, {0}, {1}, {}), tavrin_test::cnot(1, 0),
                                      QOracle({0, 1}, tavrin_test::random_unitary(4, 3)),
                                      make_gate(BARRIER, {0, 1, 2, 3}), make_gate(X, {3}, {0, 1}, {})};
    // The DAG starts unbuilt, so operate must build and renumber it.
    auto dag = tavrin_test::unbuilt_dag(gates);
    InitPass("default", 1).operate(dag, tavrin_test::parameter_for({}));
    const auto out = dag.gate_list();
    // More than five gates result, because the controlled X expands.
    ASSERT_GT(out.size(), 5U);
    // The first four gates keep their order and form.
    EXPECT_EQ(tavrin_test::describe(std::vector<QGate>(out.begin(), out.begin() + 4)),
              tavrin_test::describe({gates[0], gates[1], gates[2], gates[3]}));
    // After operate the edges are current, and node ids run from 0, so the last id is count - 1.
    EXPECT_FALSE(dag.edges_stale());
    EXPECT_EQ(dag.nodes().back(), static_cast<int>(out.size() - 1));

    QCircuit circuit;
    for (const auto& gate : gates)
        circuit << gate;
    const auto unrolled = unroll_quantum_circuit(circuit).gate_operations(false);
    EXPECT_EQ(tavrin_test::describe(std::vector<QGate>(unrolled.begin(), unrolled.begin() + 4)),
              tavrin_test::describe({gates[0], gates[1], gates[2], gates[3]}));
    EXPECT_TRUE(at_most_two_qubits(unrolled));
}

TEST(InitPass, ToffoliOnThreeTargetsFailsInTheDagAndBecomesFifteenGatesInACircuit)
{
    // TOFFOLI given three target qubits.
    const QGate toffoli = make_gate(TOFFOLI, {2, 0, 1});
    auto dag = tavrin_test::built_dag({make_gate(H, {0}), toffoli});
    // The DAG path refuses it with the 4x4 message.
    EXPECT_EQ(tavrin_test::thrown_text([&] { unroll_quantum_circuit(dag); }), "Expected a 4x4 matrix for target.");
    // The failed call leaves the DAG's gates as they were.
    EXPECT_EQ(tavrin_test::describe(dag.gate_list()), tavrin_test::describe({make_gate(H, {0}), toffoli}));

    // Three qubit orders, each expected to unroll into exactly 15 gates that match the TOFFOLI
    // matrix exactly.
    for (const auto& targets : std::vector<std::vector<size_t>>{{0, 1, 2}, {2, 0, 1}, {1, 2, 0}}) {
        QCircuit circuit;
        circuit << make_gate(TOFFOLI, targets);
        const auto gates = unroll_quantum_circuit(circuit).gate_operations(false);
        EXPECT_EQ(gates.size(), 15U);
        EXPECT_TRUE(tavrin_test::matrices_near(tavrin_test::unitary_of(gates, 3),
                                               make_gate(TOFFOLI, targets).matrix(true), 1e-12));
    }
}

TEST(InitPass, CircuitDaggeredAsAWholeUnrollsToGatesDaggeredOnce)
{
    QCircuit circuit;
    circuit << make_gate(RX, {0}, {1, 2}, {0.7}) << make_gate(S, {2}, {0, 1}, {}) << make_gate(H, {1});
    // The forward unitary is taken before the whole circuit is daggered.
    const Eigen::MatrixXcd forward = tavrin_test::unitary_of(circuit.gate_operations(false), 3);
    circuit.dagger_in_place();
    const auto gates = unroll_quantum_circuit(circuit).gate_operations(false);
    EXPECT_TRUE(at_most_two_qubits(gates));
    // The unrolled gates must equal the adjoint, so each gate is daggered once and not twice.
    EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(tavrin_test::unitary_of(gates, 3), forward.adjoint(), 1e-9));
}

TEST(InitPass, EmptyInputsStayEmpty)
{
    DAGQCircuit dag;
    // Unrolling an empty DAG leaves it with zero gates.
    unroll_quantum_circuit(dag);
    EXPECT_EQ(dag.get_num_gates(), 0U);
    // An empty circuit also unrolls to no gates.
    EXPECT_TRUE(unroll_quantum_circuit(QCircuit()).gate_operations(false).empty());
}
