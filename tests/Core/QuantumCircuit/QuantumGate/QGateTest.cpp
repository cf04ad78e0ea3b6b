/*
 * Checks how `QGate` is built from a kind or from an oracle matrix, and how controls are replaced
 * or appended. It covers the dagger flag and how the gate's matrix is formed, with and without its
 * controls and qubit order. Refusals go through `thrown_text`, and `StderrCapture` checks that
 * each one also prints the method name and message. Matrix cases compare full matrices against
 * ones written by hand. They fix the rule that the larger qubit index is the higher bit, and that
 * swapping two targets conjugates by SWAP.
 */
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "support/MatrixAssert.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

using namespace Zorvex3;
using tavrin_test::thrown_text;
using cd = std::complex<double>;
using Qubits = std::vector<size_t>;
using tavrin_test::matrices_near;
using tavrin_test::matrix_rows;

// The imaginary unit, used to write expected entries.
const cd i1{0, 1};

/// The 4x4 exchange of two qubits: swaps basis states 01 and 10.
Eigen::MatrixXcd swap4()
{
    // Row by row, basis 1 (01) goes to 2 (10) and back, while 0 and 3 stay.
    return matrix_rows({1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
}

TEST(QGate, ConstructionFromKindAndOracle)
{
    // A kind with no controls and no dagger is the default shape of a fresh gate.
    const QGate x(X, {0}, {});
    EXPECT_EQ(x.name(), "X");
    EXPECT_EQ(x.gate_type(), X);
    EXPECT_TRUE(x.control_qubits().empty());
    EXPECT_FALSE(x.is_dagger());
    EXPECT_EQ(x.target_qubits(), Qubits({0}));

    const QGate rx(RX, {2}, {5, 0}, {0.25});
    // `qubits()` lists the controls first, in their given order, then the targets: controls {5, 0}
    // and target 2 give {5, 0, 2}.
    EXPECT_EQ(rx.qubits(), Qubits({5, 0, 2}));
    EXPECT_EQ(rx.qubits_num(), 3u);
    EXPECT_EQ(rx.parameters(), std::vector<double>({0.25}));

    // Kinds with no entry in the name lookup are refused by its `at`, with `out_of_range`.
    EXPECT_THROW(QGate(static_cast<GateType>(14), {0}, {}), std::out_of_range);
    EXPECT_THROW(QGate(static_cast<GateType>(45), {0}, {1}, {}), std::out_of_range);

    const QGate oracle(Eigen::MatrixXcd::Identity(4, 4), {0, 1});
    EXPECT_EQ(oracle.name(), "ORACLE");
    EXPECT_EQ(oracle.gate_type(), ORACLE);
    // A 3x3 matrix is still accepted for one qubit. Only refusal at full-matrix time tells it
    // apart.
    EXPECT_NO_THROW(QGate(Eigen::MatrixXcd::Identity(3, 3), {0})); // whole part of log2 3 is 1
    tavrin_test::StderrCapture capture;
    // Oracle refusals: a 4x4 matrix on three qubits, a non-square matrix, and an empty matrix with
    // no qubits all give the same message.
    EXPECT_EQ(thrown_text([] { QGate(Eigen::MatrixXcd::Identity(4, 4), {0, 1, 2}); }), "Oracle gate arg error.");
    EXPECT_EQ(thrown_text([] { QGate(Eigen::MatrixXcd::Identity(4, 2), {0, 1}); }), "Oracle gate arg error.");
    EXPECT_EQ(thrown_text([] { QGate(Eigen::MatrixXcd(0, 0), {}); }), "Oracle gate arg error.");
    EXPECT_NE(capture.text().find(" QGate Oracle gate arg error.\n"), std::string::npos);
}

TEST(QGate, AnOracleIsNotMadeByKindAlone)
{
    // Made by kind, an oracle would hold no matrix: refused as a matrix of the wrong size is.
    tavrin_test::StderrCapture capture;
    // Building an ORACLE from its kind alone has no matrix to hold, so it meets the same refusal
    // as a wrong-sized oracle matrix.
    EXPECT_EQ(thrown_text([] { QGate(ORACLE, {0}, {}); }), "Oracle gate arg error.");
    EXPECT_EQ(thrown_text([] { QGate(ORACLE, {0, 1}, {2}, {}); }), "Oracle gate arg error.");
    EXPECT_NE(capture.text().find(" QGate Oracle gate arg error.\n"), std::string::npos) << capture.text();
}

TEST(QGate, AnOracleWithoutAMatrixRefusesEveryMatrixForm)
{
    // The kind rewritten on a gate of another kind: still no matrix to give.
    QGate remarked(H, {0}, {});
    // Rewriting the kind after building leaves a gate that claims to be an oracle but has no
    // stored matrix.
    remarked.set_gate_type(ORACLE);
    const std::string refusal = "QGate::matrix() error gate identifier : 38";
    tavrin_test::StderrCapture capture;
    EXPECT_EQ(thrown_text([&] { remarked.matrix_not_expanded(); }), refusal);
    EXPECT_EQ(thrown_text([&] { remarked.matrix_expanded(); }), refusal);
    EXPECT_EQ(thrown_text([&] { remarked.matrix(false); }), refusal);
    // Adding controls and a dagger first does not get round the refusal in the full matrix.
    EXPECT_EQ(thrown_text([&] { remarked.control(Qubits{1}).dagger().matrix(true); }), refusal);
    const std::string lines = capture.text();
    EXPECT_NE(lines.find(" matrix_not_expanded " + refusal + "\n"), std::string::npos) << lines;
}

TEST(QGate, ControlOperationsReplaceOrAppend)
{
    // `control(q)` only refuses the first target: q = 0 throws, while the second target 1 is
    // accepted. Each call replaces the control list, so 4 then 5 leaves only {5}.
    const QGate cnot(CNOT, {0, 1}, {});
    EXPECT_EQ(thrown_text([&] { cnot.control(size_t{0}); }), "Control error!!!!");
    EXPECT_EQ(cnot.control(size_t{1}).control_qubits(), Qubits({1}));
    EXPECT_EQ(cnot.control(size_t{4}).control(size_t{5}).control_qubits(), Qubits({5}));

    const QGate h(H, {0}, {3}, {});
    // `add_control` skips a qubit already present, so 3 stays {3}, but appends a new one, so 1
    // gives {3, 1}.
    EXPECT_EQ(h.add_control(3).control_qubits(), Qubits({3}));
    EXPECT_EQ(h.add_control(1).control_qubits(), Qubits({3, 1}));
    EXPECT_EQ(h.control_qubits(), Qubits({3})); // the copying forms leave the gate alone
    // `control` with a list takes it as given, repeats included.
    EXPECT_EQ(h.control(Qubits{2, 2}).control_qubits(), Qubits({2, 2}));

    QGate g(H, {0}, {});
    // The in-place setter also keeps repeats. The in-place adder then appends each new qubit once,
    // skipping those already present: {3, 3} plus {4, 3, 4, 6} gives {3, 3, 4, 6}.
    g.control_in_place({3, 3});
    EXPECT_EQ(g.control_qubits(), Qubits({3, 3}));
    g.add_control_in_place(Qubits{4, 3, 4, 6});
    EXPECT_EQ(g.control_qubits(), Qubits({3, 3, 4, 6}));
    g.clear_control();
    EXPECT_TRUE(g.control_qubits().empty());

    // A gate without targets has no first target for control(q) to refuse.
    EXPECT_EQ(QGate(H, {}, {}).control(size_t{0}).control_qubits(), Qubits({0}));
}

TEST(QGate, KindsAboveFiftyFourRefuseTheCheckedControls)
{
    // For BARRIER, the list forms of control and `add_control` are refused, and the gate stays
    // uncontrolled. The single-qubit `control(q)` and `add_control_in_place(q)` still go through.
    QGate barrier(BARRIER, {0, 1}, {});
    const std::string refusal = "Gate BARRIER not support control.";
    EXPECT_EQ(thrown_text([&] { barrier.control(Qubits{0}); }), refusal);
    EXPECT_EQ(thrown_text([&] { barrier.add_control(2); }), refusal);
    EXPECT_EQ(thrown_text([&] { barrier.control_in_place({2}); }), refusal);
    EXPECT_TRUE(barrier.control_qubits().empty());
    EXPECT_EQ(barrier.control(size_t{3}).control_qubits(), Qubits({3}));
    barrier.add_control_in_place(size_t{0});
    EXPECT_EQ(barrier.control_qubits(), Qubits({0}));
    // IDLE also refuses `add_control`, and the message names it.
    EXPECT_EQ(thrown_text([] { QGate(IDLE, {0}, {2}).add_control(1); }), "Gate IDLE not support control.");
}

TEST(QGate, DaggerFlag)
{
    // `dagger` returns a copy with the flag flipped, so two flips undo each other and the original
    // is untouched.
    const QGate t(T, {0}, {});
    EXPECT_TRUE(t.dagger().is_dagger());
    EXPECT_FALSE(t.dagger().dagger().is_dagger());
    EXPECT_FALSE(t.is_dagger());
    QGate u = t;
    // `dagger_in_place` flips on each call, while `set_dagger` sets the flag and stays the same
    // when repeated.
    EXPECT_TRUE(u.dagger_in_place().is_dagger());
    EXPECT_FALSE(u.dagger_in_place().is_dagger());
    EXPECT_TRUE(u.set_dagger(true).set_dagger(true).is_dagger());
    EXPECT_FALSE(u.set_dagger(false).is_dagger());
}

TEST(QGate, FullMatrixPutsTheLargerQubitOnTheHigherBit)
{
    // CNOT with control 1 and target 3: control is the low bit.
    EXPECT_TRUE(matrices_near(QGate(CNOT, {1, 3}, {}).matrix(true),
                              matrix_rows({1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}), 0));
    // With control 3 as the high bit, the exchange is between basis 2 (10) and 3 (11).
    EXPECT_TRUE(matrices_near(QGate(CNOT, {3, 1}, {}).matrix(true),
                              matrix_rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}), 0));
    // X on 0 controlled by 1 is the same operation as CNOT(1, 0).
    EXPECT_TRUE(matrices_near(QGate(X, {0}, {1}, {}).matrix(true), QGate(CNOT, {1, 0}, {}).matrix(true), 0));

    // RZ(t) on 1 under control 0: RZ acts between indices 1 and 3.
    const double t = 0.8;
    Eigen::MatrixXcd crz = Eigen::MatrixXcd::Identity(4, 4);
    crz(1, 1) = cd(std::cos(t / 2), -std::sin(t / 2));
    crz(3, 3) = cd(std::cos(t / 2), std::sin(t / 2));
    // Control qubit 0 is the low bit, so RZ's diag(e^{-it/2}, e^{it/2}) sits on the indices where
    // that bit is 1: 1 and 3.
    EXPECT_TRUE(matrices_near(QGate(RZ, {1}, {0}, {t}).matrix(true), crz));

    // Toffoli written as X with two controls, target the lowest qubit.
    Eigen::MatrixXcd toffoli = Eigen::MatrixXcd::Identity(8, 8);
    // Target 4 is bit 0 and controls 7 and 9 are bits 1 and 2, so only basis 6 (110) and 7 (111)
    // swap.
    toffoli.row(6).swap(toffoli.row(7));
    EXPECT_TRUE(matrices_near(QGate(X, {4}, {9, 7}, {}).matrix(true), toffoli, 0));
    // TOFFOLI lists its two controls then the target, giving the same matrix as X with controls 9
    // and 7.
    EXPECT_TRUE(matrices_near(QGate(TOFFOLI, {7, 9, 4}, {}).matrix(true), toffoli, 0));
}

TEST(QGate, ExchangingTheTargetsConjugatesBySwap)
{
    // Listing the two targets the other way round is the same gate seen with
    // its qubits exchanged: M(b, a) = SWAP M(a, b) SWAP for every two-qubit kind.
    const std::vector<double> params{0.3, -1.2, 0.9, 2.5};
    // Four parameters are passed to every kind, so each takes the ones it needs.
    for (const GateType kind : {P00, P11, CNOT, CZ, CU, CP, MS, RYY, RXX, RZZ, RZX, ISWAP, SQISWAP, SWAP}) {
        const Eigen::MatrixXcd forward = QGate(kind, {2, 6}, params).matrix(true);
        const Eigen::MatrixXcd backward = QGate(kind, {6, 2}, params).matrix(true);
        EXPECT_TRUE(matrices_near(backward, swap4() * forward * swap4())) << gate_type_to_name.at(kind);
    }
    // Entries (k, 1) make a matrix with no symmetry, so a wrong qubit order would show for an
    // oracle too.
    Eigen::MatrixXcd m(4, 4);
    for (int k = 0; k < 16; ++k)
        m(k / 4, k % 4) = cd(k, 1);
    EXPECT_TRUE(matrices_near(QGate(m, {6, 2}).matrix(true), swap4() * QGate(m, {2, 6}).matrix(true) * swap4()));
}

TEST(QGate, MatrixFormsAndDagger)
{
    const double t = 0.7;
    QGate rx(RX, {1}, {0}, {t});
    // `matrix(false)` is the bare 2x2 RX, without the control; the two named forms agree with it
    // for a one-qubit gate.
    const Eigen::MatrixXcd own = rx.matrix(false);
    EXPECT_EQ(own.rows(), 2);
    EXPECT_TRUE(matrices_near(rx.matrix_expanded(), own, 0));
    EXPECT_TRUE(matrices_near(rx.matrix_not_expanded(), own, 0));
    const Eigen::MatrixXcd full = rx.matrix(true);
    rx.set_dagger(true);
    EXPECT_TRUE(matrices_near(rx.matrix(false), own, 0));
    // The dagger is applied only in the full form: `matrix(false)` is unchanged, while
    // `matrix(true)` becomes the adjoint of the earlier full matrix.
    EXPECT_TRUE(matrices_near(rx.matrix(true), full.adjoint(), 0));
    EXPECT_EQ(rx.parameters(), std::vector<double>({t})); // daggering does not negate angles

    // matrix_not_expanded keeps the stored order; matrix_expanded re-indexes.
    const QGate rzx(RZX, {1, 0}, {t});
    // `matrix_not_expanded` keeps the stored target order, so on {1, 0} it equals the expanded
    // form of {0, 1}. The expanded form of {1, 0} differs from it.
    EXPECT_TRUE(matrices_near(rzx.matrix_not_expanded(), QGate(RZX, {0, 1}, {t}).matrix_expanded(), 0));
    EXPECT_FALSE(matrices_near(rzx.matrix_not_expanded(), rzx.matrix_expanded(), 1e-3));

    Eigen::MatrixXcd stored(2, 2);
    stored << 0, i1, i1, 0;
    // For a one-qubit oracle, the full matrix is the stored one.
    const QGate oracle(stored, {3});
    EXPECT_TRUE(matrices_near(oracle.matrix(false), stored, 0));
    EXPECT_TRUE(matrices_near(oracle.matrix(true), stored, 0));
}

TEST(QGate, KindsWithoutMatrixReportAndThrow)
{
    tavrin_test::StderrCapture capture;
    // Kinds with no matrix throw and also print the method that refused them. IDLE's full-matrix
    // refusal carries a different message, with no identifier number.
    EXPECT_EQ(thrown_text([] { QGate(GATE_NOP, {0}, {}).matrix_not_expanded(); }),
              "QGate::matrix() error gate identifier : 0");
    EXPECT_EQ(thrown_text([] { QGate(BARRIER, {0}, {}).matrix(false); }), "QGate::matrix() error gate identifier : 55");
    EXPECT_EQ(thrown_text([] { QGate(IDLE, {0}, {1}).matrix(true); }), "QGate::matrix() error gate identifier.");
    // A 3x3 oracle passes the size check but has no full matrix on one qubit.
    EXPECT_THROW(QGate(Eigen::MatrixXcd::Identity(3, 3), {0}).matrix(true), std::runtime_error);
    const std::string lines = capture.text();
    EXPECT_NE(lines.find(" matrix_not_expanded QGate::matrix() error gate identifier : 0\n"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find(" matrix_expanded QGate::matrix() error gate identifier.\n"), std::string::npos) << lines;
}

} // namespace
