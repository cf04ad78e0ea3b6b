// The engine as the matrix accumulator of gate fusion.
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "support/KarusAssert.h"
#include "support/MatrixAssert.h"
#include "support/StateVectorReference.h"

namespace {

using Zorvex3::GateMatrix;
using Zorvex3::QStateCPU;

// Flattens a matrix into the row-major GateMatrix form that the fusion calls take.
GateMatrix flat(const Eigen::MatrixXcd& m)
{
    return Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(m);
}

/// The held matrix of an accumulator of 2m qubits, row by row.
template <typename T> Eigen::MatrixXcd held(const QStateCPU<T>& accumulator)
{
    // For example, an accumulator of 12 qubits holds 4096 amplitudes, which read row by row form
    // the 64 x 64 matrix fused so far.
    return tavrin_test::from_row_major(accumulator.get_state_vector());
}

/// g on `qubits` of an m-qubit register (bit i of g's index is qubits[i]) as a
/// 2^m x 2^m matrix, column by column from the basis states.
Eigen::MatrixXcd expanded(const Eigen::MatrixXcd& g, const std::vector<size_t>& qubits, size_t m)
{
    // side is 2^m, one row and one column per basis state of the m column qubits. With m = 6 it is
    // 64.
    const size_t side = size_t{1} << m;
    Eigen::MatrixXcd out(side, side);
    for (size_t c = 0; c < side; ++c) {
        // Column c of the full matrix is g applied to basis state c, so each pass fills one column
        // from the reference simulator.
        tavrin_test::Amplitudes basis(side);
        basis[c] = 1;
        const tavrin_test::Amplitudes column = tavrin_test::apply_on_qubits(basis, g, qubits);
        for (size_t r = 0; r < side; ++r)
            out(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(c)) = column[r];
    }
    return out;
}

// With an empty vector, init_matrix_state sets up the identity of side 2^(n/2), rounded down,
// written row by row at the front of the 2^n entries. For n = 3 that is side 2, with ones at
// entries 0 and 3, and entries 4 to 7 stay zero.
TEST(QStateCPUFusion, InitialMatrixIsTheIdentityOfTheSquareSide)
{
    struct Case {
        size_t n;
        std::vector<size_t> ones;
    };
    for (const Case& c : {Case{2, {0, 3}}, Case{4, {0, 5, 10, 15}}, Case{3, {0, 3}}}) {
        QStateCPU<double> accumulator;
        accumulator.init_matrix_state(c.n, {});
        GateMatrix expected(size_t{1} << c.n);
        for (const size_t i : c.ones)
            expected[i] = 1;
        EXPECT_EQ(accumulator.qubits_num(), c.n);
        EXPECT_EQ(accumulator.get_state_vector(), expected) << c.n << " qubits";
    }
}

// A non-empty vector makes init_matrix_state leave the engine alone. The 3-qubit state loaded
// before keeps its qubit count and amplitudes, even though {1, 0, 0, 1} is a 2x2 identity.
TEST(QStateCPUFusion, AGivenVectorLeavesTheEngineAsItWas)
{
    const tavrin_test::Amplitudes start = tavrin_test::random_state(3, 1);
    QStateCPU<double> engine;
    engine.init_state(3, start);
    engine.init_matrix_state(4, {1, 0, 0, 1});
    EXPECT_EQ(engine.qubits_num(), 3u);
    EXPECT_EQ(engine.get_state_vector(), start);
}

// Fusing G into the held matrix M leaves M * G, so a gate fused later acts earlier. After b and
// then a, the held matrix is b * a.
TEST(QStateCPUFusion, EachGateMultipliesFromTheRight)
{
    const Eigen::MatrixXcd a = tavrin_test::random_unitary(2, 2), b = tavrin_test::random_unitary(2, 3);
    QStateCPU<double> accumulator;
    accumulator.init_matrix_state(2, {});
    GateMatrix fb = flat(b), fa = flat(a);
    accumulator.single_qubit_gate_fusion(0, fb);
    // On the fresh identity, the first fusion leaves exactly b.
    EXPECT_TRUE(tavrin_test::matrices_near(held(accumulator), b, 1e-15));
    accumulator.single_qubit_gate_fusion(0, fa);
    EXPECT_TRUE(tavrin_test::matrices_near(held(accumulator), b * a, 1e-15));
    EXPECT_EQ(fa, flat(a)) << "the caller's matrix is not changed";
}

// Fusing the gates of a sequence from last to first builds G4 G3 G2 G1, the matrix that applies G1
// first. The expected product is built forward by left multiplication to check this.
TEST(QStateCPUFusion, GatesAppliedLastToFirstLeaveTheMatrixOfTheSequence)
{
    // Six column qubits: the accumulator has 12 qubits and 2048 pairs, so the
    // one-qubit steps run on the whole team.
    const size_t m = 6;
    struct Step {
        std::vector<size_t> qubits;
        Eigen::MatrixXcd g;
    };
    const std::vector<Step> sequence = {{{0}, tavrin_test::random_unitary(2, 4)},
                                        {{4, 1}, tavrin_test::random_unitary(4, 5)},
                                        {{5}, tavrin_test::random_unitary(2, 6)},
                                        {{2, 3}, tavrin_test::random_unitary(4, 7)}};
    // Two-qubit steps go through double_qubit_gate_fusion, which keeps the given qubit order, or
    // through triple_qubit_gate_fusion, whose expected matrix is built with the qubits sorted
    // ascending.
    for (const bool sorted_form : {false, true}) {
        QStateCPU<double> accumulator;
        accumulator.init_matrix_state(2 * m, {});
        Eigen::MatrixXcd expected = Eigen::MatrixXcd::Identity(1 << m, 1 << m);
        // Iterating in reverse lets each right multiplication put the step in front of the steps
        // fused before it.
        for (auto step = sequence.rbegin(); step != sequence.rend(); ++step) {
            GateMatrix g = flat(step->g);
            if (step->qubits.size() == 1)
                accumulator.single_qubit_gate_fusion(step->qubits[0], g);
            else if (sorted_form)
                accumulator.triple_qubit_gate_fusion(step->qubits[0], step->qubits[1], g);
            else
                accumulator.double_qubit_gate_fusion(step->qubits[0], step->qubits[1], g);
        }
        for (const Step& step : sequence) {
            std::vector<size_t> qubits = step.qubits;
            if (sorted_form)
                std::sort(qubits.begin(), qubits.end());
            // expanded lifts the step to all six column qubits, and multiplying on the left makes
            // it act after the steps already in expected.
            expected = expanded(step.g, qubits, m) * expected;
        }
        EXPECT_TRUE(tavrin_test::matrices_near(held(accumulator), expected, 1e-13)) << "sorted " << sorted_form;
    }
}

// RZX is not symmetric in its two qubits, so swapping them must change the matrix of the
// order-keeping form but not the matrix of the sorted form.
TEST(QStateCPUFusion, OnlyTheSortedFormIgnoresTheOrderOfItsQubits)
{
    const GateMatrix rzx = flat(Zorvex3::GateUnitaryMatrix::RZX(0.7));
    // operation is a member-function pointer to either two-qubit fusion. Each run starts from a
    // fresh 4-qubit identity accumulator.
    const auto run = [&](auto operation, size_t a, size_t b) {
        QStateCPU<double> accumulator;
        accumulator.init_matrix_state(4, {});
        GateMatrix m = rzx;
        (accumulator.*operation)(a, b, m);
        return accumulator.get_state_vector();
    };
    const GateMatrix double01 = run(&QStateCPU<double>::double_qubit_gate_fusion, 0, 1);
    EXPECT_EQ(run(&QStateCPU<double>::triple_qubit_gate_fusion, 1, 0), double01);
    EXPECT_EQ(run(&QStateCPU<double>::triple_qubit_gate_fusion, 0, 1), double01);
    // With its qubits swapped, the order-keeping form gives a matrix at least 0.1 away in some
    // entry.
    EXPECT_GT(tavrin_test::max_distance(run(&QStateCPU<double>::double_qubit_gate_fusion, 1, 0), double01), 0.1);
}

// The float accumulator must agree with the double one to within 1e-6 on the same two fusions,
// fused in the same order.
TEST(QStateCPUFusion, FloatAccumulatesTheSameMatrixToSinglePrecision)
{
    const Eigen::MatrixXcd g1 = tavrin_test::random_unitary(2, 8), g2 = tavrin_test::random_unitary(4, 9);
    const auto accumulate = [&](auto& accumulator) {
        accumulator.init_matrix_state(4, {});
        GateMatrix a = flat(g1), b = flat(g2);
        accumulator.double_qubit_gate_fusion(1, 0, b);
        accumulator.single_qubit_gate_fusion(1, a);
        return held(accumulator);
    };
    QStateCPU<double> d;
    QStateCPU<float> f;
    EXPECT_TRUE(tavrin_test::matrices_near(accumulate(f), accumulate(d), 1e-6));
}

// Each refused call must throw std::invalid_argument: qubit 4, matrices of 3 or 15 entries, two
// equal qubits and a 64-qubit init. The held identity and the qubit count of 4 must stay as
// before.
TEST(QStateCPUFusion, BadQubitsAndShortMatricesAreRefusedBeforeAnythingChanges)
{
    QStateCPU<double> accumulator;
    accumulator.init_matrix_state(4, {});
    const GateMatrix identity = accumulator.get_state_vector();
    GateMatrix two(4, 0.5), four(16, 0.5), short_two(3, 0.5), short_four(15, 0.5);
    EXPECT_THROW(accumulator.single_qubit_gate_fusion(4, two), std::invalid_argument);
    EXPECT_THROW(accumulator.single_qubit_gate_fusion(0, short_two), std::invalid_argument);
    EXPECT_THROW(accumulator.double_qubit_gate_fusion(1, 1, four), std::invalid_argument);
    EXPECT_THROW(accumulator.triple_qubit_gate_fusion(0, 4, four), std::invalid_argument);
    EXPECT_THROW(accumulator.double_qubit_gate_fusion(0, 1, short_four), std::invalid_argument);
    // Even a refused re-initialisation keeps the old 4-qubit identity.
    EXPECT_THROW(accumulator.init_matrix_state(64, {}), std::invalid_argument);
    EXPECT_EQ(accumulator.get_state_vector(), identity);
    EXPECT_EQ(accumulator.qubits_num(), 4u);
}

} // namespace
