/*
 * Checks that composite gate names expand into basic gates whose product matrix equals a
 * reference, exactly or up to a global phase. expansion adds one gate name to an 8-qubit collector
 * and reads its nodes back as QGate; expansion_matrix multiplies them through QCircuit::matrix.
 * controlled builds the reference controlled matrices basis state by basis state. Further cases
 * pin the order and count of the emitted steps, and check what a short qubit or parameter list
 * leaves behind.
 */
#include "Compiler/BuildQProg.h"
#include "support/CircuitBuilders.h"
#include "support/MatrixAssert.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <cmath>
#include <complex>

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using tavrin_test::matrices_near;
using tavrin_test::matrices_near_up_to_phase;
using tavrin_test::matrix_rows;
using ZorvexCompiler::QProgNodeCollector;

using cd = std::complex<double>;
const cd i1{0, 1};
const double pi = std::acos(-1.0);

/// The gates that `add_qgate(name, qubits, params)` appends, on 8 qubits.
std::vector<QGate> expansion(const std::string& name, const std::vector<size_t>& qubits,
                             const std::vector<double>& params = {})
{
    // Eight qubits leave room for every index used here. std::get throws if an expansion ever adds
    // a non-gate node.
    QProgNodeCollector builder;
    builder.set_qbit_total(8);
    builder.add_qgate(name, qubits, params);
    std::vector<QGate> gates;
    for (const auto& node : builder.get_nodes())
        gates.push_back(std::get<QGate>(node));
    return gates;
}

Eigen::MatrixXcd expansion_matrix(const std::string& name, const std::vector<size_t>& qubits,
                                  const std::vector<double>& params = {})
{
    QCircuit circuit;
    for (const auto& gate : expansion(name, qubits, params))
        circuit << gate;
    return circuit.matrix();
}

/// `u` on `target` when every control is 1, on n qubits (qubit q is bit q of
/// the index), worked out state by state.
Eigen::MatrixXcd controlled(const Eigen::Matrix2cd& u, const std::vector<size_t>& controls, size_t target, size_t n)
{
    // For each basis column where every control bit is 1 and the target bit is 0, writes u into
    // the 2x2 block pairing that column with the one whose target bit is set. With n 2, control 0
    // and target 1, column 1 pairs with column 3, and columns 0 and 2 stay identity.
    const size_t dim = size_t{1} << n;
    Eigen::MatrixXcd m = Eigen::MatrixXcd::Identity(dim, dim);
    for (size_t column = 0; column < dim; ++column) {
        bool active = true;
        for (const size_t control : controls)
            active = active && ((column >> control) & 1U) != 0;
        if (!active || ((column >> target) & 1U) != 0)
            continue;
        const size_t one = column | (size_t{1} << target);
        m(column, column) = u(0, 0);
        m(one, column) = u(1, 0);
        m(column, one) = u(0, 1);
        m(one, one) = u(1, 1);
    }
    return m;
}

const Eigen::Matrix2cd X_m = matrix_rows({0, 1, 1, 0});
const Eigen::Matrix2cd Y_m = matrix_rows({0, -i1, i1, 0});
const Eigen::Matrix2cd Z_m = matrix_rows({1, 0, 0, -1});
const Eigen::Matrix2cd H_m = matrix_rows({1, 1, 1, -1}) / std::sqrt(2.0);
/// The square root of X whose eigenvalues are 1 and i.
const Eigen::Matrix2cd SX_m = matrix_rows({cd(1, 1), cd(1, -1), cd(1, -1), cd(1, 1)}) / 2.0;

// Builds the U3 matrix: cos(theta/2) on the diagonal, with e^(i lambda) and e^(i phi) on the sine
// terms and e^(i(phi+lambda)) on the last entry.
Eigen::Matrix2cd u3(double theta, double phi, double lambda)
{
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    return matrix_rows({c, -std::exp(i1 * lambda) * s, std::exp(i1 * phi) * s, std::exp(i1 * (phi + lambda)) * c});
}

TEST(CompositeGates, MultiControlledGatesEqualTheirGatesExactly)
{
    EXPECT_TRUE(matrices_near(expansion_matrix("C3X", {0, 1, 2, 3}), controlled(X_m, {0, 1, 2}, 3, 4), 1e-12));
    EXPECT_TRUE(matrices_near(expansion_matrix("c3sqrtx", {0, 1, 2, 3}), controlled(SX_m, {0, 1, 2}, 3, 4), 1e-12));
    EXPECT_TRUE(matrices_near(expansion_matrix("C4X", {0, 1, 2, 3, 4}), controlled(X_m, {0, 1, 2, 3}, 4, 5), 1e-12));
    EXPECT_TRUE(matrices_near(expansion_matrix("CCZ", {0, 1, 2}), controlled(Z_m, {0, 1}, 2, 3), 1e-12));
    EXPECT_TRUE(matrices_near(expansion_matrix("cy", {1, 0}), controlled(Y_m, {1}, 0, 2), 1e-12));
    EXPECT_TRUE(matrices_near(expansion_matrix("CSX", {0, 1}), controlled(SX_m, {0}, 1, 2), 1e-12));
    EXPECT_TRUE(matrices_near(expansion_matrix("CU3", {1, 0}, {0.3, -1.1, 2.5}),
                              controlled(u3(0.3, -1.1, 2.5), {1}, 0, 2), 1e-12));
    // The Fredkin gate: qubits 1 and 2 swap when qubit 0 is 1.
    Eigen::MatrixXcd fredkin = Eigen::MatrixXcd::Zero(8, 8);
    for (size_t k = 0; k < 8; ++k)
        fredkin((k & 1U) != 0 ? (k & 1U) | ((k & 2U) << 1) | ((k & 4U) >> 1) : k, k) = 1;
    EXPECT_TRUE(matrices_near(expansion_matrix("CSWAP", {0, 1, 2}), fredkin, 1e-12));
    // Pins the number of gates emitted for four controls.
    EXPECT_EQ(expansion("C4X", {0, 1, 2, 3, 4}).size(), 95U);
}

TEST(CompositeGates, CSAndCSDGAreControlledPhasesOfPlusAndMinusI)
{
    // CS is diag(1, 1, 1, i); it is symmetric in its two qubits, so the reversed order must give
    // the same matrix.
    const Eigen::MatrixXcd cs = matrix_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, i1});
    EXPECT_TRUE(matrices_near(expansion_matrix("CS", {0, 1}), cs, 1e-15));
    EXPECT_TRUE(matrices_near(expansion_matrix("cs", {1, 0}), cs, 1e-15));
    EXPECT_TRUE(matrices_near(expansion_matrix("CSdg", {0, 1}), cs.adjoint(), 1e-15));
    // csdg is emitted as a single CP gate.
    EXPECT_EQ(tavrin_test::describe(expansion("csdg", {0, 1})), std::vector<std::string>{"CP 0,1"});
}

TEST(CompositeGates, PhaseGateSequencesEqualTheirGatesUpToAGlobalPhase)
{
    EXPECT_TRUE(matrices_near_up_to_phase(expansion_matrix("SX", {0}), SX_m, 1e-12));
    EXPECT_TRUE(matrices_near_up_to_phase(expansion_matrix("SXdg", {0}), SX_m.adjoint(), 1e-12));
    EXPECT_TRUE(matrices_near_up_to_phase(expansion_matrix("CH", {0, 1}), controlled(H_m, {0}, 1, 2), 1e-12));
    EXPECT_TRUE(matrices_near_up_to_phase(expansion_matrix("ch", {1, 0}), controlled(H_m, {1}, 0, 2), 1e-12));
    // ... and only up to it.
    EXPECT_FALSE(matrices_near(expansion_matrix("SX", {0}), SX_m, 1e-3));
    EXPECT_FALSE(matrices_near(expansion_matrix("CH", {0, 1}), controlled(H_m, {0}, 1, 2), 1e-3));
}

/// exp(-i theta/4 (XX -+ YY)) with the beta phases, on q0 (bit 0) and q1.
Eigen::MatrixXcd xx_yy(double theta, double beta, bool plus)
{
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    Eigen::MatrixXcd m = Eigen::MatrixXcd::Identity(4, 4);
    // XX+YY mixes |q0=1,q1=0> (index 1) with |q0=0,q1=1> (index 2); XX-YY
    // mixes |00> with |11>.
    const size_t a = plus ? 1 : 0, b = plus ? 2 : 3;
    m(a, a) = c;
    m(b, b) = c;
    m(a, b) = -i1 * s * std::exp(-i1 * beta);
    m(b, a) = -i1 * s * std::exp(i1 * beta);
    return m;
}

TEST(CompositeGates, ExchangeInteractionsCarryTheirBetaPhaseOnTheRightAmplitude)
{
    // The angles include negative values and pi, so the sign of beta on each off-diagonal entry is
    // tested.
    const std::pair<double, double> angles[] = {{0.7, 0.0}, {1.3, 0.4}, {-2.2, -1.9}, {pi, 0.5 * pi}};
    for (const auto& [theta, beta] : angles) {
        EXPECT_TRUE(matrices_near(expansion_matrix("XXPlusYY", {0, 1}, {theta, beta}), xx_yy(theta, beta, true), 1e-12))
            << theta << " " << beta;
        EXPECT_TRUE(
            matrices_near(expansion_matrix("xx_minus_yy", {0, 1}, {theta, beta}), xx_yy(theta, beta, false), 1e-12))
            << theta << " " << beta;
    }
    EXPECT_EQ(expansion("xx_plus_yy", {0, 1}, {0.1, 0.2}).size(), 18U);
}

TEST(CompositeGates, OneQubitRotationsAndPhases)
{
    // R(theta, phi) turns by theta about the axis cos(phi) X + sin(phi) Y.
    const double theta = 0.9, phi = -0.4;
    const Eigen::MatrixXcd axis = std::cos(phi) * Eigen::Matrix2cd(X_m) + std::sin(phi) * Eigen::Matrix2cd(Y_m);
    const Eigen::MatrixXcd r = std::cos(theta / 2) * Eigen::MatrixXcd::Identity(2, 2) - i1 * std::sin(theta / 2) * axis;
    // The reference ignores the third parameter 7.0, so R must use only theta and phi.
    EXPECT_TRUE(matrices_near(expansion_matrix("R", {0}, {theta, phi, 7.0}), r, 1e-12));
    // The extra parameter 0.3 leaves Tdg as diag(1, e^(-i pi/4)).
    EXPECT_TRUE(
        matrices_near(expansion_matrix("Tdg", {0}, {0.3}), matrix_rows({1, 0, 0, std::exp(-i1 * (pi / 4))}), 1e-15));
    // DCX: CNOT 0->1, then CNOT 1->0, maps |q0 q1> to |q1, q0 xor q1>.
    Eigen::MatrixXcd dcx = Eigen::MatrixXcd::Zero(4, 4);
    // k 1 (q0 1, q1 0) maps to 0 | (1 << 1) = 2.
    for (size_t k = 0; k < 4; ++k) {
        const size_t q0 = k & 1U, q1 = (k >> 1) & 1U;
        dcx(q1 | ((q0 ^ q1) << 1), k) = 1;
    }
    EXPECT_TRUE(matrices_near(expansion_matrix("dcx", {0, 1}), dcx, 1e-15));
}

TEST(CompositeGates, AppendTheirStepsInOrder)
{
    using tavrin_test::describe;
    using V = std::vector<std::string>;
    EXPECT_EQ(describe(expansion("SX", {3})), (V{"P 3", "H 3", "P 3"}));
    // V given two qubits acts only on the first, and DCX given three uses only the first two.
    EXPECT_EQ(describe(expansion("V", {0, 1})), (V{"P 0", "H 0"}));
    EXPECT_EQ(describe(expansion("w", {2})), (V{"H 2", "S 2"}));
    EXPECT_EQ(describe(expansion("DCX", {0, 1, 2})), (V{"CNOT 0,1", "CNOT 1,0"}));
    EXPECT_EQ(describe(expansion("ECR", {0, 1})), (V{"RZX 0,1", "X 0", "RZX 0,1"}));
    EXPECT_EQ(describe(expansion("CCZ", {4, 5, 6})), (V{"H 6", "X 6 c=4,5", "H 6"}));
    const auto rccx = expansion("RCCX", {0, 1, 2});
    ASSERT_EQ(rccx.size(), 9U);
    EXPECT_EQ(tavrin_test::describe(rccx.front()), "U2 2");
    // RCCX's last step carries the parameters {0, pi}.
    EXPECT_EQ(rccx.back().parameters(), (std::vector<double>{0, pi}));
    EXPECT_EQ(expansion("rc3x", {0, 1, 2, 3}).size(), 18U);
    // The second RZX of ECR carries -pi/4.
    EXPECT_EQ(expansion("ECR", {0, 1})[2].parameters(), std::vector<double>{-pi / 4});
}

TEST(CompositeGates, ShortListsAppendNothingBeforeTheGuardedPositions)
{
    const std::string failed = "BuildQProg | QProgNodeCollector | add_qgate | failed to create qgate";
    struct Case {
        const char* name;
        std::vector<size_t> qubits;
        std::vector<double> params;
        std::string message;
        // The number of nodes the builder still holds after the refused call.
        size_t left;
    };
    // Each message is the failed-to-create prefix followed by the range error from vector::at for
    // the first missing position. In every case but CCZ, nothing is added.
    const Case cases[] = {
        {"CS", {2}, {}, "vector::_M_range_check: __n (which is 1) >= this->size() (which is 1)", 0},
        {"DCX", {}, {}, "vector::_M_range_check: __n (which is 0) >= this->size() (which is 0)", 0},
        {"R", {0}, {0.5}, "vector::_M_range_check: __n (which is 1) >= this->size() (which is 1)", 0},
        {"XXMinusYY", {0, 1}, {0.5}, "vector::_M_range_check: __n (which is 1) >= this->size() (which is 1)", 0},
        {"XXMinusYY", {0}, {0.5, 0.1}, "vector::_M_range_check: __n (which is 1) >= this->size() (which is 1)", 0},
        {"CU3", {0}, {1, 2, 3}, "vector::_M_range_check: __n (which is 1) >= this->size() (which is 1)", 0},
        // The Toffoli step refuses the repeated qubit; the H before it stays.
        {"CCZ", {0, 1, 0}, {}, "You have set same control and target qubit 0", 1},
    };
    tavrin_test::StderrCapture reports;
    for (const auto& c : cases) {
        QProgNodeCollector builder;
        builder.set_qbit_total(4);
        EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([&] { builder.add_qgate(c.name, c.qubits, c.params); }),
                  failed + c.message)
            << c.name;
        EXPECT_EQ(builder.get_nodes().size(), c.left) << c.name;
    }
    // Sequences that hand the list on unchecked reach the gate maker, which
    // refuses a short one.
    QProgNodeCollector builder;
    const std::string message = tavrin_test::thrown_text<std::runtime_error>([&] { builder.add_qgate("SX", {}, {}); });
    // Only the prefix is fixed here, because the rest of the text comes from the gate maker.
    EXPECT_EQ(message.rfind(failed, 0), 0U) << message;
    EXPECT_TRUE(builder.get_nodes().empty());
}

} // namespace
