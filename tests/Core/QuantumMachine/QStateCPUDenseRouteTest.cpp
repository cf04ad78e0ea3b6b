// Dense gates on any number of targets through the generic route.
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "support/StateVectorReference.h"

namespace {

using tavrin_test::Amplitudes;
using Zorvex3::GateMatrix;
using Zorvex3::QStateCPU;

GateMatrix flat(const Eigen::MatrixXcd& m)
{
    return Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(m);
}

TEST(QStateCPUDenseRoute, TargetsActInAscendingOrderWhateverTheirListOrder)
{
    const Amplitudes start = tavrin_test::random_state(6, 1);
    const Eigen::MatrixXcd u = tavrin_test::random_unitary(8, 2);
    const Amplitudes expected = tavrin_test::apply_gate_reference(start, Zorvex3::QGate(u, {5, 1, 3}));
    for (const bool controlled : {false, true}) {
        QStateCPU<double> engine;
        engine.init_state(6, start);
        std::vector<size_t> targets = {5, 1, 3};
        GateMatrix m = flat(u);
        if (controlled)
            engine.apply_control_gate(targets, {}, m, false);
        else
            engine.apply_gate(targets, m, false);
        EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(), expected), 1e-14);
        EXPECT_EQ(targets, (std::vector<size_t>{1, 3, 5}));
        EXPECT_EQ(m, flat(u));
    }
}

TEST(QStateCPUDenseRoute, ControlsSelectTheGroupsThatChange)
{
    const Amplitudes start = tavrin_test::random_state(5, 3);
    const Eigen::MatrixXcd u = tavrin_test::random_unitary(8, 4);
    QStateCPU<float> single;
    single.init_state(5, start);
    QStateCPU<double> engine;
    engine.init_state(5, start);
    std::vector<size_t> targets = {0, 1, 3};
    GateMatrix m = flat(u);
    engine.apply_control_gate(targets, {2}, m, false);
    single.apply_control_gate(targets, {2}, m, false);

    Eigen::MatrixXcd controlled = Eigen::MatrixXcd::Identity(16, 16);
    for (int r = 0; r < 8; ++r) // control qubit 2 is bit 2 of the index over (0, 1, 2, 3)
        for (int c = 0; c < 8; ++c)
            controlled((r & 3) | 4 | ((r & 4) << 1), (c & 3) | 4 | ((c & 4) << 1)) = u(r, c);
    const Amplitudes expected = tavrin_test::apply_on_qubits(start, controlled, {0, 1, 2, 3});
    EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(), expected), 1e-14);
    EXPECT_LE(tavrin_test::max_distance(single.get_state_vector(), expected), 1e-6);
    for (size_t j = 0; j < start.size(); ++j) {
        if (!((j >> 2) & 1)) {
            EXPECT_EQ(engine.current_state()[j], start[j]) << j;
        }
    }

    std::vector<size_t> again = {0, 1, 3};
    engine.apply_control_gate(again, {1, 4}, m, true);
    EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(), expected), 1e-14) << "a control on a target";
}

TEST(QStateCPUDenseRoute, OneAndTwoTargetsUseTheSmallerQubitAsBitZero)
{
    const Amplitudes start = tavrin_test::random_state(4, 5);
    const Eigen::MatrixXcd u2 = tavrin_test::random_unitary(2, 6), u4 = tavrin_test::random_unitary(4, 7);
    QStateCPU<double> engine;
    engine.init_state(4, start);
    std::vector<size_t> one = {2}, two = {3, 0};
    GateMatrix m2 = flat(u2), m4 = flat(u4);
    engine.apply_gate(one, m2, false);
    engine.apply_gate(two, m4, false);
    const Amplitudes expected = tavrin_test::apply_on_qubits(tavrin_test::apply_on_qubits(start, u2, {2}), u4, {0, 3});
    EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(), expected), 1e-14);
}

TEST(QStateCPUDenseRoute, DaggerUndoesTheGateOnEveryWidth)
{
    // 12 qubits: up to three targets leave more than 512 groups for the threads.
    const Amplitudes start = tavrin_test::random_state(12, 8);
    QStateCPU<double> engine;
    engine.init_state(12, start);
    const std::vector<std::vector<size_t>> lists = {{7}, {11, 0}, {4, 2, 9}, {1, 10, 3, 6}, {0, 1, 2, 3, 4, 5, 6}};
    for (const auto& list : lists) {
        GateMatrix m = flat(tavrin_test::random_unitary(Eigen::Index{1} << list.size(), 9));
        std::vector<size_t> targets = list;
        engine.apply_gate(targets, m, false);
        EXPECT_GT(tavrin_test::max_distance(engine.get_state_vector(), start), 1e-3);
        targets = list;
        engine.apply_gate(targets, m, true);
        EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(), start), 1e-13) << list.size() << " targets";
    }
}

TEST(QStateCPUDenseRoute, UnitaryModeAppliesAndLeavesTheTranspose)
{
    const Amplitudes start = tavrin_test::random_state(3, 10);
    const Eigen::MatrixXcd u = tavrin_test::random_unitary(4, 11);
    QStateCPU<double> engine;
    engine.init_state(3, start);
    engine.is_calc_unitary(true);
    std::vector<size_t> targets = {2, 1};
    GateMatrix m = flat(u);
    engine.apply_gate(targets, m, false);
    EXPECT_EQ(m, flat(u.transpose()));
    EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(),
                                        tavrin_test::apply_on_qubits(start, u.transpose(), {1, 2})),
              1e-14);
}

TEST(QStateCPUDenseRoute, BadTargetsAndShortMatricesAreRefusedBeforeAnythingChanges)
{
    const Amplitudes start = tavrin_test::random_state(3, 12);
    QStateCPU<double> engine;
    engine.init_state(3, start);
    const GateMatrix four(16, 0.5);
    const std::vector<std::pair<std::vector<size_t>, std::vector<size_t>>> cases = {
        {{}, {}}, {{1, 1}, {}}, {{0, 3}, {}}, {{0}, {}}, {{0, 1}, {5}}};
    for (const auto& [list, controls] : cases) {
        std::vector<size_t> targets = list;
        GateMatrix m = list.size() == 1 ? GateMatrix(3) : four;
        EXPECT_THROW(engine.apply_control_gate(targets, controls, m, false), std::invalid_argument);
        EXPECT_EQ(targets, list);
    }
    EXPECT_EQ(engine.get_state_vector(), start);
}

} // namespace
