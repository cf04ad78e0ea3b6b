/*
 * Tests BasicTranslationPass on unbuilt DAGs and programs. handle_control should turn a singly
 * controlled one-qubit gate into a two-qubit kind. operate should replace each DAG gate with the
 * output of the rule chain found for a basic gate set. The program overload of operate writes the
 * translated gates into a QProg and leaves the DAG untouched. Results are checked gate by gate
 * with gates_are, or by comparing unitaries up to a global phase. The failure cases also check
 * that the DAG still holds its gates after the pass throws.
 */
#include "Transpiler/Translation/BasicTranslationPass.h"

#include <random>
#include <stdexcept>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "support/CircuitBuilders.h"
#include "support/DAGBuilders.h"
#include "support/GateListAssert.h"
#include "support/MatrixAssert.h"
#include "support/SeededRandom.h"
#include "support/StateVectorReference.h"
#include "support/ThrownText.h"
#include "support/TranslationSamples.h"
#include "support/TranslationUnitaries.h"

namespace {

using namespace Zorvex3;
using tavrin_test::ExpectedGate;
using tavrin_test::gates_are;
using tavrin_test::matrices_near_up_to_phase;
using tavrin_test::source_unitary;
using tavrin_test::thrown_text;
using tavrin_test::unbuilt_dag;
using tavrin_test::unitary_of;

// Used to write expected angles such as the RZ(π/2) that a daggered S comes out as.
constexpr double pi = 3.141592653589793;

// Every other argument is empty or 1, so a test varies only the basic gate list the pass
// translates towards.
TranspilationParameter parameter_for(const std::vector<GateType>& basic)
{
    return TranspilationParameter({}, "", "", "", "", "", "", 1, basic);
}

// The pass is a const member, so the tests can only reach it through its const member functions.
class BasicTranslation : public tavrin_test::SeededRandom {
protected:
    const BasicTranslationPass pass{"default", 1};
};

// Each case gives a source gate, the gate expected after handle_control, and the control list
// expected on it afterwards. Controlled X, Z, P and U4 become CNOT, CZ, CP and CU with the control
// written first, and the dagger flag is kept. Three further kinds come out with their control
// still listed.
TEST_F(BasicTranslation, HandleControlGivesSinglyControlledGatesATwoQubitKind)
{
    const struct {
        QGate source;
        ExpectedGate result;
        std::vector<size_t> controls;
    } cases[] = {
        {QGate(X, {4}, {1}, {}).set_dagger(true), {CNOT, {1, 4}, {}, true}, {}},
        {QGate(Z, {0}, {3}, {}), {CZ, {3, 0}}, {}},
        {QGate(P, {0}, {3}, {0.3}), {CP, {3, 0}, {0.3}}, {}},
        {QGate(U4, {2}, {0}, {0.1, 0.2, 0.3, 0.4}), {CU, {0, 2}, {0.1, 0.2, 0.3, 0.4}}, {}},
        {QGate(Y, {0}, {2}, {}).set_dagger(true), {static_cast<GateType>(40), {2, 0}, {}, true}, {2}},
        {QGate(RX, {1}, {0}, {0.5}), {static_cast<GateType>(48), {0, 1}, {0.5}}, {0}},
        {QGate(U3, {1}, {0}, {0.5, 0.6, 0.7}), {static_cast<GateType>(54), {0, 1}, {0.5, 0.6, 0.7}}, {0}},
        {QGate(I, {1}, {0}, {}), {I, {0, 1}}, {0}},    // no controlled form: unchanged
        {QGate(H, {1}, {}), {H, {1}}, {}},             // no control: unchanged
        {QGate(CNOT, {0, 1}, {}), {CNOT, {0, 1}}, {}}, // no control: unchanged
    };
    // Each case copies its source gate, because handle_control changes the gate it is given.
    for (const auto& c : cases) {
        QGate gate = c.source;
        pass.handle_control(gate);
        EXPECT_TRUE(gates_are({gate}, {c.result}));
        EXPECT_EQ(gate.control_qubits(), c.controls);
    }
    // A CNOT with one extra control, or an X with two controls, would span three qubits, so
    // handle_control throws.
    for (QGate wide : {QGate(CNOT, {0, 1}, {2}, {}), QGate(X, {0}, {1, 2}, {})})
        EXPECT_EQ(thrown_text([&] { pass.handle_control(wide); }),
                  "BasicTranslationPass only supports one and two qubit gates.");
}

TEST_F(BasicTranslation, OperateReplacesEachGateByItsChainOutput)
{
    auto dag = unbuilt_dag({QGate(S, {0}, {}).dagger(), QGate(Y, {1}, {}).dagger(), QGate(RZ, {0}, {0.4}).dagger(),
                            QGate(H, {1}, {0}, {}), QGate(Measure, {1}, {3.0})});
    // With basic set {RZ, X1, CZ}, each daggered one-qubit gate and the controlled H go through
    // their chains, and the Measure passes through.
    pass.operate(dag, parameter_for({RZ, X1, CZ}));
    const auto gates = dag.gate_list();
    // A daggered gate comes out as its chain's output reversed with every
    // flag flipped; a daggered basic gate stays as it is.
    const std::vector<ExpectedGate> head = {{RZ, {0}, {pi / 2}, true},
                                            {X1, {1}, {}, true},
                                            {X1, {1}, {}, true},
                                            {RZ, {1}, {-pi}, true},
                                            {RZ, {0}, {0.4}, true}};
    // Checks there are more gates than the five expected at the head plus the final Measure before
    // the list is sliced.
    ASSERT_GT(gates.size(), head.size() + 1);
    EXPECT_TRUE(gates_are({gates.begin(), gates.begin() + 5}, head));
    // The Measure keeps its place at the end and its parameter 3.0.
    EXPECT_TRUE(gates_are({gates.back()}, {{Measure, {1}, {3.0}}}));
    for (const auto& gate : gates)
        EXPECT_TRUE(gate.gate_type() == RZ || gate.gate_type() == X1 || gate.gate_type() == CZ ||
                    gate.gate_type() == Measure);

    const std::vector<QGate> source = {QGate(S, {0}, {}).dagger(), QGate(Y, {1}, {}).dagger(),
                                       QGate(RZ, {0}, {0.4}).dagger(), QGate(H, {1}, {0}, {})};
    // Leaves out the trailing Measure and compares the translated two-qubit unitary with the
    // source's, up to a global phase.
    EXPECT_TRUE(matrices_near_up_to_phase(unitary_of({gates.begin(), gates.end() - 1}, 2), unitary_of(source, 2)));
    // Node index i must hold the i-th gate of gate_list, so the indices run from 0 without gaps.
    for (size_t index = 0; index < gates.size(); ++index)
        EXPECT_EQ(dag.node(index).gate.gate_type(), gates[index].gate_type());
    dag.build(); // new nodes come without edges
    EXPECT_EQ(dag.in_degree(gates.size() - 1), 0U);
}

TEST_F(BasicTranslation, OperateLeavesTheDagAloneWithoutBasicGatesOrOnFailure)
{
    const std::vector<QGate> source = {QGate(H, {0}, {}), QGate(CNOT, {0, 1}, {}),
                                       QOracle({0, 1, 2}, tavrin_test::random_unitary(8, 2))};
    auto dag = unbuilt_dag(source);
    // With an empty basic set nothing is translated, not even the three-qubit oracle.
    pass.operate(dag, parameter_for({}));
    EXPECT_EQ(tavrin_test::describe(dag.gate_list()), tavrin_test::describe(source));

    // The search fails first (no rule for TOFFOLI), then a rule (a
    // three-qubit oracle): either way the DAG keeps its gates.
    auto with_toffoli = unbuilt_dag({QGate(H, {0}, {}), QGate(TOFFOLI, {0, 1, 2}, {})});
    EXPECT_EQ(thrown_text([&] {
                  pass.operate(with_toffoli, parameter_for({CZ, U3}));
              }),
              "gate typeTOFFOLI cannot convert to the current basic gates");
    // The throw leaves both gates in the DAG.
    EXPECT_EQ(with_toffoli.get_num_gates(), 2U);
    EXPECT_EQ(thrown_text([&] {
                  pass.operate(dag, parameter_for({CZ, U3}));
              }),
              "translate_oracle_to_cx_u4 only support two qubits oracle");
    EXPECT_EQ(tavrin_test::describe(dag.gate_list()), tavrin_test::describe(source));

    // The QCircuit overload throws a deprecation message instead of translating.
    EXPECT_EQ(thrown_text([&] { pass.operate(QCircuit(), parameter_for({CZ})); }),
              "DAGQCircuit BasicTranslationPass::operate() has been deprecated");
}

TEST_F(BasicTranslation, OperateOnLongListsKeepsEveryGateInOrder)
{
    // 2000 gates run on the calling thread, 2001 in ten chunks; both give
    // each gate's chain output in source order. Distinct angles show the order.
    const std::vector<GateType> basic = {CZ, RZ, X1};
    // The expected output is built from the same chains that operate finds: source kinds RY, CNOT
    // and S, and targets {CZ, RZ, X1} plus Measure and BARRIER.
    const auto chains = pass.library().basic_search({RY, CNOT, S}, {CZ, RZ, X1, Measure, BARRIER});
    for (const size_t n : {2000, 2001}) {
        std::vector<QGate> source;
        for (size_t i = 0; i < n; ++i) {
            const size_t q = i % 5;
            // Gate i acts on qubit i % 5 and picks its kind from i % 3. For example, i = 3 gives
            // RY(0.003) on qubit 3, and i = 4 gives CNOT on qubits 4 and 0.
            source.push_back(i % 3 == 0   ? QGate(RY, {q}, {0.001 * static_cast<double>(i)})
                             : i % 3 == 1 ? QGate(CNOT, {q, (q + 1) % 5}, {})
                                          : QGate(S, {q}, {}).dagger());
        }
        std::vector<QGate> expected;
        for (const auto& gate : source)
            for (const auto& part : apply_rule_chain(chains, gate))
                expected.push_back(part);
        auto dag = unbuilt_dag(source);
        pass.operate(dag, parameter_for(basic));
        const auto gates = dag.gate_list();
        ASSERT_EQ(gates.size(), expected.size()) << n;
        std::vector<ExpectedGate> wanted;
        for (const auto& gate : expected)
            wanted.push_back({gate.gate_type(), gate.qubits(), gate.parameters(), gate.is_dagger()});
        // A tolerance of 0.0 asks for parameters that match exactly, which rules out any
        // reordering.
        EXPECT_TRUE(gates_are(gates, wanted, 0.0)) << n;
        // The DAG's next index equals the gate count, so no node numbers were skipped.
        EXPECT_EQ(dag.next_index(), gates.size());
    }
}

TEST_F(BasicTranslation, OperateIntoAProgramTranslatesOnlyMultiQubitGates)
{
    auto dag = unbuilt_dag({QGate(H, {0}, {}), QGate(CNOT, {0, 1}, {}), QGate(Measure, {1}, {2.0})});
    std::vector<GateType> basic = {CZ, U3};
    QProg out;
    // This overload writes into out and appends Measure and BARRIER to the caller's basic list.
    pass.operate(dag, out, basic);
    EXPECT_EQ(basic, (std::vector<GateType>{CZ, U3, Measure, BARRIER}));
    // The DAG keeps its three source gates.
    EXPECT_EQ(dag.get_num_gates(), 3U);

    const auto& elements = out.elements();
    ASSERT_GE(elements.size(), 3U);
    EXPECT_EQ(std::get<QGate>(elements.front()).gate_type(), H); // one-qubit gates are copied
    // The Measure gate becomes a QMeasure on qubit 1, with classical bit 2 taken from its
    // parameter 2.0.
    const auto& measure = std::get<QMeasure>(elements.back());
    EXPECT_EQ(measure.get_qubit(), 1U);
    EXPECT_EQ(measure.get_cbit().get_cbit_addr(), 2U);
    // Every element between the copied H and the measurement must be CZ or U3.
    for (size_t i = 1; i + 1 < elements.size(); ++i) {
        const GateType kind = std::get<QGate>(elements[i]).gate_type();
        EXPECT_TRUE(kind == CZ || kind == U3) << kind;
    }
    EXPECT_TRUE(matrices_near_up_to_phase(unitary_of(out, 2),
                                          unitary_of({QGate(H, {0}, {}), QGate(CNOT, {0, 1}, {})}, 2), 1e-9));
}

TEST_F(BasicTranslation, RandomProgramsKeepTheirUnitaryThroughTheDag)
{
    // A fixed seed makes each run draw the same random programs, one 4-qubit program for each of
    // the three basic sets.
    std::mt19937 engine(17);
    for (const auto& basic : std::vector<std::vector<GateType>>{{CZ, U3}, {CNOT, RX, RZ}, {CZ, U4}}) {
        const auto source = tavrin_test::random_gates_of_every_kind(engine, 4);
        auto dag = unbuilt_dag(source);
        pass.operate(dag, parameter_for(basic));
        EXPECT_TRUE(matrices_near_up_to_phase(unitary_of(dag.gate_list(), 4), unitary_of(source, 4), 1e-8));
    }
}

} // namespace
