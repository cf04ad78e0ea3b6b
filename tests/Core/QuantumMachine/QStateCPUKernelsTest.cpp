// One- and two-target gates of the CPU state engine: every kind through the
// dispatch as the driver hands it over, against the gate's full matrix.
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "support/CircuitBuilders.h"
#include "support/DenseGateReference.h"
#include "support/ScopedRouteLimit.h"
#include "support/ScopedThreads.h"
#include "support/StateVectorReference.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

namespace {

using tavrin_test::Amplitudes;
using tavrin_test::apply_as_driver;
using Zorvex3::GateMatrix;
using Zorvex3::GateType;
using Zorvex3::QGate;
using Zorvex3::QStateCPU;
using cd = std::complex<double>;

// The 21 one-target kinds that gate_table places on each target, under every dagger and control
// choice.
const std::vector<GateType> ONE_TARGET_KINDS = {
    Zorvex3::P0, Zorvex3::P1, Zorvex3::I,    Zorvex3::X,  Zorvex3::Y,  Zorvex3::Z,  Zorvex3::X1,
    Zorvex3::Y1, Zorvex3::Z1, Zorvex3::H,    Zorvex3::T,  Zorvex3::S,  Zorvex3::P,  Zorvex3::RX,
    Zorvex3::RY, Zorvex3::RZ, Zorvex3::RPHI, Zorvex3::U1, Zorvex3::U2, Zorvex3::U3, Zorvex3::U4};
// The 14 two-target kinds, each placed in both target orders.
const std::vector<GateType> TWO_TARGET_KINDS = {
    Zorvex3::P00, Zorvex3::P11, Zorvex3::CNOT, Zorvex3::CZ,  Zorvex3::CU,    Zorvex3::CP,      Zorvex3::MS,
    Zorvex3::RYY, Zorvex3::RXX, Zorvex3::RZZ,  Zorvex3::RZX, Zorvex3::ISWAP, Zorvex3::SQISWAP, Zorvex3::SWAP};

// Parameters come from the front of one fixed list, as many as gate_parameter_count gives for the
// kind. A one-parameter kind gets 0.3, and a two-parameter kind gets 0.3 and -1.1.
QGate make_gate(GateType kind, std::vector<size_t> targets, std::vector<size_t> controls, bool dagger)
{
    const std::vector<double> params = {0.3, -1.1, 0.7, 2.1};
    const size_t count = Zorvex3::gate_parameter_count(kind);
    QGate gate(kind, std::move(targets), std::move(controls),
               std::vector<double>(params.begin(), params.begin() + count));
    return gate.set_dagger(dagger);
}

// The random unitary of side 2^targets uses seed 11, so every oracle on the same number of targets
// carries the same matrix. Controls are added through control(), and dagger is set last.
QGate make_oracle(std::vector<size_t> targets, std::vector<size_t> controls, bool dagger)
{
    const Eigen::MatrixXcd u = tavrin_test::random_unitary(Eigen::Index{1} << targets.size(), 11);
    QGate gate(u, std::move(targets));
    return gate.control(controls).set_dagger(dagger);
}

/// The gate's own row-major matrix with its targets in the gate's order, its
/// kind and dagger flag, and the given controls: through the control form when
/// `control_form`, else through the plain form.
template <typename T>
void apply_gate_with(QStateCPU<T>& engine, const QGate& gate, std::vector<size_t> controls, bool control_form)
{
    // The dagger flag is passed on separately, so the engine, not this helper, applies the
    // adjoint.
    GateMatrix matrix = Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(gate.matrix(false));
    const std::vector<size_t> targets = gate.target_qubits();
    // Dispatches four ways on target count and form. The plain forms drop the controls argument
    // entirely.
    if (targets.size() == 1 && !control_form)
        engine.apply_single_gate(targets[0], matrix, gate.is_dagger(), gate.gate_type());
    else if (targets.size() == 1)
        engine.apply_single_gate_with_control(targets[0], controls, matrix, gate.is_dagger(), gate.gate_type());
    else if (!control_form)
        engine.apply_double_gate(targets[0], targets[1], matrix, gate.is_dagger(), gate.gate_type());
    else
        engine.apply_double_gate_with_control(targets[0], targets[1], controls, matrix, gate.is_dagger(),
                                              gate.gate_type());
}

/// Every gate of the table on targets (1), (3), (1, 3) and (3, 1), with and
/// without dagger and controls, in an n-qubit state.
std::vector<QGate> gate_table()
{
    // 2 dagger flags x 3 control lists x (2 single targets x 22 gates + 2 target orders x 15
    // gates) gives 444 gates. Control 4 needs at least 5 qubits, and no control list touches
    // targets 1 or 3.
    std::vector<QGate> gates;
    const std::vector<std::vector<size_t>> control_lists = {{}, {0, 4}, {2}};
    for (const bool dagger : {false, true})
        for (const auto& controls : control_lists) {
            for (const size_t target : {1, 3}) {
                for (const GateType kind : ONE_TARGET_KINDS)
                    gates.push_back(make_gate(kind, {target}, controls, dagger));
                gates.push_back(make_oracle({target}, controls, dagger));
            }
            for (const std::vector<size_t>& targets : {std::vector<size_t>{1, 3}, std::vector<size_t>{3, 1}}) {
                for (const GateType kind : TWO_TARGET_KINDS)
                    gates.push_back(make_gate(kind, targets, controls, dagger));
                gates.push_back(make_oracle(targets, controls, dagger));
            }
        }
    return gates;
}

template <typename T>
void expect_gates_match_their_matrices(const std::vector<QGate>& gates, size_t n, double tolerance)
{
    // Every gate runs on a fresh engine loaded with the same seeded state, so a failure points at
    // that gate alone, and the trace names it.
    const Amplitudes start = tavrin_test::random_state(n, 5);
    for (const QGate& gate : gates) {
        SCOPED_TRACE(tavrin_test::describe(gate));
        QStateCPU<T> engine;
        engine.init_state(n, start);
        // apply_as_driver hands the gate to the engine as the driver would. The result is compared
        // with the gate applied by the reference.
        apply_as_driver(engine, gate);
        EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(), tavrin_test::apply_gate_reference(start, gate)),
                  tolerance);
    }
}

TEST(QStateCPUKernels, EveryKindGivesTheStateOfItsFullMatrix)
{
    // Single precision keeps about seven digits, hence the looser 1e-5 bound for float.
    expect_gates_match_their_matrices<double>(gate_table(), 5, 1e-12);
    expect_gates_match_their_matrices<float>(gate_table(), 5, 1e-5);
}

TEST(QStateCPUKernels, ParallelLoopsGiveTheStateOfTheFullMatrix)
{
    // Lowering the per-thread minimum to 64 items makes the parallel loops split even these states
    // among the threads.
    const tavrin_test::ScopedParallelMinItems every_thread_takes_a_block(64);
    // 13 qubits: with 64 items a thread, enough pairs and quads even under two
    // controls for every thread of the team to take a block.
    const std::vector<QGate> gates = {make_gate(Zorvex3::U3, {0}, {}, true),
                                      make_gate(Zorvex3::H, {12}, {3, 7}, false),
                                      make_gate(Zorvex3::Y, {5}, {0}, false),
                                      make_gate(Zorvex3::CNOT, {12, 0}, {}, false),
                                      make_gate(Zorvex3::CNOT, {2, 9}, {11, 4}, false),
                                      make_gate(Zorvex3::RZX, {6, 1}, {10}, true),
                                      make_gate(Zorvex3::CU, {0, 12}, {}, true),
                                      make_gate(Zorvex3::SWAP, {3, 8}, {0, 12}, false)};
    // The set covers targets at both ends (0 and 12), both target orders, and zero, one or two
    // controls.
    expect_gates_match_their_matrices<double>(gates, 13, 1e-12);
    expect_gates_match_their_matrices<float>(gates, 13, 1e-5);
}

// Routes are listed narrowest first. The check skips any route beyond widest_vector_route(), so
// the test still runs on processors without the wide registers.
const Zorvex3::VectorRoute ROUTES[] = {Zorvex3::VectorRoute::PORTABLE, Zorvex3::VectorRoute::AVX2,
                                       Zorvex3::VectorRoute::AVX512};

/// j with its two lowest bits exchanged.
size_t swap_low_bits(size_t j)
{
    // Exchanges bits 0 and 1 and keeps the rest. 1 becomes 2, 2 becomes 1, 6 (110) becomes 5
    // (101), and 0 and 3 stay as they are.
    return (j & ~size_t{3}) | ((j & 1) << 1) | ((j >> 1) & 1);
}

/// Rounded products summed in column order, the columns in the caller's order
/// of the targets: for a descending pair, columns 0, 2, 1, 3 of the matrix read
/// with the smaller target as bit 0.
template <typename T> struct ColumnOrderOf {
    // True when the caller gave the larger target first.
    bool descending;

    // For a descending pair, the four row entries and the four amplitudes are both reordered by
    // swap_low_bits before the same product sum. The terms are therefore added in the caller's
    // column order rather than the ascending one.
    std::complex<T> operator()(const std::complex<T>* row, const std::complex<T>* x, size_t d) const
    {
        if (!descending)
            return tavrin_test::ProductSumRow<T>()(row, x, d);
        std::complex<T> r[4], y[4];
        for (size_t k = 0; k < 4; ++k) {
            r[k] = row[swap_low_bits(k)];
            y[k] = x[swap_low_bits(k)];
        }
        return tavrin_test::ProductSumRow<T>()(r, y, 4);
    }
};

/// The generic kernels on one or two targets give, on every route the processor
/// has (portable, 256-bit, 512-bit), the bits of rounded products summed in
/// column order: for targets on and above the lane qubits of either register
/// width and in either order, with controls on lane qubits and above them, on
/// a state too small for the widest registers and on one whose loop runs on
/// the whole team.
template <typename T> void check_generic_kernel_bits()
{
    // Fixed seeds give both matrices the same entries on every case and route.
    const GateMatrix m2 =
        Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(tavrin_test::random_unitary(2, 22));
    const GateMatrix m4 =
        Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(tavrin_test::random_unitary(4, 23));
    struct Case {
        size_t n;
        std::vector<size_t> targets;
    };
    // The last four put one lane target where 512-bit registers exchange it by
    // a shuffle of 64-bit or 256-bit pieces, first or second in the caller's order.
    const std::vector<Case> cases = {
        {7, {0}},     {7, {1}},     {7, {3}},    {7, {6}},    {7, {0, 1}}, {7, {1, 0}}, {7, {2, 3}},
        {7, {1, 4}},  {7, {4, 2}},  {7, {6, 1}}, {7, {0, 6}}, {7, {5, 6}}, {3, {2, 0}}, {4, {1}},
        {13, {1, 7}}, {13, {9, 2}}, {7, {2}},    {7, {3, 5}}, {7, {2, 6}}, {7, {6, 3}},
    };
    // Each case runs without controls, with a control on qubit n - 2, and with a control on qubit
    // 2.
    for (const Case& c : cases)
        for (const std::vector<size_t>& controls :
             {std::vector<size_t>{}, std::vector<size_t>{c.n - 2}, std::vector<size_t>{2}}) {
            // A control that is also a target is skipped. For {7, {5, 6}} control 5 is dropped,
            // and for {3, {2, 0}} control 2 is dropped while control 1 is kept.
            if (std::find_first_of(c.targets.begin(), c.targets.end(), controls.begin(), controls.end()) !=
                c.targets.end())
                continue;
            const Amplitudes start = tavrin_test::random_state(c.n, 21);
            // d is the side of the gate matrix: 2 for one target and 4 for two.
            const size_t d = size_t{1} << c.targets.size();
            const GateMatrix& gate = d == 2 ? m2 : m4;
            // The reference takes bit f of the matrix index as the f-th smallest
            // target: a descending pair reads the matrix with its qubits swapped.
            std::vector<size_t> ascending = c.targets;
            GateMatrix reference_gate = gate;
            // Swapping bits 0 and 1 of both row and column indices restates a descending pair's
            // matrix for ascending qubits. Entry (1, 2) of the reference is entry (2, 1) of the
            // gate.
            if (d == 4 && c.targets[0] > c.targets[1]) {
                std::swap(ascending[0], ascending[1]);
                for (size_t r = 0; r < 4; ++r)
                    for (size_t k = 0; k < 4; ++k)
                        reference_gate[r * 4 + k] = gate[swap_low_bits(r) * 4 + swap_low_bits(k)];
            }
            // The reference computes in T on T copies of the state and gate. It rounds at the same
            // precision as the engine, so the comparison can demand equal bits.
            const auto expected = tavrin_test::apply_dense_reference(
                tavrin_test::state_in<T>(start), ascending, tavrin_test::matrix_in<T>(reference_gate, d, false),
                controls, ColumnOrderOf<T>{c.targets[0] > c.targets.back()});
            for (const Zorvex3::VectorRoute route : ROUTES) {
                if (route > Zorvex3::widest_vector_route())
                    continue;
                // The limit lasts for this iteration only and confines the engine to this route
                // and nothing wider.
                tavrin_test::ScopedRouteLimit limit(route);
                QStateCPU<T> engine;
                engine.init_state(c.n, start);
                // Local copies let each route start from the untouched controls and matrix. The
                // final false asks for no dagger.
                std::vector<size_t> list = controls;
                GateMatrix m = gate;
                if (d == 2)
                    engine._single_qubit_normal_unitary(c.targets[0], list, m, false);
                else
                    engine._double_qubit_normal_unitary(c.targets[0], c.targets[1], list, m, false);
                // Exact equality of the whole state means every route must produce the reference's
                // bits, not just nearby values.
                EXPECT_TRUE(engine.current_state() == expected)
                    << "targets " << ::testing::PrintToString(c.targets) << " on " << c.n << " qubits, controls "
                    << ::testing::PrintToString(controls) << ", route " << static_cast<int>(route);
            }
        }
}

TEST(QStateCPUKernels, GenericKernelsGiveTheSameBitsOnEveryRoute)
{
    check_generic_kernel_bits<double>();
    check_generic_kernel_bits<float>();
}

// m is all zeros, so the H kernel must use its own constant. The result is compared exactly with
// the nearest double, and then the nearest float, to 1/sqrt(2).
TEST(QStateCPUKernels, HadamardOnZeroIsTheNearestValueOfOneOverRootTwo)
{
    QStateCPU<double> d(1);
    d.init_state();
    GateMatrix m(4);
    d.apply_single_gate(0, m, false, Zorvex3::H);
    EXPECT_EQ(d.current_state()[0], cd(0.7071067811865476, 0));
    EXPECT_EQ(d.current_state()[1], cd(0.7071067811865476, 0));

    QStateCPU<float> f(1);
    f.init_state();
    f.apply_single_gate(0, m, false, Zorvex3::H);
    EXPECT_EQ(f.current_state()[0], std::complex<float>(0.70710677f, 0));
    EXPECT_EQ(f.current_state()[1], std::complex<float>(0.70710677f, 0));
}

// Each kind is applied twice, once through the driver with its own matrix and once with a zero
// matrix. Equal states show the kernel never reads the entries.
TEST(QStateCPUKernels, NamedKernelsWithoutEntriesIgnoreTheMatrix)
{
    const Amplitudes start = tavrin_test::random_state(4, 8);
    for (const GateType kind :
         {Zorvex3::X, Zorvex3::Y, Zorvex3::Z, Zorvex3::S, Zorvex3::H, Zorvex3::CNOT, Zorvex3::CZ, Zorvex3::SWAP}) {
        for (const bool dagger : {false, true}) {
            // In this list, the kinds at or after CNOT in the enum are CNOT, CZ and SWAP, which
            // get targets (2, 0). The rest get target 2.
            const QGate gate =
                make_gate(kind, kind >= Zorvex3::CNOT ? std::vector<size_t>{2, 0} : std::vector<size_t>{2}, {}, dagger);
            SCOPED_TRACE(tavrin_test::describe(gate));
            QStateCPU<double> own, zero;
            own.init_state(4, start);
            zero.init_state(4, start);
            apply_as_driver(own, gate);
            GateMatrix zeros(gate.target_qubits().size() == 1 ? 4 : 16);
            if (kind < Zorvex3::CNOT)
                zero.apply_single_gate(2, zeros, dagger, kind);
            else
                zero.apply_double_gate(2, 0, zeros, dagger, kind);
            EXPECT_EQ(zero.get_state_vector(), own.get_state_vector());
        }
    }
}

TEST(QStateCPUKernels, PhaseKernelsReadOnlyTheirEntries)
{
    const Amplitudes start = tavrin_test::random_state(2, 3);
    QStateCPU<double> engine;
    engine.init_state(2, start);
    GateMatrix t = {cd(5, 1), cd(7, 0), cd(9, 0), cd(0, 1)}; // m0 != 1: T still leaves a0 alone
    engine.apply_single_gate(0, t, false, Zorvex3::T);
    GateMatrix rz = {cd(0, -1), cd(3, 0), cd(4, 0), cd(0, 1)}; // m1, m2 not read
    engine.apply_single_gate(1, rz, false, Zorvex3::RZ);
    // T on qubit 0 multiplies amplitudes with bit 0 set by m3 = i. RZ on qubit 1 multiplies those
    // with bit 1 clear by m0 = -i and those with bit 1 set by m3 = i, so index 1 gets i * -i.
    const Amplitudes expected = {start[0] * cd(0, -1), start[1] * cd(0, 1) * cd(0, -1), start[2] * cd(0, 1),
                                 start[3] * cd(0, 1) * cd(0, 1)};
    EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(), expected), 1e-15);
}

// With targets (2, 0), U acts on qubit 0 only where qubit 2, the first target, is 1. Only entries
// 10, 11, 14 and 15 of m carry U.
TEST(QStateCPUKernels, ControlledUActsOnlyWhereTheFirstTargetIsOne)
{
    const Amplitudes start = tavrin_test::random_state(3, 4);
    QStateCPU<double> engine;
    engine.init_state(3, start);
    const Eigen::MatrixXcd u = tavrin_test::random_unitary(2, 6);
    // Rows 0 and 1 hold garbage that the kernel must not read.
    GateMatrix m = {7, 7, 7, 7, 7, 7, 7, 7, 0, 0, u(0, 0), u(0, 1), 0, 0, u(1, 0), u(1, 1)};
    engine.apply_double_gate(2, 0, m, false, Zorvex3::CU);
    // U on qubit 0 where qubit 2 is 1: indices with bit 2 clear keep their values.
    Eigen::MatrixXcd controlled = Eigen::MatrixXcd::Identity(4, 4);
    // apply_on_qubits takes qubit 0 as bit 0 and qubit 2 as bit 1 of the 4x4 index, so the
    // lower-right block covers the states where qubit 2 is 1.
    controlled.bottomRightCorner(2, 2) = u;
    EXPECT_LE(
        tavrin_test::max_distance(engine.get_state_vector(), tavrin_test::apply_on_qubits(start, controlled, {0, 2})),
        1e-14);
    // Indices 0 to 3 have qubit 2 clear and must come through bit for bit.
    for (const size_t i : {0, 1, 2, 3})
        EXPECT_EQ(engine.current_state()[i], start[i]);
}

// With dagger, the engine writes the applied adjoint back into the caller's matrix. U3 and RXX get
// the full adjoint, RZ gets only its diagonal conjugated (1-2i and 7-8i, off-diagonal unchanged),
// and ISWAP gets -i at entries 6 and 9.
TEST(QStateCPUKernels, DaggerLeavesTheAppliedEntriesInTheCallersMatrix)
{
    QStateCPU<double> engine(3);
    engine.init_state();
    const Eigen::MatrixXcd u2 = tavrin_test::random_unitary(2, 1), u4 = tavrin_test::random_unitary(4, 2);
    const auto flat = [](const Eigen::MatrixXcd& m) {
        return Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(m);
    };

    GateMatrix one = flat(u2);
    engine.apply_single_gate(1, one, true, Zorvex3::U3);
    EXPECT_EQ(one, flat(u2.adjoint()));

    GateMatrix two = flat(u4);
    engine.apply_double_gate(0, 2, two, true, Zorvex3::RXX);
    EXPECT_EQ(two, flat(u4.adjoint()));

    GateMatrix rz = {cd(1, 2), cd(3, 4), cd(5, 6), cd(7, 8)};
    engine.apply_single_gate(0, rz, true, Zorvex3::RZ);
    EXPECT_EQ(rz, (GateMatrix{cd(1, -2), cd(3, 4), cd(5, 6), cd(7, -8)}));

    GateMatrix iswap = flat(Zorvex3::GateUnitaryMatrix::ISWAP());
    engine.apply_double_gate(0, 1, iswap, true, Zorvex3::ISWAP);
    EXPECT_EQ(iswap[6], cd(0, -1));
    EXPECT_EQ(iswap[9], cd(0, -1));
}

// Both matrices are unitary, so M^dagger followed by M cancels and the state must return to start
// within 1e-14.
TEST(QStateCPUKernels, OneMatrixAppliedTwiceWithDaggerUndoesItself)
{
    const Amplitudes start = tavrin_test::random_state(4, 9);
    QStateCPU<double> engine;
    engine.init_state(4, start);
    GateMatrix one = Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(tavrin_test::random_unitary(2, 3));
    GateMatrix two = Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(tavrin_test::random_unitary(4, 4));
    // The first call applies M^dagger and leaves it in the vector, the second applies M.
    for (int round = 0; round < 2; ++round) {
        engine.apply_single_gate(2, one, true, Zorvex3::U4);
        engine.apply_double_gate(3, 0, two, true, Zorvex3::ORACLE);
    }
    EXPECT_GT(tavrin_test::max_distance(engine.get_state_vector(), Amplitudes(16)), 0.0);
    EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(), start), 1e-14);
}

// Kinds outside the dispatch, cast from plain integers, must throw std::runtime_error whose text
// names the integer. They must print nothing to stderr and leave both matrix and state untouched
// even with dagger set.
TEST(QStateCPUKernels, UnlistedKindsAreRefusedBeforeAnythingChanges)
{
    const Amplitudes start = tavrin_test::random_state(3, 2);
    QStateCPU<double> engine;
    engine.init_state(3, start);
    for (const int kind : {0, 1, 14, 26, 40, 56, 58}) {
        GateMatrix m = {1, 2, 3, 4};
        tavrin_test::StderrCapture err;
        // thrown_text returns the exception's message, so kind 14 must give exactly "Error: gate
        // type: 14".
        EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>(
                      [&] { engine.apply_single_gate(0, m, true, static_cast<GateType>(kind)); }),
                  "Error: gate type: " + std::to_string(kind));
        EXPECT_EQ(err.text(), "");
        EXPECT_EQ(m, (GateMatrix{1, 2, 3, 4}));
    }
    // The controlled two-target form must refuse its unlisted kinds the same way, leaving its
    // 16-entry matrix unconjugated.
    for (const int kind : {5, 23, 39, 55}) {
        GateMatrix m(16, cd(0.5, 1));
        std::vector<size_t> controls = {2};
        tavrin_test::StderrCapture err;
        EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([&] {
                      engine.apply_double_gate_with_control(0, 1, controls, m, true, static_cast<GateType>(kind));
                  }),
                  "Error: gate type: " + std::to_string(kind));
        EXPECT_EQ(err.text(), "");
        EXPECT_EQ(m, GateMatrix(16, cd(0.5, 1)));
    }
    EXPECT_EQ(engine.get_state_vector(), start);
}

// I, BARRIER and ECHO must leave both the state and the matrix alone, even with dagger set, in
// both the plain and the controlled form.
TEST(QStateCPUKernels, IdentityBarrierAndEchoChangeNothing)
{
    const Amplitudes start = tavrin_test::random_state(2, 7);
    QStateCPU<double> engine;
    engine.init_state(2, start);
    for (const GateType kind : {Zorvex3::I, Zorvex3::BARRIER, Zorvex3::ECHO}) {
        GateMatrix m = {cd(0, 1), 2, 3, cd(4, 4)};
        std::vector<size_t> controls = {1};
        engine.apply_single_gate(0, m, true, kind);
        engine.apply_single_gate_with_control(0, controls, m, true, kind);
        EXPECT_EQ(m, (GateMatrix{cd(0, 1), 2, 3, cd(4, 4)}));
    }
    EXPECT_EQ(engine.get_state_vector(), start);
}

// An empty control list through the control form must match the plain form. A control list naming
// a target must leave the state at start.
TEST(QStateCPUKernels, EmptyControlsGiveThePlainFormAndAControlOnATargetGivesNoChange)
{
    const Amplitudes start = tavrin_test::random_state(4, 12);
    for (const QGate& gate : {make_gate(Zorvex3::RY, {1}, {}, true), make_gate(Zorvex3::H, {1}, {}, false),
                              make_gate(Zorvex3::S, {1}, {}, true), make_gate(Zorvex3::CNOT, {3, 1}, {}, false),
                              make_gate(Zorvex3::CU, {3, 1}, {}, true), make_gate(Zorvex3::RZX, {3, 1}, {}, false)}) {
        SCOPED_TRACE(tavrin_test::describe(gate));
        const auto run = [&](std::vector<size_t> controls, bool control_form) {
            QStateCPU<double> engine;
            engine.init_state(4, start);
            apply_gate_with(engine, gate, controls, control_form);
            return engine.get_state_vector();
        };
        const Amplitudes plain = run({}, false);
        // Each gate here changes the start state, so the equalities with start below are real
        // checks.
        EXPECT_NE(plain, start);
        EXPECT_EQ(run({}, true), plain);
        for (const size_t target : gate.target_qubits())
            EXPECT_EQ(run({0, target}, true), start) << "control on target " << target;
    }
}

// Each bad call must throw std::invalid_argument and leave its matrix unchanged even when dagger
// is set. The state must stay at start throughout.
TEST(QStateCPUKernels, BadQubitsAndShortMatricesAreRefusedBeforeAnythingChanges)
{
    const Amplitudes start = tavrin_test::random_state(3, 1);
    QStateCPU<double> engine;
    engine.init_state(3, start);
    const GateMatrix x = {0, 1, 1, 0};
    const GateMatrix cnot =
        Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(Zorvex3::GateUnitaryMatrix::CNOT());
    struct Case {
        const char* what;
        std::function<void(GateMatrix&)> call;
        GateMatrix matrix;
    };
    // Qubit 3 is one past the last qubit of the 3-qubit state.
    std::vector<size_t> far_control = {3};
    const std::vector<Case> cases = {
        {"target beyond n", [&](GateMatrix& m) { engine.apply_single_gate(3, m, false, Zorvex3::U4); }, x},
        {"control beyond n",
         [&](GateMatrix& m) { engine.apply_single_gate_with_control(0, far_control, m, true, Zorvex3::U4); }, x},
        {"short one-target matrix", [&](GateMatrix& m) { engine.apply_single_gate(0, m, true, Zorvex3::U4); },
         GateMatrix{0, 1, 1}},
        {"equal targets", [&](GateMatrix& m) { engine.apply_double_gate(1, 1, m, false, Zorvex3::CNOT); }, cnot},
        {"second target beyond n", [&](GateMatrix& m) { engine.apply_double_gate(1, 7, m, true, Zorvex3::RZX); }, cnot},
        {"short two-target matrix", [&](GateMatrix& m) { engine.apply_double_gate(0, 1, m, true, Zorvex3::RZX); }, x},
        {"named kernel beyond n", [&](GateMatrix&) { engine._X(5); }, x},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GateMatrix m = c.matrix;
        EXPECT_THROW(c.call(m), std::invalid_argument);
        EXPECT_EQ(m, c.matrix);
    }
    EXPECT_EQ(engine.get_state_vector(), start);

    // Constructed with a qubit count but never given init_state, this engine must throw
    // std::runtime_error for a valid call.
    QStateCPU<double> unloaded(3);
    GateMatrix m = x;
    EXPECT_THROW(unloaded.apply_single_gate(0, m, false, Zorvex3::X), std::runtime_error);
}

// With unitary mode on, a gate applies the transpose of its matrix. Kind 14, refused in normal
// mode above, is accepted here and applies u2 transposed.
TEST(QStateCPUKernels, UnitaryModeAppliesTheTransposeOfAnyKind)
{
    const Amplitudes start = tavrin_test::random_state(3, 21);
    const Eigen::MatrixXcd u2 = tavrin_test::random_unitary(2, 22), u4 = tavrin_test::random_unitary(4, 23);
    QStateCPU<double> engine;
    engine.init_state(3, start);
    engine.is_calc_unitary(true);
    GateMatrix one = Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(u2);
    engine.apply_single_gate(2, one, false, static_cast<GateType>(14));
    GateMatrix two = Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(u4);
    engine.apply_double_gate(0, 1, two, true, Zorvex3::U4);
    // With dagger the transposed matrix is conjugate-transposed: the conjugate is applied.
    Amplitudes expected = tavrin_test::apply_on_qubits(start, u2.transpose(), {2});
    expected = tavrin_test::apply_on_qubits(expected, u4.conjugate(), {0, 1});
    EXPECT_LE(tavrin_test::max_distance(engine.get_state_vector(), expected), 1e-14);
    // The caller's matrix is left as the conjugate of u4, the adjoint of the transpose that was
    // applied.
    EXPECT_EQ(two, Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(Eigen::MatrixXcd(u4.conjugate())));
}

TEST(QStateCPUKernels, PhaseByAngleTurnsTheOneAmplitude)
{
    QStateCPU<double> engine;
    engine.init_state(1, {cd(0.6, 0), cd(0, 0.8)});
    engine.U1(0, 0.4, true);
    EXPECT_EQ(engine.current_state()[0], cd(0.6, 0));
    EXPECT_LE(std::abs(engine.current_state()[1] - cd(0, 0.8) * std::polar(1.0, -0.4)), 1e-16);
}

} // namespace
