/*
 * Checks that `create_gate` turns each program-text gate name, together with shared qubit and
 * parameter lists, into the expected `QGate`. It also checks how that path refuses bad input. Each
 * case reads targets, controls and parameters from the front of the same lists, so a kind's arity
 * decides how much of each list it uses. Other cases cover special makers: IDLE parameter
 * handling, the `QGateImplementation` singleton's control check, `QOracle`, and `u4_gate`
 * rebuilding a gate from a 2x2 unitary. Refusals go through `thrown_text`, and `StderrCapture`
 * collects the error line that is printed alongside each throw.
 */
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <cmath>
#include <complex>

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using tavrin_test::thrown_text;
using Qubits = std::vector<size_t>;
using Params = std::vector<double>;

// One expected outcome of `create_gate`: the kind it should produce and the exact targets,
// controls and parameters it should take from the shared lists.
struct NameCase {
    std::string name;
    GateType kind;
    Qubits targets;
    Qubits controls;
    Params params;
};

TEST(CreateGate, EveryProgramTextName)
{
    // Every name reads from the front of the same long lists and ignores the rest.
    const Qubits q{3, 5, 7, 9};
    // Five parameters cover the largest arity here, the four angles of U4 and CU.
    const Params p{0.1, 0.2, 0.3, 0.4, 0.5};
    // Controlled forms show the split: CRX takes the first qubit as control and the second as
    // target, and TOFFOLI takes the first two as controls and the third (7) as target. IDLE's 0.1
    // is expected to become 0.
    const std::vector<NameCase> cases = {
        {"H", H, {3}, {}, {}},
        {"T", T, {3}, {}, {}},
        {"S", S, {3}, {}, {}},
        {"X", X, {3}, {}, {}},
        {"Y", Y, {3}, {}, {}},
        {"Z", Z, {3}, {}, {}},
        {"I", I, {3}, {}, {}},
        {"X1", X1, {3}, {}, {}},
        {"Y1", Y1, {3}, {}, {}},
        {"Z1", Z1, {3}, {}, {}},
        {"ECHO", ECHO, {3}, {}, {}},
        {"IDLE", IDLE, {3}, {}, {0}},
        {"P", P, {3}, {}, {0.1}},
        {"RX", RX, {3}, {}, {0.1}},
        {"RY", RY, {3}, {}, {0.1}},
        {"RZ", RZ, {3}, {}, {0.1}},
        {"U1", U1, {3}, {}, {0.1}},
        {"U2", U2, {3}, {}, {0.1, 0.2}},
        {"RPHI", RPHI, {3}, {}, {0.1, 0.2}},
        {"U3", U3, {3}, {}, {0.1, 0.2, 0.3}},
        {"U4", U4, {3}, {}, {0.1, 0.2, 0.3, 0.4}},
        {"CRX", RX, {5}, {3}, {0.1}},
        {"CRY", RY, {5}, {3}, {0.1}},
        {"CRZ", RZ, {5}, {3}, {0.1}},
        {"CNOT", CNOT, {3, 5}, {}, {}},
        {"CZ", CZ, {3, 5}, {}, {}},
        {"SWAP", SWAP, {3, 5}, {}, {}},
        {"ISWAP", ISWAP, {3, 5}, {}, {}},
        {"SQISWAP", SQISWAP, {3, 5}, {}, {}},
        {"MS", MS, {3, 5}, {}, {}},
        {"CP", CP, {3, 5}, {}, {0.1}},
        {"RXX", RXX, {3, 5}, {}, {0.1}},
        {"RYY", RYY, {3, 5}, {}, {0.1}},
        {"RZZ", RZZ, {3, 5}, {}, {0.1}},
        {"RZX", RZX, {3, 5}, {}, {0.1}},
        {"CU", CU, {3, 5}, {}, {0.1, 0.2, 0.3, 0.4}},
        {"TOFFOLI", X, {7}, {3, 5}, {}},
    };
    // Guards against a case being dropped from the table without the loop noticing.
    ASSERT_EQ(cases.size(), 37u);
    for (const auto& c : cases) {
        // The name passed in is matched against the expected kind, but the gate's own `name()`
        // must come from `gate_type_to_name`. So CRX reports the name of RX, and TOFFOLI reports
        // the name of X.
        const QGate gate = create_gate(c.name, q, p);
        EXPECT_EQ(gate.gate_type(), c.kind) << c.name;
        EXPECT_EQ(gate.name(), gate_type_to_name.at(c.kind)) << c.name;
        EXPECT_EQ(gate.target_qubits(), c.targets) << c.name;
        EXPECT_EQ(gate.control_qubits(), c.controls) << c.name;
        EXPECT_EQ(gate.parameters(), c.params) << c.name;
        EXPECT_FALSE(gate.is_dagger()) << c.name;
    }
}

TEST(CreateGate, SpecialMakers)
{
    // IDLE parameters are expected to be cut to a whole count: 2.9 gives 2 and -0.5 gives 0.
    // Negative values of -3 and huge values such as 1e30 are refused instead.
    EXPECT_EQ(create_gate("IDLE", {4}, {2.9}).parameters(), Params({2}));
    EXPECT_EQ(create_gate("IDLE", {4}, {-0.5}).parameters(), Params({0}));
    tavrin_test::StderrCapture capture;
    EXPECT_THROW(create_gate("IDLE", {4}, {-3}), std::runtime_error);
    EXPECT_THROW(create_gate("IDLE", {4}, {1e30}), std::runtime_error);

    // The controlled rotations add their control without the target check.
    const QGate crz = create_gate("CRZ", {1, 1}, {0.5});
    EXPECT_EQ(crz.target_qubits(), Qubits({1}));
    EXPECT_EQ(crz.control_qubits(), Qubits({1}));
}

TEST(CreateGate, SameQubitAsControlAndTargetIsRefused)
{
    tavrin_test::StderrCapture capture;
    // Qubit 1 is both a control and the target, so the gate is refused with the shared qubit named
    // in the message.
    EXPECT_EQ(thrown_text<std::runtime_error>([] {
                  create_gate("TOFFOLI", {0, 1, 1}, {});
              }),
              "You have set same control and target qubit 1");
    const std::string line = capture.text();
    // The captured error line must start with the header's name and carry the failing method
    // `implement` before the message.
    EXPECT_EQ(line.rfind("QGate.h ", 0), 0u) << line;
    EXPECT_NE(line.find(" implement You have set same control and target qubit 1\n"), std::string::npos) << line;
}

TEST(CreateGate, UnknownNamesAndShortListsAreRefused)
{
    tavrin_test::StderrCapture capture;
    // Names are exact: "RPhi" and "h" are not program-text gate names.
    for (const std::string name : {"RPhi", "h", "CX", "BARRIER", ""}) {
        const std::string text = thrown_text<std::runtime_error>([&] { create_gate(name, {0, 1}, {0.1, 0.2}); });
        EXPECT_NE(text.find("unknown gate name \"" + name + "\""), std::string::npos) << text;
    }
    // A short qubit list is refused with the gate name and the qubit count it needs.
    EXPECT_NE(thrown_text<std::runtime_error>([] { create_gate("CNOT", {0}, {}); }).find("CNOT needs 2 qubits"),
              std::string::npos);
    EXPECT_THROW(create_gate("H", {}, {}), std::runtime_error);
    // U3 needs three parameters, so two are refused; TOFFOLI needs three qubits, so two are
    // refused.
    EXPECT_THROW(create_gate("U3", {0}, {0.1, 0.2}), std::runtime_error);
    EXPECT_THROW(create_gate("TOFFOLI", {0, 1}, {}), std::runtime_error);
}

TEST(GateImplementation, ChecksTargetsAgainstControlsOnly)
{
    // `getInstance` hands back one shared object; the next line checks that both calls give the
    // same address.
    auto& maker = QGateImplementation::getInstance();
    EXPECT_EQ(&maker, &QGateImplementation::getInstance());

    tavrin_test::StderrCapture capture;
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  maker.implement(CNOT, {0, 1}, {1}, {});
              }),
              "You have set same control and target qubit 1");
    // Kind 14 has no entry in the lookup, so the map's `at` throws and its text is reported from
    // `implement`.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { maker.implement(static_cast<GateType>(14), {0}, {}, {}); }),
              "map::at");
    const std::string lines = capture.text();
    EXPECT_NE(lines.find(" implement map::at\n"), std::string::npos) << lines;

    // Controls are only compared with targets, not with each other, so a repeated control 1 is
    // kept. BARRIER likewise keeps its repeated target 0.
    const QGate x = maker.implement(X, {0}, {1, 1}, {});
    EXPECT_EQ(x.control_qubits(), Qubits({1, 1}));
    EXPECT_EQ(maker.implement(BARRIER, {0, 0}, {2}, {}).control_qubits(), Qubits({2}));
}

TEST(CreateGate, OracleKeepsItsMatrix)
{
    Eigen::MatrixXcd m = Eigen::MatrixXcd::Identity(4, 4);
    m(3, 3) = -1;
    // A 4x4 matrix fits two qubits (2^2 = 4), so the oracle keeps both targets and returns the
    // matrix unchanged.
    const QGate oracle = QOracle({2, 5}, m);
    EXPECT_EQ(oracle.gate_type(), ORACLE);
    EXPECT_EQ(oracle.target_qubits(), Qubits({2, 5}));
    EXPECT_EQ(oracle.matrix(false), m);
    tavrin_test::StderrCapture capture;
    // The same 4x4 matrix on one qubit would need a 2x2, so it is refused.
    EXPECT_THROW(QOracle({2}, m), std::runtime_error);
}

TEST(CreateGate, U4GateHasTheMatrixItWasMadeFrom)
{
    // A unitary with a global phase and entries of every phase.
    const std::complex<double> i(0, 1);
    // The matrix is a Y-style rotation by 0.4 with phases ±0.3 and ±1.1, times a global phase of
    // 2.5. Rebuilding it checks that `u4_gate` recovers every phase, not just the matrix up to
    // phase.
    const double c = std::cos(0.4), s = std::sin(0.4);
    Eigen::Matrix2cd m;
    m << c * std::exp(0.3 * i), -s * std::exp(-1.1 * i), s * std::exp(1.1 * i), c * std::exp(-0.3 * i);
    m *= std::exp(2.5 * i);
    const QGate gate = u4_gate(4, m);
    EXPECT_EQ(gate.gate_type(), U4);
    EXPECT_EQ(gate.target_qubits(), Qubits({4}));
    EXPECT_TRUE(gate.control_qubits().empty());
    EXPECT_TRUE(gate.matrix(false).isApprox(m, 1e-14)) << gate.matrix(false) << "\n" << m;
}

TEST(CreateGate, U4GateOfADiagonalHasNoYRotation)
{
    // Diagonal matrices diag(e^{ix}, e^{iy}), including equal phases and a zero phase, must give
    // an exact 0 as the third U4 parameter while still reproducing the matrix.
    for (const auto& [x, y] : {std::pair{0.3, -1.1}, std::pair{2.0, 2.0}, std::pair{-3.0, 0.0}}) {
        const Eigen::Matrix2cd m = Eigen::Vector2cd(std::polar(1.0, x), std::polar(1.0, y)).asDiagonal();
        const QGate gate = u4_gate(7, m);
        EXPECT_EQ(gate.parameters()[2], 0.0) << "gamma";
        EXPECT_TRUE(gate.matrix(false).isApprox(m, 1e-14)) << gate.matrix(false) << "\n" << m;
    }
}

} // namespace
