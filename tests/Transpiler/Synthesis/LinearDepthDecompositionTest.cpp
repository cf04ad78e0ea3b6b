/*
 * Tests the linear-depth decomposition of multi-controlled gates into gates on at most two qubits.
 * Each decomposed list is simulated and compared with a reference built here. The local rotation
 * helpers give the one-qubit matrices, controlled_pair embeds a two-qubit matrix under controls,
 * and span_of sizes the simulation. Besides whole gates passed through decompose, the tests call
 * the member circuits CnU, CnRx, Qn, PnU and PnRx and the free root_matrix directly. Together they
 * pin gate counts, gate order, the handling of the dagger flag and the inputs that must be
 * refused.
 */
#include "Transpiler/Synthesis/LinearDepthDecomposition.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "support/CircuitBuilders.h"
#include "support/EmbeddedMatrices.h"
#include "support/MatrixAssert.h"
#include "support/RandomUnitaries.h"
#include "support/SeededRandom.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>

namespace {

using namespace Zorvex3;
using tavrin_test::circuit_unitary;
using tavrin_test::controlled_on;
using tavrin_test::describe;
using tavrin_test::embed;
using tavrin_test::matrices_near;
using tavrin_test::matrices_near_up_to_phase;
using tavrin_test::matrix_rows;
using cd = std::complex<double>;
using Qubits = std::vector<size_t>;
using Texts = std::vector<std::string>;

const double pi = std::acos(-1.0);
// r is 1/sqrt(2), used in the H and SQISWAP matrices.
const double r = std::sqrt(0.5);
const cd i1{0, 1};

const Eigen::Matrix2cd pauli_x = matrix_rows({0, 1, 1, 0});

Eigen::Matrix2cd rz(double a)
{
    // RZ(a) = diag(e^(-i a/2), e^(i a/2)); ry and rx below use the same half-angle convention.
    return matrix_rows({std::polar(1.0, -a / 2), 0, 0, std::polar(1.0, a / 2)});
}

Eigen::Matrix2cd ry(double a)
{
    return matrix_rows({std::cos(a / 2), -std::sin(a / 2), std::sin(a / 2), std::cos(a / 2)});
}

Eigen::Matrix2cd rx(double a)
{
    return matrix_rows({std::cos(a / 2), -i1 * std::sin(a / 2), -i1 * std::sin(a / 2), std::cos(a / 2)});
}

/// e^(i a) RZ(b) RY(c) RZ(d).
Eigen::Matrix2cd u4(double a, double b, double c, double d)
{
    return std::polar(1.0, a) * rz(b) * ry(c) * rz(d);
}

/// A two-qubit gate's matrix in its own order (index 2 t0 + t1) on targets t0,
/// t1 under `controls`, over qubits 0 .. span - 1.
Eigen::MatrixXcd controlled_pair(const Eigen::Matrix4cd& m, const Qubits& controls, size_t t0, size_t t1, size_t span)
{
    // The block is 4 * 2^c square for c controls, and the gate sits in the bottom-right 4 x 4
    // corner, the rows where every control is 1. With two controls dim is 16 and m fills rows 12
    // to 15.
    const auto dim = static_cast<Eigen::Index>(size_t{4} << controls.size());
    Eigen::MatrixXcd op = Eigen::MatrixXcd::Identity(dim, dim);
    op.bottomRightCorner(4, 4) = m;
    // t1 comes first so it takes the lowest index bit, matching the 2 t0 + t1 order, and the
    // controls take the high bits that select the corner.
    Qubits qubits = {t1, t0};
    qubits.insert(qubits.end(), controls.begin(), controls.end());
    return embed(op, qubits, span);
}

size_t span_of(const std::vector<QGate>& gates, size_t at_least)
{
    // For example, gates touching qubits 0 and 4 with at_least = 3 give a span of 5.
    size_t span = at_least;
    for (const auto& gate : gates)
        for (const size_t q : gate.qubits())
            span = std::max(span, q + 1);
    return span;
}

void expect_two_qubit_gates_at_most(const std::vector<QGate>& gates)
{
    for (const auto& gate : gates)
        EXPECT_LE(gate.qubits_num(), 2u) << describe(gate);
}

class LinearDepth : public tavrin_test::SeededRandom {
protected:
    SharedEngine m_engine{"linear depth test unitaries", clock_seed};
    LinearDepthDecomposition m_decomposition;
};

TEST_F(LinearDepth, OneQubitGatesUnderOneToThreeControls)
{
    const Eigen::Matrix2cd random = tavrin_test::random_unitary(2, m_engine);
    const std::vector<std::pair<QGate, Eigen::Matrix2cd>> gates = {
        {u4_gate(0, random), random},
        {create_gate("H", {0}, {}), matrix_rows({r, r, r, -r})},
        {create_gate("Y", {0}, {}), matrix_rows({0, -i1, i1, 0})},
        {create_gate("S", {0}, {}).dagger(), matrix_rows({1, 0, 0, -i1})},
        {create_gate("RX", {0}, {0.8}), rx(0.8)},
        // -I and I up to rounding: eigenvalues a rounding apart.
        {create_gate("RX", {0}, {2 * pi}), -Eigen::Matrix2cd::Identity()},
        {create_gate("RY", {0}, {4 * pi}), Eigen::Matrix2cd::Identity()},
        {create_gate("U1", {0}, {pi}), matrix_rows({1, 0, 0, -1})},
    };
    // Each layout pairs 1, 2 or 3 controls with a target. The expected counts follow 2 * 3^(s - 2)
    // - 1 for s = controls + 1 qubits: 1, 5, 17.
    const std::vector<std::pair<Qubits, size_t>> layouts = {{{2}, 0}, {{3, 0}, 1}, {{1, 4, 0}, 2}};
    const std::vector<size_t> counts = {1, 5, 17};
    for (size_t l = 0; l < layouts.size(); ++l) {
        const auto& [controls, target] = layouts[l];
        for (const auto& [gate, u] : gates) {
            QGate placed = gate;
            // The listed gates act on qubit 0, so every qubit is moved to the layout's target
            // before the controls are added.
            placed.remap_qubits([target = target](size_t) { return target; });
            placed.control_in_place(controls);
            const auto out = m_decomposition.decompose(placed);
            EXPECT_EQ(out.size(), counts[l]) << describe(placed);
            expect_two_qubit_gates_at_most(out);
            // The third layout uses qubit 4, so its span is 5 rather than 4.
            const size_t span = span_of(out, controls.size() + 1);
            EXPECT_TRUE(matrices_near(circuit_unitary(out, span), controlled_on(u, controls, target, span), 1e-11))
                << describe(placed);
        }
    }
}

TEST_F(LinearDepth, TwoControlsListTheFiveGates)
{
    // X on qubit 2 under controls 0 and 1 is the smallest multi-control case: three qubits, five
    // gates.
    const auto gates = m_decomposition.decompose(create_gate("X", {2}, {}).control({0, 1}));
    EXPECT_EQ(describe(gates), (Texts{"RX 1 c=0 dag", "U4 2 c=1 dag", "RX 1 c=0", "U4 2 c=0", "U4 2 c=1"}));
    EXPECT_EQ(gates[0].parameters()[0], pi);
    EXPECT_EQ(gates[2].parameters()[0], pi);
    // The principal square root of X: (1 + i)/2 I + (1 - i)/2 X.
    const Eigen::MatrixXcd sqrt_x = matrix_rows({cd(0.5, 0.5), cd(0.5, -0.5), cd(0.5, -0.5), cd(0.5, 0.5)});
    // Positions 1, 3 and 4 are the U4 gates, and each holds the same square root of X.
    for (const size_t k : {1, 3, 4})
        EXPECT_TRUE(matrices_near(gates[k].matrix(false), sqrt_x, 1e-12)) << k;
}

TEST_F(LinearDepth, GateCountsGrowAsTwoThreeToTheSMinusTwo)
{
    const Eigen::Matrix2cd u = tavrin_test::random_unitary(2, m_engine);
    const std::vector<size_t> counts = {1, 5, 17, 53, 161};
    // The list starts as control 3 on target 0, and each pass appends qubit size + 2: {3, 0}, {3,
    // 0, 4}, {3, 0, 4, 5}, and so on up to six qubits. Both CnU and CnRx must give 2 * 3^(s - 2) -
    // 1 gates for s qubits.
    Qubits qubits = {3, 0};
    for (const size_t count : counts) {
        const auto gates = m_decomposition.CnU(qubits, u, false).gate_operations(false);
        EXPECT_EQ(gates.size(), count) << qubits.size() << " qubits";
        EXPECT_EQ(m_decomposition.CnRx(qubits, u).gate_operations(false).size(), count) << qubits.size() << " qubits";
        qubits.push_back(qubits.size() + 2);
    }
}

TEST_F(LinearDepth, MemberCircuitsAreTheirControlledGates)
{
    const Eigen::Matrix2cd u = tavrin_test::random_unitary(2, m_engine);
    for (const Qubits& qubits : {Qubits{1, 0}, Qubits{2, 0, 1}, Qubits{0, 3, 1, 2}, Qubits{4, 1, 3, 0, 2}}) {
        // The last qubit is the target and all earlier ones are controls. CnRx ignores u and gives
        // a controlled RX(pi), while CnU's flag selects u or its adjoint.
        const Qubits controls(qubits.begin(), qubits.end() - 1);
        const size_t span = qubits.size();
        EXPECT_TRUE(matrices_near(circuit_unitary(m_decomposition.CnRx(qubits, u), span),
                                  controlled_on(rx(pi), controls, qubits.back(), span), 1e-11));
        EXPECT_TRUE(matrices_near(circuit_unitary(m_decomposition.CnU(qubits, u, false), span),
                                  controlled_on(u, controls, qubits.back(), span), 1e-11));
        EXPECT_TRUE(matrices_near(circuit_unitary(m_decomposition.CnU(qubits, u, true), span),
                                  controlled_on(u.adjoint(), controls, qubits.back(), span), 1e-11));
    }
    // The ladders by hand: RX(pi/4) under q1, RX(pi/2) under q2, on q3.
    const auto ladder = m_decomposition.PnRx({0, 1, 2, 3}, u, false).gate_operations(false);
    EXPECT_EQ(describe(ladder), (Texts{"RX 3 c=1", "RX 3 c=2"}));
    EXPECT_EQ(ladder[0].parameters()[0], pi / 4);
    EXPECT_EQ(ladder[1].parameters()[0], pi / 2);
    // The daggered PnU ladder runs in reverse order, control 2 before control 1.
    EXPECT_EQ(describe(m_decomposition.PnU({0, 1, 2, 3}, u, true).gate_operations(false)),
              (Texts{"U4 3 c=2 dag", "U4 3 c=1 dag"}));
    EXPECT_TRUE(m_decomposition.Qn({0, 1}, u, false).gate_operations(false).empty());
    // Five parts, and one nested CnRx per prefix of length 2 and 3.
    EXPECT_EQ(m_decomposition.CnU({0, 1, 2, 3}, u, false).operations().size(), 5u);
    EXPECT_EQ(m_decomposition.CnRx({0, 1, 2, 3}, u).operations().size(), 5u);
    EXPECT_EQ(m_decomposition.Qn({0, 1, 2, 3}, u, false).operations().size(), 2u);
}

struct TwoQubitCase {
    QGate gate;
    Eigen::Matrix4cd matrix; // own order, index 2 t0 + t1
    size_t count;            // gates with one further control
};

std::vector<TwoQubitCase> two_qubit_cases(size_t t0, size_t t1)
{
    // Matrices are written in index 2 t0 + t1 order: CNOT swaps rows 2 and 3 (flipping t1 when t0
    // is 1), and SWAP exchanges indices 1 and 2.
    const Eigen::Matrix4cd cnot = matrix_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0});
    const Eigen::Matrix4cd cz = Eigen::Vector4cd(1, 1, 1, -1).asDiagonal();
    const Eigen::Matrix4cd swap = matrix_rows({1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    const Eigen::Matrix4cd iswap = matrix_rows({1, 0, 0, 0, 0, 0, i1, 0, 0, i1, 0, 0, 0, 0, 0, 1});
    const Eigen::Matrix4cd sqiswap = matrix_rows({1, 0, 0, 0, 0, r, i1 * r, 0, 0, i1 * r, r, 0, 0, 0, 0, 1});
    Eigen::Matrix4cd cp = Eigen::Vector4cd(1, 1, 1, std::polar(1.0, 0.9)).asDiagonal();
    Eigen::Matrix4cd cu = Eigen::Matrix4cd::Identity();
    // The test expects the CU gate built from (0.3, 1.1, -0.7, 2.2) to apply e^(0.3 i) RZ(1.1)
    // RY(-0.7) RZ(2.2) on t1 when t0 is 1.
    cu.bottomRightCorner<2, 2>() = u4(0.3, 1.1, -0.7, 2.2);
    // The counts apply with exactly one added control: 5 for the controlled one-qubit kinds, 15
    // for SWAP, and 20 for ISWAP and SQISWAP.
    return {
        {create_gate("CNOT", {t0, t1}, {}), cnot, 5},
        {create_gate("CZ", {t0, t1}, {}), cz, 5},
        {create_gate("CP", {t0, t1}, {0.9}), cp, 5},
        {create_gate("CU", {t0, t1}, {0.3, 1.1, -0.7, 2.2}), cu, 5},
        {create_gate("SWAP", {t0, t1}, {}), swap, 15},
        {create_gate("ISWAP", {t0, t1}, {}), iswap, 20},
        {create_gate("SQISWAP", {t0, t1}, {}), sqiswap, 20},
    };
}

TEST_F(LinearDepth, TwoQubitKindsAreExactInBothTargetOrders)
{
    // Both target orders are tried, so a kind that is not symmetric in its qubits must follow the
    // 2 t0 + t1 order either way.
    for (const auto& [t0, t1] : {std::pair<size_t, size_t>{0, 2}, std::pair<size_t, size_t>{2, 0}}) {
        for (const auto& c : two_qubit_cases(t0, t1)) {
            for (const Qubits& controls : {Qubits{}, Qubits{1}, Qubits{3, 1}}) {
                const QGate gate = c.gate.control(controls);
                const auto out = m_decomposition.decompose(gate);
                // Counts are checked only with one control; with no controls or two controls only
                // the matrix is checked.
                if (controls.size() == 1) {
                    EXPECT_EQ(out.size(), c.count) << describe(gate);
                }
                expect_two_qubit_gates_at_most(out);
                // The span is at least 3, and 4 when control 3 is present.
                const size_t span = span_of({gate}, 3);
                const Eigen::MatrixXcd expected = controlled_pair(c.matrix, controls, t0, t1, span);
                EXPECT_TRUE(matrices_near(circuit_unitary(out, span), expected, 1e-11)) << describe(gate);
                // Daggering CNOT or CZ must leave the matrix unchanged, since both are
                // self-inverse; every other kind must give the adjoint.
                EXPECT_TRUE(matrices_near(circuit_unitary(m_decomposition.decompose(gate.dagger()), span),
                                          c.gate.gate_type() == CNOT || c.gate.gate_type() == CZ
                                              ? expected
                                              : Eigen::MatrixXcd(expected.adjoint()),
                                          1e-11))
                    << describe(gate) << " daggered";
            }
        }
    }
}

TEST_F(LinearDepth, DaggerRuleByKind)
{
    // flip inverts a gate list by reversing the order and daggering each gate, since (AB)^dagger =
    // B^dagger A^dagger.
    const auto flip = [](std::vector<QGate> gates) {
        std::reverse(gates.begin(), gates.end());
        for (auto& gate : gates)
            gate.dagger_in_place();
        return describe(gates);
    };
    // Self-inverse kinds ignore the flag.
    for (const char* name : {"CNOT", "CZ"}) {
        const QGate gate = create_gate(name, {1, 2}, {}).control({0});
        EXPECT_EQ(describe(m_decomposition.decompose(gate.dagger())), describe(m_decomposition.decompose(gate)))
            << name;
    }
    // The other two-qubit kinds give the inverted list.
    for (const auto& gate :
         {create_gate("CU", {1, 2}, {0.3, 1.1, -0.7, 2.2}), create_gate("CP", {1, 2}, {0.9}),
          create_gate("SWAP", {1, 2}, {}), create_gate("ISWAP", {1, 2}, {}), create_gate("SQISWAP", {1, 2}, {})}) {
        const QGate controlled = gate.control({0});
        EXPECT_EQ(describe(m_decomposition.decompose(controlled.dagger())), flip(m_decomposition.decompose(controlled)))
            << gate.name();
    }
    // A daggered one-qubit kind is the ladder of U^dagger, in the same order.
    const auto daggered = m_decomposition.decompose(create_gate("T", {2}, {}).control({0, 1}).dagger());
    EXPECT_EQ(describe(daggered), (Texts{"RX 1 c=0 dag", "U4 2 c=1 dag", "RX 1 c=0", "U4 2 c=0", "U4 2 c=1"}));
    // Gate 3 is the square root of T^dagger = diag(1, e^(-i pi/4)): e^(-i pi/16) RZ(-pi/8) =
    // diag(1, e^(-i pi/8)).
    EXPECT_TRUE(matrices_near(daggered[3].matrix(false), rz(-pi / 8) * std::polar(1.0, -pi / 16), 1e-12));
}

TEST_F(LinearDepth, PhaseGateTakesTheShannonRoadAndU1TheRoots)
{
    const Qubits controls = {0, 2};
    const double theta = 1.3;
    const Eigen::Matrix2cd phase = matrix_rows({1, 0, 0, std::polar(1.0, theta)});
    const Eigen::MatrixXcd expected = controlled_on(phase, controls, 1, 3);

    // P under controls goes through a route that emits CZ gates and matches only up to a global
    // phase.
    const auto shannon = m_decomposition.decompose(create_gate("P", {1}, {theta}).control(controls));
    expect_two_qubit_gates_at_most(shannon);
    EXPECT_TRUE(std::any_of(shannon.begin(), shannon.end(), [](const QGate& g) { return g.gate_type() == CZ; }));
    EXPECT_TRUE(matrices_near_up_to_phase(circuit_unitary(shannon, 3), expected, 1e-10));

    // U1 with the same angle yields five root gates that match exactly, global phase included.
    const auto roots = m_decomposition.decompose(create_gate("U1", {1}, {theta}).control(controls));
    EXPECT_EQ(roots.size(), 5u);
    EXPECT_TRUE(matrices_near(circuit_unitary(roots, 3), expected, 1e-12));

    // So does a TOFFOLI with a further control; the kind's matrix flips the
    // smallest of its qubits, whatever their order.
    const auto toffoli = m_decomposition.decompose(QGate(TOFFOLI, {2, 1, 0}, {3}, {}));
    expect_two_qubit_gates_at_most(toffoli);
    EXPECT_TRUE(matrices_near_up_to_phase(circuit_unitary(toffoli, 4), controlled_on(pauli_x, {3, 1, 2}, 0, 4), 1e-10));
}

TEST_F(LinearDepth, EmptyAndUncontrolledCases)
{
    // An identity under controls and a barrier yield no gates, and an uncontrolled gate comes back
    // unchanged, dagger flag included.
    EXPECT_TRUE(m_decomposition.decompose(create_gate("I", {2}, {}).control({0, 1})).empty());
    EXPECT_TRUE(m_decomposition.decompose(QGate(BARRIER, {0, 1, 2}, {})).empty());
    const QGate h = create_gate("H", {3}, {}).dagger();
    const auto alone = m_decomposition.decompose(h);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(describe(alone[0]), "H 3 dag");
}

TEST_F(LinearDepth, RefusesBadQubitListsAndGates)
{
    const Eigen::Matrix2cd u = pauli_x;
    // Refused with invalid_argument: a repeated control, a control equal to the target, H given
    // two targets and SWAP given one. P00 fails a unitarity check with runtime_error instead.
    EXPECT_THROW(m_decomposition.decompose(create_gate("X", {2}, {}).control({0, 0})), std::invalid_argument);
    EXPECT_THROW(m_decomposition.decompose(create_gate("X", {2}, {}).control(Qubits{2})), std::invalid_argument);
    EXPECT_THROW(m_decomposition.decompose(QGate(H, {0, 1}, {2}, {})), std::invalid_argument);
    EXPECT_THROW(m_decomposition.decompose(QGate(SWAP, {0}, {2}, {})), std::invalid_argument);
    EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([&] {
                  m_decomposition.decompose(QGate(P00, {0, 1}, {2}, {}));
              }),
              "is not a unitary matrix");
    // Each member circuit refuses an empty list, a single qubit and lists with a repeated qubit.
    for (const Qubits& qubits : {Qubits{}, Qubits{1}, Qubits{0, 1, 0}, Qubits{3, 3}}) {
        EXPECT_THROW(m_decomposition.CnU(qubits, u, false), std::invalid_argument);
        EXPECT_THROW(m_decomposition.CnRx(qubits, u), std::invalid_argument);
        EXPECT_THROW(m_decomposition.Qn(qubits, u, false), std::invalid_argument);
        EXPECT_THROW(m_decomposition.PnU(qubits, u, false), std::invalid_argument);
        EXPECT_THROW(m_decomposition.PnRx(qubits, u, false), std::invalid_argument);
    }
    // Qubits 0 to 32 are all distinct, so only the count of 33 can cause the refusal.
    Qubits too_many(33);
    for (size_t q = 0; q < too_many.size(); ++q)
        too_many[q] = q;
    EXPECT_THROW(m_decomposition.PnU(too_many, u, false), std::invalid_argument);
}

TEST_F(LinearDepth, RootMatrixGivesPrincipalRootsAsControlledU4Gates)
{
    const Eigen::Matrix2cd u = tavrin_test::random_unitary(2, m_engine);

    // root_matrix takes the target first and the control second, and a first root gives u itself.
    const QGate same = root_matrix(1, 0, u, 1);
    EXPECT_EQ(describe(same), "U4 1 c=0");
    EXPECT_TRUE(matrices_near(same.matrix(false), u, 1e-12));

    const Eigen::MatrixXcd fourth = root_matrix(1, 0, u, 4).matrix(false);
    EXPECT_TRUE(matrices_near(fourth * fourth * fourth * fourth, u, 1e-12));

    // The square root of the eigenvalue -1 follows the sign of its zero imaginary part.
    const Eigen::Matrix2cd plus_zero = matrix_rows({1, 0, 0, cd(-1, 0.0)});
    const Eigen::Matrix2cd minus_zero = matrix_rows({1, 0, 0, cd(-1, -0.0)});
    EXPECT_TRUE(matrices_near(root_matrix(1, 0, plus_zero, 2).matrix(false), matrix_rows({1, 0, 0, i1}), 1e-15));
    EXPECT_TRUE(matrices_near(root_matrix(1, 0, minus_zero, 2).matrix(false), matrix_rows({1, 0, 0, -i1}), 1e-15));

    // RX(2 pi) is -I up to rounding; its principal square root is unitary and squares back.
    const Eigen::MatrixXcd half_turn = root_matrix(1, 0, rx(2 * pi), 2).matrix(false);
    EXPECT_TRUE(matrices_near(half_turn * half_turn, rx(2 * pi), 1e-12));

    // A zeroth root and a target equal to its control are both refused.
    EXPECT_THROW(root_matrix(1, 0, u, 0), std::invalid_argument);
    EXPECT_THROW(root_matrix(1, 1, u, 2), std::invalid_argument);
}

} // namespace
