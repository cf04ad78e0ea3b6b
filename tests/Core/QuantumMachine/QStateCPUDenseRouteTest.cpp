// Dense gates on any number of targets through apply_gate and
// apply_control_gate, on each of their routes.
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"

#include <string>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumMachine/CPUQVM/Avx2Support.h"
#include "support/DenseGateReference.h"
#include "support/ScopedRouteLimit.h"
#include "support/ScopedThreads.h"
#include "support/StateVectorReference.h"

namespace {

using tavrin_test::Amplitudes;
using Zorvex3::GateMatrix;
using Zorvex3::QStateCPU;

GateMatrix flat(const Eigen::MatrixXcd& m)
{
    // Flattens row by row, the layout the engine reads for a GateMatrix.
    return Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(m);
}

/// The ways a dense gate reaches the engine: apply_gate on the widest route the
/// processor has (512-bit or 256-bit kernels for 3 to 5 targets where it has
/// them), apply_gate held to 256-bit registers, apply_gate on the portable
/// route, and apply_control_gate with no controls.
enum class Route { APPLY_GATE, AVX2, PORTABLE, CONTROL_FORM };
// This order must match the enum, because name indexes its table by the enum value.
const Route ROUTES[] = {Route::APPLY_GATE, Route::AVX2, Route::PORTABLE, Route::CONTROL_FORM};

std::string name(Route route)
{
    const char* const names[] = {"apply_gate", "AVX2", "portable", "control form"};
    return names[static_cast<int>(route)];
}

/// Whether a gate on k targets takes the fused multiply-add kernels on this route.
bool fused_route(Route route, size_t k)
{
    // Only apply_gate unrestricted on a vector processor, or the AVX2 route on a processor that
    // supports it, takes fused kernels. The portable route and the control form never do.
    const bool vector = route == Route::APPLY_GATE ? Zorvex3::widest_vector_route() != Zorvex3::VectorRoute::PORTABLE
                        : route == Route::AVX2     ? Zorvex3::is_supported_avx2()
                                                   : false;
    return vector && k >= 3 && k <= 5;
}

template <typename T>
void apply(QStateCPU<T>& engine, Route route, std::vector<size_t>& targets, GateMatrix& m, bool dagger)
{
    if (route == Route::CONTROL_FORM)
        return engine.apply_control_gate(targets, {}, m, dagger);
    // The limit applies only for this call. APPLY_GATE is capped at AVX512, so it can use the
    // widest route the processor has.
    const tavrin_test::ScopedRouteLimit limit(route == Route::PORTABLE ? Zorvex3::VectorRoute::PORTABLE
                                              : route == Route::AVX2   ? Zorvex3::VectorRoute::AVX2
                                                                       : Zorvex3::VectorRoute::AVX512);
    engine.apply_gate(targets, m, dagger);
}

TEST(QStateCPUDenseRoute, TargetsActInAscendingOrderWhateverTheirListOrder)
{
    const Amplitudes start = tavrin_test::random_state(6, 1);
    const Eigen::MatrixXcd u = tavrin_test::random_unitary(8, 2);
    // The reference reads the ORACLE's own matrix(true): the smallest qubit is bit 0.
    const Amplitudes expected = tavrin_test::apply_gate_reference(start, Zorvex3::QGate(u, {5, 1, 3}));
    for (const Route route : ROUTES) {
        QStateCPU<double> engine;
        engine.init_state(6, start);
        std::vector<size_t> targets = {5, 1, 3};
        GateMatrix m = flat(u);
        // The list {5, 1, 3} is given unsorted on purpose.
        apply(engine, route, targets, m, false);
        EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(), expected), 1e-14) << name(route);
        // The engine sorts the caller's target list in place, and without dagger it leaves the
        // matrix untouched.
        EXPECT_EQ(targets, (std::vector<size_t>{1, 3, 5})) << name(route);
        EXPECT_EQ(m, flat(u)) << name(route);
    }
}

/// Each route's amplitudes, bit for bit: the fused chain on the 256-bit and
/// 512-bit kernels for three to five targets, rounded products summed in column
/// order everywhere else; and the two agree to `tolerance`.
template <typename T> void check_route_arithmetic(double tolerance)
{
    // Target counts run from 1 to 6 on 8 qubits, with unsorted lists, so both the fused widths and
    // the plain ones are covered.
    const std::vector<std::vector<size_t>> lists = {{3},       {0, 5},       {3, 1},          {6, 0, 2},
                                                    {7, 1, 4}, {1, 7, 3, 4}, {2, 0, 6, 4, 1}, {0, 1, 2, 3, 5, 7}};
    const Amplitudes start64 = tavrin_test::random_state(8, 3);
    const std::vector<std::complex<T>> start = tavrin_test::state_in<T>(start64);
    for (const auto& list : lists) {
        const size_t d = size_t{1} << list.size();
        const GateMatrix gate = flat(tavrin_test::random_unitary(static_cast<Eigen::Index>(d), 4));
        // The same state and matrix are computed once with column-order rounded sums and once with
        // a fused multiply-add chain, to serve as the two exact references.
        const auto portable = tavrin_test::apply_dense_reference(start, list, tavrin_test::matrix_in<T>(gate, d, true),
                                                                 {}, tavrin_test::ProductSumRow<T>());
        const auto fused = tavrin_test::apply_dense_reference(start, list, tavrin_test::matrix_in<T>(gate, d, true), {},
                                                              tavrin_test::FusedChainRow<T>());
        for (const Route route : ROUTES) {
            QStateCPU<T> engine;
            engine.init_state(8, start64);
            std::vector<size_t> targets = list;
            GateMatrix m = gate;
            apply(engine, route, targets, m, true);
            const auto& expected = fused_route(route, list.size()) ? fused : portable;
            // Exact comparison: each route must reproduce its reference's rounding bit for bit.
            EXPECT_TRUE(engine.current_state() == expected) << list.size() << " targets, " << name(route);
        }
        // The two arithmetics may differ only by rounding: 1e-12 for double and 1e-5 for float.
        EXPECT_LE(tavrin_test::max_distance(fused, portable), tolerance) << list.size() << " targets";
    }
}

TEST(QStateCPUDenseRoute, EachRouteHasItsOwnArithmeticAndTheyAgreeToRounding)
{
    check_route_arithmetic<double>(1e-12);
    check_route_arithmetic<float>(1e-5);
}

TEST(QStateCPUDenseRoute, FloatEnginesApplyTheNearestFloatOfEachEntry)
{
    // 0.1 as a float times a float amplitude, rounded once, is not always the
    // double 0.1 times it rounded to float: the state is chosen to show both.
    const Amplitudes start = tavrin_test::random_state(5, 5);
    GateMatrix tenth(64);
    // Index i * 9 is the diagonal of an 8 x 8 row-major matrix, so the gate is 0.1 times the
    // identity on three targets.
    for (size_t i = 0; i < 8; ++i)
        tenth[i * 9] = 0.1;
    bool shows_the_difference = false;
    std::vector<std::complex<float>> expected(start.size());
    for (size_t i = 0; i < start.size(); ++i) {
        const std::complex<float> a(static_cast<float>(start[i].real()), static_cast<float>(start[i].imag()));
        expected[i] = {0.1f * a.real(), 0.1f * a.imag()};
        // Records whether any amplitude differs between the float product and the rounded double
        // product. The assert below keeps the test meaningful.
        shows_the_difference |= expected[i].real() != static_cast<float>(0.1 * static_cast<double>(a.real()));
    }
    ASSERT_TRUE(shows_the_difference);
    for (const Route route : ROUTES) {
        QStateCPU<float> engine;
        engine.init_state(5, start);
        std::vector<size_t> targets = {4, 0, 2};
        GateMatrix m = tenth;
        apply(engine, route, targets, m, false);
        // Every float route must use float(0.1) and round once, matching exactly.
        EXPECT_TRUE(engine.current_state() == expected) << name(route);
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
    // The control qubit 2 sits between targets 1 and 3. Target bits 0 and 1 stay in place, target
    // bit 2 moves to bit 3, and bit 2 is forced to 1. For example, r = 5 maps to 1 | 4 | 8 = 13.
    for (int r = 0; r < 8; ++r) // control qubit 2 is bit 2 of the index over (0, 1, 2, 3)
        for (int c = 0; c < 8; ++c)
            controlled((r & 3) | 4 | ((r & 4) << 1), (c & 3) | 4 | ((c & 4) << 1)) = u(r, c);
    const Amplitudes expected = tavrin_test::apply_on_qubits(start, controlled, {0, 1, 2, 3});
    EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(), expected), 1e-14);
    // The float engine is checked only to float precision.
    EXPECT_LE(tavrin_test::max_distance(single.get_state_vector(), expected), 1e-6);
    for (size_t j = 0; j < start.size(); ++j) {
        // Amplitudes with the control qubit clear must be untouched exactly.
        if (!((j >> 2) & 1)) {
            EXPECT_EQ(engine.current_state()[j], start[j]) << j;
        }
    }

    std::vector<size_t> again = {0, 1, 3};
    // A control that is also a target leaves the state unchanged, even with dagger set.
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
    // The target list {3, 0} is applied as u4 on {0, 3}: the smaller qubit is bit 0.
    const Amplitudes expected = tavrin_test::apply_on_qubits(tavrin_test::apply_on_qubits(start, u2, {2}), u4, {0, 3});
    EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(), expected), 1e-14);
}

TEST(QStateCPUDenseRoute, DaggerUndoesTheGateOnEveryWidthAndRoute)
{
    // Holds the minimum block at 64 items while the test runs, so small gates are still split
    // among threads.
    const tavrin_test::ScopedParallelMinItems every_thread_takes_a_block(64);
    // 13 qubits: with 64 items a thread, every width leaves groups for the threads.
    const Amplitudes start = tavrin_test::random_state(13, 8);
    const std::vector<std::vector<size_t>> lists = {
        {7}, {11, 0}, {4, 2, 9}, {1, 10, 3, 6}, {12, 0, 8, 2, 5}, {3, 1, 4, 12, 9, 0}, {0, 1, 2, 3, 4, 5, 6}};
    std::vector<GateMatrix> gates;
    for (const auto& list : lists)
        gates.push_back(flat(tavrin_test::random_unitary(Eigen::Index{1} << list.size(), 9)));
    for (const Route route : ROUTES) {
        QStateCPU<double> engine;
        engine.init_state(13, start);
        for (size_t i = 0; i < lists.size(); ++i) {
            const std::vector<size_t>& list = lists[i];
            GateMatrix m = gates[i];
            std::vector<size_t> targets = list;
            apply(engine, route, targets, m, false);
            // The gate must move the state by more than 1e-3, so the undo that follows is a real
            // test.
            EXPECT_GT(tavrin_test::max_distance(engine.get_state_vector(), start), 1e-3);
            // The list is reset because the previous call sorted it in place.
            targets = list;
            apply(engine, route, targets, m, true);
            EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(), start), 1e-12)
                << list.size() << " targets, " << name(route);
        }
    }
}

TEST(QStateCPUDenseRoute, UnitaryModeAppliesAndLeavesTheTranspose)
{
    const Amplitudes start = tavrin_test::random_state(3, 10);
    for (const std::vector<size_t>& list : {std::vector<size_t>{2, 1}, std::vector<size_t>{2, 0, 1}}) {
        const Eigen::MatrixXcd u = tavrin_test::random_unitary(Eigen::Index{1} << list.size(), 11);
        QStateCPU<double> engine;
        engine.init_state(3, start);
        // In unitary mode the engine transposes the caller's matrix in place and applies that
        // transpose.
        engine.is_calc_unitary(true);
        std::vector<size_t> targets = list;
        GateMatrix m = flat(u);
        engine.apply_gate(targets, m, false);
        EXPECT_EQ(m, flat(u.transpose()));
        EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(),
                                            tavrin_test::apply_on_qubits(start, u.transpose(), targets)),
                  1e-14);
    }
}

TEST(QStateCPUDenseRoute, BadTargetsAndShortMatricesAreRefusedBeforeAnythingChanges)
{
    const Amplitudes start = tavrin_test::random_state(3, 12);
    QStateCPU<double> engine;
    engine.init_state(3, start);
    struct Case {
        std::vector<size_t> targets, controls;
        size_t entries;
    };
    // Refused cases: no targets, a repeated target, target 3 out of 3 qubits, 3 entries for one
    // target, control 5 out of range, 63 entries for 3 targets, a 4-target gate on 3 qubits, and
    // another repeated target.
    const std::vector<Case> cases = {
        {{}, {}, 4},       {{1, 1}, {}, 16},    {{0, 3}, {}, 16},        {{0}, {}, 3},
        {{0, 1}, {5}, 16}, {{2, 0, 1}, {}, 63}, {{0, 1, 2, 3}, {}, 256}, {{2, 1, 1}, {}, 64},
    };
    for (const Case& c : cases)
        for (const Route route : ROUTES) {
            // Cases with controls can only be expressed in the control form.
            if (!c.controls.empty() && route != Route::CONTROL_FORM)
                continue;
            std::vector<size_t> targets = c.targets;
            GateMatrix m(c.entries, 0.5);
            if (route == Route::CONTROL_FORM)
                EXPECT_THROW(engine.apply_control_gate(targets, c.controls, m, false), std::invalid_argument);
            else
                EXPECT_THROW(apply(engine, route, targets, m, false), std::invalid_argument) << name(route);
            // A refused call must leave the caller's list unsorted.
            EXPECT_EQ(targets, c.targets);
        }
    // Called directly with two targets, the three- and five-target kernels throw instead of
    // reading outside the list.
    for (auto kernel : {&QStateCPU<double>::_three_qubit_gate, &QStateCPU<double>::_five_qubit_gate}) {
        std::vector<size_t> two = {0, 1};
        GateMatrix m(1024, 0.5);
        EXPECT_THROW((engine.*kernel)(two, m, false, {}), std::invalid_argument) << "the wrong count of targets";
    }
    // None of the refusals touched the amplitudes.
    EXPECT_EQ(engine.get_state_vector(), start);
}

} // namespace
