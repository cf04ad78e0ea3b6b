/*
 * Tests the gate-fusion pass on QProg and QCircuit, and some of HCircuitFusion's steps called
 * directly. Each test builds a program from a gate list, fuses it, then checks the element
 * descriptions and that the unitary is unchanged. Hand-picked cases fix which gates merge into U4
 * or ORACLE gates and how non-matrix elements and branch or loop programs split groups. Other
 * cases check that a failing call leaves the program as it was. A reference walk over every
 * segment start checks aggreate's split on random lists, and seeded random circuits check the
 * unitary through fusion and multi_bit_gate_fusion.
 */
#include "Core/QuantumCircuit/QCircuitFusion.h"

#include <cmath>
#include <complex>
#include <random>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "support/CircuitBuilders.h"
#include "support/ElementDescriptions.h"
#include "support/MatrixAssert.h"
#include "support/RandomUnitaries.h"
#include "support/SeededRandom.h"
#include "support/ThrownText.h"

namespace {

using namespace Zorvex3;
using Descriptions = std::vector<std::string>;
using tavrin_test::describe_elements;
using tavrin_test::make_gate;
using tavrin_test::matrices_near;
using tavrin_test::matrix_rows;

const double pi = std::acos(-1.0);
const std::complex<double> i1(0.0, 1.0);
// r is the magnitude of every Hadamard entry, so expected products can be written out exactly.
const double r = 1.0 / std::sqrt(2.0);

// Gates are appended in list order, so the first listed gate is the first applied.
QProg program_of(const std::vector<QGate>& gates)
{
    QProg program;
    for (const auto& gate : gates)
        program << gate;
    return program;
}

/// The unitary of the program's gates; qubit q is bit q.
Eigen::MatrixXcd unitary_of(const QProg& program)
{
    return program.to_circuit().matrix();
}

// The size check is non-fatal, so a wrong element count is reported before element 0 is read;
// std::get throws std::bad_variant_access if that element is not a QGate.
const QGate& only_gate(const QProg& program)
{
    EXPECT_EQ(program.elements().size(), 1U);
    return std::get<QGate>(program.elements().at(0));
}

// S applied after H: H has rows (r, r) and (r, -r), and S multiplies the second row by i, giving
// (i r, -i r).
Eigen::MatrixXcd s_times_h()
{
    return matrix_rows({r, r, i1 * r, -i1 * r});
}

// Fusing an empty program must not fail, add elements or rename it.
TEST(HCircuitFusion, EmptyProgramIsLeftAsItIs)
{
    QProg program;
    const std::string name = program.name();
    program.fusion();
    EXPECT_TRUE(program.elements().empty());
    EXPECT_EQ(program.name(), name);
}

// H then S on qubit 0 must leave one U4 on qubit 0 with fixed angles, and a matrix equal to S
// times H within 1e-12.
TEST(HCircuitFusion, OneQubitRunBecomesU4WithItsExactMatrix)
{
    QProg program = program_of({make_gate(H, {0}), make_gate(S, {0})});
    program.fusion();
    const QGate& fused = only_gate(program);
    ASSERT_EQ(fused.gate_type(), U4);
    EXPECT_EQ(fused.target_qubits(), (std::vector<size_t>{0}));
    const std::vector<double> expected{-pi / 4, pi / 2, pi / 2, -pi};
    // Angles are compared one at a time so that a failure names the parameter index.
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(fused.parameters().at(k), expected[k], 1e-12) << "parameter " << k;
    EXPECT_TRUE(matrices_near(fused.matrix(true), s_times_h(), 1e-12));
}

// Each case fuses two gates on qubit 2 and expects one gate there, of the case's kind, whose
// matrix is the product of the two.
TEST(HCircuitFusion, OneQubitGroupsKeepTheirProduct)
{
    struct Case {
        const char* what;
        std::vector<QGate> gates;
        GateType kind;
        Eigen::MatrixXcd product;
    };
    // Worked products: P0 times H keeps only H's first row (r, r); X times P1 moves the single 1
    // of P1 from row 1 to row 0, column 1.
    const std::vector<Case> cases = {
        {"S then S dagger", {make_gate(S, {2}), make_gate(S, {2}).dagger()}, U4, Eigen::MatrixXcd::Identity(2, 2)},
        // A projector is not unitary: U4 angles could not reproduce it.
        {"H then P0", {make_gate(H, {2}), make_gate(P0, {2})}, ORACLE, matrix_rows({r, r, 0.0, 0.0})},
        {"P1 then X", {make_gate(P1, {2}), make_gate(X, {2})}, ORACLE, matrix_rows({0.0, 1.0, 0.0, 0.0})},
    };
    for (const auto& c : cases) {
        QProg program = program_of(c.gates);
        program.fusion();
        const QGate& fused = only_gate(program);
        EXPECT_EQ(fused.gate_type(), c.kind) << c.what;
        EXPECT_EQ(fused.target_qubits(), (std::vector<size_t>{2})) << c.what;
        EXPECT_TRUE(matrices_near(fused.matrix(true), c.product, 1e-12)) << c.what;
    }
}

// Two distant qubits, 0 and 17, still end up in one ORACLE whose target list is sorted, so qubit 0
// is bit 0 of its matrix.
TEST(HCircuitFusion, WideProgramIsAggregatedWithoutThePasses)
{
    QProg program = program_of({make_gate(H, {0}), make_gate(S, {0}), make_gate(X, {17})});
    program.fusion();
    const QGate& fused = only_gate(program);
    ASSERT_EQ(fused.gate_type(), ORACLE);
    EXPECT_EQ(fused.target_qubits(), (std::vector<size_t>{0, 17}));
    // X on qubit 17, bit 1 of the index, times S H on qubit 0, bit 0.
    const Eigen::MatrixXcd sh = s_times_h();
    // X on bit 1 sends index i to i ^ 2, so the S H block sits in the off-diagonal corners instead
    // of on the diagonal.
    Eigen::MatrixXcd expected = Eigen::MatrixXcd::Zero(4, 4);
    expected.topRightCorner(2, 2) = sh;
    expected.bottomLeftCorner(2, 2) = sh;
    EXPECT_TRUE(matrices_near(fused.matrix(false), expected, 1e-12));
}

TEST(HCircuitFusion, AggregationTakesTheCheapestSplit)
{
    struct Case {
        const char* what;
        std::vector<QGate> gates;
        Descriptions fused;
    };
    std::vector<QGate> six_qubits;
    for (size_t q = 0; q < 6; ++q)
        six_qubits.push_back(make_gate(X, {q}));
    // Whole-program fusion is expected to turn six lone X gates into two three-qubit oracles,
    // rather than one wide oracle or six separate gates; two Toffolis on disjoint triples and a
    // single CNOT are left as they are.
    const std::vector<Case> cases = {
        {"two qubits", {make_gate(X, {0}), make_gate(X, {1})}, {"ORACLE 0,1"}},
        {"six one-qubit gates", six_qubits, {"ORACLE 0,1,2", "ORACLE 3,4,5"}},
        {"six qubits together",
         {make_gate(TOFFOLI, {0, 1, 2}), make_gate(TOFFOLI, {3, 4, 5})},
         {"TOFFOLI 0,1,2", "TOFFOLI 3,4,5"}},
        {"one gate", {make_gate(CNOT, {1, 0})}, {"CNOT 1,0"}},
        // Fusing the last two costs 1.1 + 1.8, leaving X 0 alone 1.1 + 1.8 too:
        // the tie goes to the segment.
        {"tie", {make_gate(X, {3}), make_gate(CNOT, {1, 4}), make_gate(X, {0})}, {"X 3", "ORACLE 0,1,4"}},
    };
    for (const auto& c : cases) {
        // program is a copy, so the unfused unitary can still be computed after fusion changes
        // program.
        const QProg original = program_of(c.gates);
        QProg program = original;
        program.fusion();
        EXPECT_EQ(describe_elements(program.elements()), c.fused) << c.what;
        EXPECT_TRUE(matrices_near(unitary_of(program), unitary_of(original), 1e-12)) << c.what;
    }
}

// Calls fusion_gate directly with each case's k, then checks which gates were grouped and that the
// unitary is unchanged.
TEST(HCircuitFusion, PassesGroupTheGatesThatMeetTheirAnchor)
{
    struct Case {
        const char* what;
        size_t k;
        std::vector<QGate> gates;
        Descriptions fused;
    };
    // With k 2, CNOT 0,1 and CZ 0,2 each absorb the H on their other qubit. The ORACLE for CNOT
    // 3,1 lists its qubits as 1,3.
    const std::vector<Case> cases = {
        {"a gate on another qubit is stepped over",
         1,
         {make_gate(H, {0}), make_gate(X, {1}), make_gate(T, {0})},
         {"X 1", "U4 0"}},
        {"a controlled gate ends the scans",
         1,
         {make_gate(H, {0}), make_gate(T, {0}), make_gate(X, {0}, {1}, {}), make_gate(S, {0}), make_gate(Z, {0})},
         {"U4 0", "X 0 c=1", "U4 0"}},
        {"a controlled gate never anchors", 2, {make_gate(X, {0}, {1}, {}), make_gate(H, {0})}, {"X 0 c=1", "H 0"}},
        // CZ 0,2 takes qubit 0 out of the CNOT's group: H 1 still joins it, H 0
        // joins the CZ instead.
        {"a partly shared gate narrows the group",
         2,
         {make_gate(CNOT, {0, 1}), make_gate(CZ, {0, 2}), make_gate(H, {1}), make_gate(H, {0})},
         {"ORACLE 0,1", "ORACLE 0,2"}},
        {"a pair lists its qubits ascending", 2, {make_gate(CNOT, {3, 1}), make_gate(H, {1})}, {"ORACLE 1,3"}},
    };
    for (const auto& c : cases) {
        const QProg original = program_of(c.gates);
        QProg program = original;
        // The cases touch no qubit above 3; table starts as 0, 1, 2, 3 for every case.
        std::vector<size_t> table{0, 1, 2, 3};
        HCircuitFusion().fusion_gate(program, c.k, table);
        EXPECT_EQ(describe_elements(program.elements()), c.fused) << c.what;
        EXPECT_TRUE(matrices_near(unitary_of(program), unitary_of(original), 1e-12)) << c.what;
    }
}

// Members whose matrix orders their qubits by the listed order, not by
// their numbers, and members with controls or on three qubits.
TEST(HCircuitFusion, MembersEnterInTheirOwnQubitOrder)
{
    // The rows exchange basis states 1 and 2, multiplying the one moved from 2 by i, and negate
    // basis 3. Reading the qubits in the wrong order would therefore give a different matrix.
    const Eigen::MatrixXcd swap_then_phase =
        matrix_rows({1.0, 0.0, 0.0, 0.0, 0.0, 0.0, i1, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, -1.0});
    // Each list pairs a gate given in reverse qubit order, or one with a control or three qubits,
    // with a one-qubit gate on one of its qubits. The fused matrix matches only when every member
    // is placed by its own listed order.
    const std::vector<std::vector<QGate>> programs = {
        {make_gate(CU, {0, 1}, {0.3, 1.1, -0.7, 2.0}), make_gate(H, {1})},
        {make_gate(CU, {2, 0}, {0.3, 1.1, -0.7, 2.0}), make_gate(T, {0})},
        {make_gate(RZX, {1, 0}, {0.9}), make_gate(H, {0})},
        {QOracle({1, 0}, swap_then_phase), make_gate(S, {0})},
        {make_gate(CNOT, {3, 1}), make_gate(CNOT, {1, 3}), make_gate(H, {3})},
        {make_gate(RY, {0}, {2}, {0.4}), make_gate(TOFFOLI, {2, 0, 1}), make_gate(H, {1}).dagger()},
    };
    for (size_t p = 0; p < programs.size(); ++p) {
        const QProg original = program_of(programs[p]);
        QProg program = original;
        program.fusion();
        // Every list must collapse to a single element.
        EXPECT_EQ(program.elements().size(), 1U) << "program " << p;
        EXPECT_TRUE(matrices_near(unitary_of(program), unitary_of(original), 1e-12)) << "program " << p;
    }
}

TEST(HCircuitFusion, ElementsWithoutAMatrixStayAndFenceTheirNeighbours)
{
    QProg program;
    program << make_gate(H, {0}) << QMeasure(1, 0) << make_gate(S, {0}) << make_gate(BARRIER, {0, 1})
            << make_gate(X, {0}) << Karus({2}, {}) << make_gate(X, {1}) << make_gate(GATE_NOP, {1})
            << make_gate(X, {2});
    program.fusion();
    // The measurement on qubit 1 still keeps H 0 apart from S 0. The GATE_NOP between X 1 and X 2
    // leaves no element of its own, so those two become one oracle.
    EXPECT_EQ(describe_elements(program.elements()),
              (Descriptions{"H 0", "M 1", "S 0", "BARRIER 0,1", "X 0", "karus", "ORACLE 1,2"}));
    // Fusion keeps the program's qubit count, 3, and the classical bit 0 written by the
    // measurement.
    EXPECT_EQ(program.qubits_num(), 3U);
    EXPECT_EQ(program.cbits(), (std::vector<size_t>{0}));
}

TEST(HCircuitFusion, BranchAndLoopProgramsFuseEachArmOnItsOwn)
{
    const QProg body = program_of({make_gate(H, {0}), make_gate(S, {0})});
    // The loop's body is its element 0, and fusion must keep its condition, compared by key.
    QProg loop = QProg::create_while(CBitConditionExpression({1}), body);
    loop.fusion();
    ASSERT_EQ(loop.kind(), QProg::WHILE_PROG);
    ASSERT_NE(loop.while_condition(), nullptr);
    EXPECT_EQ(loop.while_condition()->key(), CBitConditionExpression({1}).key());
    EXPECT_EQ(describe_elements(std::get<QProg>(loop.elements().at(0)).elements()), (Descriptions{"U4 0"}));

    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), body);
    branch.finished_branch();
    QProg program;
    program << make_gate(X, {1}) << branch << make_gate(X, {0});
    program.fusion();
    // The gates on either side of the branch program are not fused together.
    EXPECT_EQ(describe_elements(program.elements()), (Descriptions{"X 1", "prog kind 0", "X 0"}));
    const QProg& fused_branch = std::get<QProg>(program.elements().at(1));
    // The branch keeps its single condition, and its arm is fused on its own into one U4.
    EXPECT_EQ(fused_branch.branch_exps().size(), 1U);
    EXPECT_EQ(describe_elements(std::get<QProg>(fused_branch.elements().at(0)).elements()), (Descriptions{"U4 0"}));
}

TEST(HCircuitFusion, FailedCallLeavesTheProgramAsItWas)
{
    // An RX gate without its angle has no matrix to give.
    QCircuit circuit;
    circuit << make_gate(H, {0}) << make_gate(RX, {0});
    QProg program;
    program << circuit;
    const std::string name = program.name();
    // Any std::exception is accepted here; what matters is that the nested circuit is not left
    // flattened and the name does not change.
    EXPECT_THROW(program.fusion(), std::exception);
    EXPECT_EQ(describe_elements(program.elements()), (Descriptions{"circuit"}));
    EXPECT_EQ(program.name(), name);
}

// Position 2 is past the two elements. Position 1 holds a measurement, which gate_node_ref refuses
// with a runtime_error rather than out_of_range.
TEST(HCircuitFusion, RefusesPositionsThatHoldNoGate)
{
    QProg program;
    program << make_gate(H, {0}) << QMeasure(0, 0);
    HCircuitFusion fusion;
    std::vector<size_t> table{0};
    std::vector<int> group{0};
    int past_end = 2;
    EXPECT_EQ(tavrin_test::thrown_text<std::out_of_range>(
                  [&] { fusion.generate_operation(program, past_end, group, table); }),
              "Insert error : index out of range");
    EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([&] { gate_node_ref(program, 1); }),
              "get gate node ref error.");
    EXPECT_THROW(gate_node_ref(program, 2), std::out_of_range);
}

/// The least-cost split of the walk that tries every start of a segment
/// ending at each gate: the segments of two or more gates, as first and last.
std::vector<std::pair<size_t, size_t>> reference_segments(const std::vector<QGate>& gates)
{
    // width_cost is the cost of one fused segment by its qubit count; a gate left alone adds 1.8
    // in the loop below.
    const auto width_cost = [](size_t width) { return width <= 2 ? 1.0 : width == 3 ? 1.1 : width == 4 ? 3.0 : 5.832; };
    const size_t n = gates.size();
    std::vector<double> cost(n);
    std::vector<size_t> start(n);
    // cost[i] is the least total cost for gates 0..i, and start[i] is the first gate of the
    // segment that ends at i in that split. By default gate i stands alone.
    for (size_t i = 0; i < n; ++i) {
        cost[i] = (i == 0 ? 0.0 : cost[i - 1]) + 1.8;
        start[i] = i;
        std::set<size_t> qubits;
        // e walks back from i and widens the qubit set; a barrier or a sixth qubit ends the walk,
        // because no segment may hold either.
        for (size_t e = i + 1; e-- > 0;) {
            if (gates[e].gate_type() == BARRIER)
                break;
            const auto gate_qubits = gates[e].qubits();
            qubits.insert(gate_qubits.begin(), gate_qubits.end());
            if (qubits.size() > 5)
                break;
            const double candidate = width_cost(qubits.size()) + (e == 0 ? 0.0 : cost[e - 1]);
            // e < i keeps one-gate segments out, and >= lets the earlier start win a tie. For X 3,
            // CNOT 1,4, X 0: cost is 1.8, then 1.1 (gates 0..1 on three qubits), then 2.9 both
            // alone and for segment 1..2, so start[2] becomes 1. Segment 0..2 would cost 3.0 on
            // four qubits.
            if (e < i && cost[i] >= candidate) {
                cost[i] = candidate;
                start[i] = e;
            }
        }
    }
    std::vector<std::pair<size_t, size_t>> segments;
    // Segments are read from the last gate backwards: after a segment the walk resumes just before
    // its first gate. In the example it gives (1, 2), then passes gate 0 as a lone gate.
    for (size_t i = n; i-- > 0; i = start[i])
        if (start[i] != i)
            segments.emplace_back(start[i], i);
    return segments;
}

TEST(HCircuitFusion, AggregationMatchesTheWalkOverEveryStart)
{
    std::mt19937 engine(11);
    std::uniform_int_distribution<size_t> qubit(0, 7);
    // Shapes 0..4 give H, 5..7 CZ, 8 Toffoli and 9 a barrier.
    std::uniform_int_distribution<int> shape(0, 9);
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<QGate> gates;
        while (gates.size() < 60) {
            const int s = shape(engine);
            // b is a plus 1..7 mod 8, so it never equals a. c is b + 1 unless that is a, then a +
            // 1; for a 3 and b 2 that gives c 4, so all three differ.
            const size_t a = qubit(engine), b = (a + 1 + qubit(engine) % 7) % 8,
                         c = (b + 1) % 8 == a ? (a + 1) % 8 : (b + 1) % 8;
            gates.push_back(s < 5    ? make_gate(H, {a})
                            : s < 8  ? make_gate(CZ, {a, b})
                            : s == 8 ? make_gate(TOFFOLI, {a, b, c})
                                     : make_gate(BARRIER, {a}));
        }
        std::vector<QGate> fused = gates;
        std::vector<size_t> table(8);
        // aggreate works in place on the copy and reports whether it fused any segment.
        const bool any = HCircuitFusion().aggreate(fused, table);

        // The expected list turns every gate of a reference segment into GATE_NOP and puts the
        // fused gate at the segment's last position: a U4 for one qubit, otherwise an oracle on
        // the sorted qubits.
        std::vector<QGate> expected = gates;
        const auto segments = reference_segments(gates);
        for (const auto& [first, last] : segments) {
            std::set<size_t> qubits;
            for (size_t g = first; g <= last; ++g) {
                const auto gate_qubits = gates[g].qubits();
                qubits.insert(gate_qubits.begin(), gate_qubits.end());
                expected[g].set_gate_type(GATE_NOP);
            }
            // Only kinds and qubits are compared: any matrix of the oracle's size serves.
            const std::vector<size_t> held(qubits.begin(), qubits.end());
            // side is 2 to the power of the segment's width, the dimension of its oracle matrix.
            const auto side = Eigen::Index{1} << held.size();
            expected[last] = held.size() == 1 ? make_gate(U4, held, std::vector<double>(4))
                                              : QGate(Eigen::MatrixXcd::Identity(side, side), held);
        }
        EXPECT_EQ(any, !segments.empty()) << "trial " << trial;
        // GATE_NOP entries are dropped before comparing, so only the order of the remaining gates
        // and fused gates counts.
        const auto kept = [](const std::vector<QGate>& list) {
            Descriptions texts;
            for (const auto& gate : list)
                if (gate.gate_type() != GATE_NOP)
                    texts.push_back(tavrin_test::describe(gate));
            return texts;
        };
        EXPECT_EQ(kept(fused), kept(expected)) << "trial " << trial;
    }
}

class HCircuitFusionRandom : public tavrin_test::SeededRandom {};

// Random circuits with CU, RZX, SWAP and two-target oracles in either qubit
// order, controlled, daggered and three-qubit gates keep their unitary, global
// phase included, through both forms of fusion.
TEST_F(HCircuitFusionRandom, FusedCircuitsKeepTheirUnitary)
{
    // clock_seed varies the random unitaries from run to run, while the fixed seed 7 keeps the
    // gate lists the same.
    SharedEngine engine("fusion test", clock_seed);
    std::mt19937 gates_engine(7);
    for (int trial = 0; trial < 12; ++trial) {
        // Trials cycle through 3, 4 and 5 qubits, so qubits 0 to 2 used by the inserted gates
        // always exist.
        const size_t qubits = 3 + static_cast<size_t>(trial % 3);
        std::vector<QGate> gates = tavrin_test::random_one_and_two_qubit_gates(gates_engine, 24, qubits);
        // Each insert shifts the later gates, so positions 12 and 17 count the gates already
        // inserted.
        gates.insert(gates.begin() + 5, QOracle({2, 0}, tavrin_test::random_unitary(4, engine)));
        gates.insert(gates.begin() + 12, QOracle({0, 1}, tavrin_test::random_unitary(4, engine)).dagger());
        gates.insert(gates.begin() + 17, make_gate(TOFFOLI, {2, 0, 1}));
        QCircuit circuit;
        for (const auto& gate : gates)
            circuit << gate;
        const Eigen::MatrixXcd expected = circuit.matrix();

        QCircuit fused = circuit;
        fused.fusion();
        // Fusion must leave fewer gate operations than were given.
        EXPECT_LT(fused.gate_operations(false).size(), gates.size()) << "trial " << trial;
        EXPECT_TRUE(matrices_near(fused.matrix(), expected, 1e-9)) << "trial " << trial;

        QProg program(circuit);
        // The same circuit goes through multi_bit_gate_fusion inside a program, which must keep
        // the same unitary.
        HCircuitFusion().multi_bit_gate_fusion(program);
        EXPECT_TRUE(matrices_near(unitary_of(program), expected, 1e-9)) << "trial " << trial;
    }
}

} // namespace
