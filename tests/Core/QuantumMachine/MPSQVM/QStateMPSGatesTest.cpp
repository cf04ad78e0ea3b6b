// Gates on the matrix-product state: every kind as the state driver hands it
// over, against the reference state of the gate's full matrix and against the
// CPU engine; the execution paths and the moves they make; refusals.
#include "Core/QuantumMachine/MPSQVM/QuantumStateMPS.h"

#include <cmath>
#include <functional>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "Core/Noise/Karus.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Utils/RandomEngine.h"
#include "support/CircuitBuilders.h"
#include "support/EngineGates.h"
#include "support/MPSCanonicalForm.h"
#include "support/MatrixAssert.h"
#include "support/ScopedThreads.h"
#include "support/StateVectorReference.h"

namespace {

using namespace Zorvex3;
using tavrin_test::Amplitudes;
using tavrin_test::LoadedDriver;
using tavrin_test::max_distance;
using Matrix = QStateMPS::Matrix;
using Sizes = std::vector<size_t>;
using MPSDriver = LoadedDriver<QStateMPS>;
using CPUDriver = LoadedDriver<QStateCPU<double>>;

/// Probabilities of all n qubits listed in the order given.
template <typename S> std::vector<double> probabilities(S& engine, Sizes qubits)
{
    // pmeasure fills probs with the joint distribution of the listed qubits, in the order they are
    // listed.
    std::vector<double> probs;
    engine.pmeasure(qubits, probs);
    return probs;
}

double largest_difference(const std::vector<double>& a, const std::vector<double>& b)
{
    // Vectors of different sizes start at 1e300, so any tolerance check against the result fails.
    double worst = a.size() == b.size() ? 0.0 : 1e300;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

/// Each gate of the table on the start state, through the driver, on both engines.
void expect_gates_match(const std::vector<QGate>& gates, size_t n, const Amplitudes& start)
{
    // For n = 5 the list is {4, 3, 2, 1, 0}; both engines get the same list, so their
    // distributions compare entry by entry.
    Sizes all(n);
    for (size_t q = 0; q < n; ++q)
        all[q] = n - 1 - q;
    // Each gate starts from fresh drivers on the same start state, so failures do not build up
    // from one gate to the next and each one is traced to its gate.
    for (const QGate& gate : gates) {
        SCOPED_TRACE(tavrin_test::describe(gate));
        MPSDriver mps(n, start);
        CPUDriver cpu(n, start);
        mps.process_gate(gate);
        cpu.process_gate(gate);
        const Amplitudes expected = tavrin_test::apply_gate_reference(start, gate);
        EXPECT_LE(max_distance(mps.state().get_state_vector(), expected), 1e-12);
        EXPECT_LE(max_distance(mps.state().get_state_vector(), cpu.state().get_state_vector()), 1e-12);
        EXPECT_LE(largest_difference(probabilities(mps.state(), all), probabilities(cpu.state(), all)), 1e-12);
        // Projector kinds are left out of the canonical-form check.
        if (!tavrin_test::is_projector(gate.gate_type()))
            tavrin_test::expect_canonical(mps.state());
    }
}

TEST(QStateMPSGates, EveryKindInBothOrdersWithControlsAndDaggerMatchesTheReference)
{
    using tavrin_test::kind_gate;
    using tavrin_test::oracle_gate;
    // The table puts every one-target kind on targets 1 and 3 and every two-target kind in both
    // orders {1, 3} and {3, 1}, each with no controls, controls {0, 4} or control {2}, plain and
    // daggered; three-target ORACLE and TOFFOLI follow.
    std::vector<QGate> gates;
    for (const bool dagger : {false, true})
        for (const Sizes& controls : {Sizes{}, Sizes{0, 4}, Sizes{2}}) {
            for (const size_t target : {1, 3}) {
                for (const GateType kind : tavrin_test::ONE_TARGET_KINDS)
                    gates.push_back(kind_gate(kind, {target}, controls, dagger));
                gates.push_back(oracle_gate({target}, controls, dagger));
            }
            for (const Sizes& targets : {Sizes{1, 3}, Sizes{3, 1}}) {
                for (const GateType kind : tavrin_test::TWO_TARGET_KINDS)
                    gates.push_back(kind_gate(kind, targets, controls, dagger));
                gates.push_back(oracle_gate(targets, controls, dagger));
            }
        }
    for (const bool dagger : {false, true})
        for (const Sizes& controls : {Sizes{}, Sizes{1}, Sizes{3, 1}}) {
            gates.push_back(oracle_gate({2, 0, 4}, controls, dagger, 5));
            gates.push_back(kind_gate(TOFFOLI, {4, 0, 2}, controls, dagger));
        }
    expect_gates_match(gates, 5, tavrin_test::random_state(5, 21));
}

TEST(QStateMPSGates, TwelveQubitRandomProgramMatchesTheCpuEngineTwiceInARow)
{
    // The fixed seed makes the 60-gate, 12-qubit program repeatable, so the coverage checks below
    // hold for this seed.
    std::mt19937 engine(20240701);
    const auto gates = tavrin_test::random_unitary_gates(engine, 60, 12);
    QProg program;
    std::set<GateType> kinds;
    bool controlled = false, daggered = false, three_target_oracle = false;
    // Records which kinds appear and whether controls, daggers and a three-target ORACLE occur, so
    // the test proves the program covers them.
    for (const auto& gate : gates) {
        program << gate;
        kinds.insert(gate.gate_type());
        controlled = controlled || !gate.control_qubits().empty();
        daggered = daggered || gate.is_dagger();
        three_target_oracle = three_target_oracle || (gate.gate_type() == ORACLE && gate.target_qubits().size() == 3);
    }
    // The program holds what it is meant to: every unitary kind, controls, daggers and a three-target ORACLE.
    for (const auto& table : {tavrin_test::ONE_TARGET_KINDS, tavrin_test::TWO_TARGET_KINDS})
        for (const GateType kind : table)
            EXPECT_TRUE(tavrin_test::is_projector(kind) || kinds.count(kind) == 1) << kind;
    EXPECT_TRUE(controlled && daggered && three_target_oracle);

    MPSDriver mps(12, {});
    CPUDriver cpu(12, {});
    {
        // The CPU engine opens a parallel region per gate at this size, which
        // a loaded machine makes slow; one thread gives the same state.
        const tavrin_test::ScopedThreads one_thread(1);
        cpu.process_operations(program.operations(), false);
    }
    const Amplitudes expected = cpu.state().get_state_vector();
    // The CPU result is first checked against the independent reference; only then is it fit to
    // judge the chain.
    ASSERT_LT(max_distance(expected, tavrin_test::reference_after(12, gates)), 1e-12);
    // shuffled lists all 12 qubits out of order; few asks for a three-qubit marginal.
    const Sizes shuffled = {7, 0, 11, 3, 9, 1, 5, 10, 2, 8, 4, 6};
    const Sizes few = {9, 2, 6};
    // The second run starts from a chain already left with some layout and bonds by the first;
    // init_state() must restart it so the result comes out the same.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        mps.state().init_state();
        mps.process_operations(program.operations(), false);
        EXPECT_LT(max_distance(mps.state().get_state_vector(), expected), 1e-10);
        EXPECT_LT(largest_difference(probabilities(mps.state(), shuffled), probabilities(cpu.state(), shuffled)),
                  1e-10);
        EXPECT_LT(largest_difference(probabilities(mps.state(), few), probabilities(cpu.state(), few)), 1e-10);
    }
    tavrin_test::expect_canonical(mps.state());
}

TEST(QStateMPSGates, NoisyProgramMatchesTheCpuEngineUnderOneSeed)
{
    // Amplitude damping and a mixed two-qubit channel are not unitary: after
    // them the chain must be canonical again for probabilities and further
    // Kraus choices to come out right.
    const double g = 0.4;
    // Row-major Kraus pair K0 = diag(1, sqrt(1 - g)) and K1 with sqrt(g) at row 0, column 1; with
    // g = 0.4, K0^dagger K0 + K1^dagger K1 = diag(1, 0.6 + 0.4), which is the identity.
    const Karus damping({2}, {{1, 0, 0, std::sqrt(1 - g)}, {0, std::sqrt(g), 0, 0}});
    GateMatrix mixed_identity(16, 0.0), mixed_unitary(16);
    const Eigen::MatrixXcd u = tavrin_test::random_unitary(4, 8);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            mixed_identity[r * 4 + c] = r == c ? std::sqrt(0.7) : 0.0;
            mixed_unitary[r * 4 + c] = std::sqrt(0.3) * u(r, c);
        }
    const Karus mixed({4, 1}, {mixed_identity, mixed_unitary});

    std::mt19937 engine(77);
    QProg program;
    for (int round = 0; round < 4; ++round) {
        for (const auto& gate : tavrin_test::random_unitary_gates(engine, 6, 6))
            program << gate;
        program << damping << mixed;
    }
    // Kraus branches are chosen at random, so the same seed is set before each engine so both take
    // the same branches; three seeds are tried.
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        MPSDriver mps(6, {});
        CPUDriver cpu(6, {});
        set_random_seed(seed);
        mps.process_operations(program.operations(), false);
        set_random_seed(seed);
        cpu.process_operations(program.operations(), false);
        EXPECT_LT(max_distance(mps.state().get_state_vector(), cpu.state().get_state_vector()), 1e-10);
        EXPECT_LT(largest_difference(probabilities(mps.state(), {5, 0, 3}), probabilities(cpu.state(), {5, 0, 3})),
                  1e-10);
        tavrin_test::expect_canonical(mps.state());
    }
    // The seed is cleared so later tests do not inherit it.
    clear_random_seed();
}

TEST(QStateMPSGates, NonUnitaryMatrixOnOneSiteUpdatesTheBondsElsewhere)
{
    const double h = 1 / std::sqrt(2.0);
    QStateMPS bell;
    bell.init_state(2, {h, 0, 0, h});
    Sizes qubit0 = {0};
    // diag(sqrt 2, 0) on qubit 0 scales |00> to sqrt(2) * H = 1 and zeroes |11>, leaving |00> with
    // norm 1.
    GateMatrix keep_zero = {std::sqrt(2.0), 0, 0, 0};
    bell.apply_gate(qubit0, keep_zero, false);
    EXPECT_LT(max_distance(bell.get_state_vector(), Amplitudes{1, 0, 0, 0}), 1e-15);
    // The result is a product state, so the single bond must drop to 1; the probabilities and the
    // <Z> of qubit 1 show the change reached the other site.
    EXPECT_EQ(bell.bond_dimensions(), Sizes{1});
    EXPECT_LT(largest_difference(probabilities(bell, {1}), {1, 0}), 1e-15);
    EXPECT_NEAR(bell.expectation_value_pauli({1}).real(), 1.0, 1e-15);
}

TEST(QStateMPSGates, PairGateKeepsTheFirstQubitAndMovesTheSecondNextToIt)
{
    const Amplitudes start = tavrin_test::random_state(4, 2);
    const Matrix m = tavrin_test::random_unitary(4, 3);
    const struct {
        size_t q0, q1;
        Sizes order;
    } cases[] = {{0, 3, {0, 3, 1, 2}}, {3, 0, {1, 2, 0, 3}}, {2, 1, {0, 1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q0 * 10 + c.q1);
        QStateMPS mps;
        mps.init_state(4, start);
        mps.move_all_qubits_to_sorted_ordering();
        mps.execute_two_qubit_gate(c.q0, c.q1, m);
        EXPECT_EQ(mps.qubits_order(), c.order);
        // q0 is the matrix's high bit: bit 0 of the reference's index is q1.
        EXPECT_LT(max_distance(mps.get_state_vector(), tavrin_test::apply_on_qubits(start, m, {c.q1, c.q0})), 1e-12);
        tavrin_test::expect_canonical(mps);
    }
}

TEST(QStateMPSGates, BlockGateGathersItsQubitsInListOrderAtTheRightEnd)
{
    const struct {
        size_t n;
        Sizes qubits, order;
    } cases[] = {
        {3, {2, 0, 1}, {2, 0, 1}},       {4, {1, 2, 3}, {0, 1, 2, 3}}, {5, {0, 3}, {1, 2, 0, 3, 4}},
        {5, {4, 1, 2}, {0, 3, 4, 1, 2}}, {3, {1}, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qubits.front() * 100 + c.qubits.size());
        const Amplitudes start = tavrin_test::random_state(c.n, 4);
        const Matrix m = tavrin_test::random_unitary(Eigen::Index{1} << c.qubits.size(), 5);
        QStateMPS mps;
        mps.init_state(c.n, start);
        mps.move_all_qubits_to_sorted_ordering();
        const auto bonds = mps.bond_dimensions();
        mps.execute_multi_qubit_gate(c.qubits, m);
        EXPECT_EQ(mps.qubits_order(), c.order);
        // The reference takes the low bit first, so the list is reversed: the first listed qubit
        // is the matrix's high bit.
        const Sizes low_first(c.qubits.rbegin(), c.qubits.rend());
        EXPECT_LT(max_distance(mps.get_state_vector(), tavrin_test::apply_on_qubits(start, m, low_first)), 1e-12);
        // A one-qubit block needs no moves and no two-site split, so every bond dimension is
        // unchanged.
        if (c.qubits.size() == 1) {
            EXPECT_EQ(mps.bond_dimensions(), bonds);
        }
        tavrin_test::expect_canonical(mps);
    }
}

TEST(QStateMPSGates, GatheringAroundTheMedianKeepsTheState)
{
    const Amplitudes start = tavrin_test::random_state(6, 6);
    QStateMPS mps;
    mps.init_state(6, start);
    mps.move_all_qubits_to_sorted_ordering();
    Sizes sorted, targets;
    // The qubits {0, 2, 5} are gathered around the middle one, qubit 2 at site 2, onto sites {1,
    // 2, 3}: qubit 0 goes to site 1 and qubit 5 to site 3, which gives the order {1, 0, 2, 5, 3,
    // 4}.
    mps.centralize_and_sort_qubits({5, 0, 2}, sorted, targets);
    EXPECT_EQ(sorted, (Sizes{0, 2, 5}));
    EXPECT_EQ(targets, (Sizes{1, 2, 3}));
    EXPECT_EQ(mps.qubits_order(), (Sizes{1, 0, 2, 5, 3, 4}));
    // Only the layout moved, so the amplitudes by qubit are unchanged.
    EXPECT_LT(max_distance(mps.get_state_vector(), start), 1e-12);

    // Sites 0 and 4 exchange their qubits, 1 and 3.
    mps.swap_qubits_location(0, 4);
    EXPECT_EQ(mps.qubits_order(), (Sizes{3, 0, 2, 5, 1, 4}));
    mps.move_all_qubits_to_sorted_ordering();
    EXPECT_EQ(mps.qubits_order(), (Sizes{0, 1, 2, 3, 4, 5}));
    EXPECT_LT(max_distance(mps.get_state_vector(), start), 1e-12);
}

TEST(QStateMPSGates, ConsecutiveSitesAscendByOne)
{
    EXPECT_TRUE(QStateMPS::is_consecutive({4}));
    EXPECT_TRUE(QStateMPS::is_consecutive({2, 3, 4}));
    // An empty list and a single site count as consecutive; a descending pair does not.
    EXPECT_TRUE(QStateMPS::is_consecutive({}));
    EXPECT_FALSE(QStateMPS::is_consecutive({3, 2}));
    EXPECT_FALSE(QStateMPS::is_consecutive({1, 3}));
}

TEST(QStateMPSGates, ControlFormsAppendTheirTargetsToTheCallersList)
{
    QStateMPS mps;
    mps.init_state(3, {});
    GateMatrix x = {0, 1, 1, 0};
    GateMatrix flip_high = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}; // CNOT, first target controls
    // The X leaves qubit 0 set: index 1.
    mps.apply_single_gate(0, x, false, X);

    Sizes controls = {0};
    // Qubit 0 is set, so X flips qubit 1: index 1 becomes 3; the caller's control list comes back
    // with the target appended.
    mps.apply_single_gate_with_control(1, controls, x, false, X);
    EXPECT_EQ(controls, (Sizes{0, 1}));
    EXPECT_EQ(mps.get_state_vector(), (Amplitudes{0, 0, 0, 1, 0, 0, 0, 0}));

    Sizes none;
    // For the CNOT kind the targets are appended in the given order, {1, 2}.
    mps.apply_double_gate_with_control(1, 2, none, flip_high, false, CNOT);
    EXPECT_EQ(none, (Sizes{1, 2}));
    Sizes general;
    GateMatrix swap_low_high = flip_high; // as a general kind the first target is the low bit
    // For the general ORACLE kind the same targets come back reversed, {2, 0}.
    mps.apply_double_gate_with_control(0, 2, general, swap_low_high, false, ORACLE);
    EXPECT_EQ(general, (Sizes{2, 0}));
    // |011> -> CNOT(1 -> 2) -> |111> -> the same matrix with qubit 2 controlling 0 -> |110>.
    EXPECT_LT(max_distance(mps.get_state_vector(), Amplitudes{0, 0, 0, 0, 0, 0, 1, 0}), 1e-15);
}

TEST(QStateMPSGates, AnOracleWithoutAMatrixIsRefused)
{
    tavrin_test::expect_oracles_without_matrix_refused<QStateMPS>();
}

TEST(QStateMPSGates, ResetLeavesTheQubitInZero)
{
    // With the seed fixed, each of the eight rounds resets qubit 1 of a Bell pair; whatever
    // outcome a round takes, qubit 1 must end at 0 and qubit 0's probabilities must still sum to
    // one.
    set_random_seed(3);
    const double h = 1 / std::sqrt(2.0);
    for (int i = 0; i < 8; ++i) {
        QStateMPS mps;
        mps.init_state(2, {h, 0, 0, h});
        mps.reset(1);
        EXPECT_LT(largest_difference(probabilities(mps, {1}), {1, 0}), 1e-14);
        EXPECT_NEAR(probabilities(mps, {0})[0] + probabilities(mps, {0})[1], 1.0, 1e-14);
    }
    clear_random_seed();
}

TEST(QStateMPSGates, BadArgumentsAreRefusedBeforeAnythingChanges)
{
    // Each case below runs on a fresh three-qubit chain and must throw invalid_argument with the
    // layout and amplitudes untouched, so every check must come before any site move or update.
    const Amplitudes start = tavrin_test::random_state(3, 9);
    const Matrix two = Matrix::Identity(4, 4);
    const std::pair<const char*, std::function<void(QStateMPS&)>> cases[] = {
        {"target beyond n",
         [](QStateMPS& e) {
             GateMatrix m = {0, 1, 1, 0};
             e.apply_single_gate(3, m, false, X);
         }},
        {"short matrix",
         [](QStateMPS& e) {
             GateMatrix m = {0, 1, 1};
             e.apply_single_gate(0, m, false, X);
         }},
        {"long matrix",
         [](QStateMPS& e) {
             GateMatrix m(16);
             e.apply_single_gate(0, m, false, X);
         }},
        {"control beyond n",
         [](QStateMPS& e) {
             Sizes c = {5};
             GateMatrix m = {0, 1, 1, 0};
             e.apply_single_gate_with_control(0, c, m, false, X);
         }},
        {"control on the target",
         [](QStateMPS& e) {
             Sizes c = {1};
             GateMatrix m = {0, 1, 1, 0};
             e.apply_single_gate_with_control(1, c, m, false, X);
         }},
        {"repeated pair",
         [](QStateMPS& e) {
             GateMatrix m(16);
             e.apply_double_gate(2, 2, m, false, CNOT);
         }},
        {"pair matrix of one qubit",
         [](QStateMPS& e) {
             GateMatrix m = {0, 1, 1, 0};
             e.apply_double_gate(0, 2, m, false, CNOT);
         }},
        {"repeated targets",
         [](QStateMPS& e) {
             Sizes t = {0, 2, 0};
             GateMatrix m(64);
             e.apply_gate(t, m, false);
         }},
        {"no targets",
         [](QStateMPS& e) {
             Sizes t;
             GateMatrix m = {1};
             e.apply_gate(t, m, false);
         }},
        {"control among targets",
         [](QStateMPS& e) {
             Sizes t = {0, 1};
             GateMatrix m(16);
             e.apply_control_gate(t, {1}, m, false);
         }},
        {"execute beyond n", [&](QStateMPS& e) { e.execute_two_qubit_gate(0, 7, two); }},
        {"execute with a wrong side",
         [&](QStateMPS& e) {
             // A 4x4 matrix cannot act on three qubits, which need 8x8.
             e.execute_multi_qubit_gate({0, 1, 2}, two);
         }},
        {"measure beyond n", [](QStateMPS& e) { e.apply_measure(size_t{3}); }},
        {"probabilities of a repeated qubit",
         [](QStateMPS& e) {
             Sizes q = {1, 1};
             std::vector<double> p;
             e.pmeasure(q, p);
         }},
        {"density matrix beyond n", [](QStateMPS& e) { e.density_matrix({4}); }},
        {"sampler beyond n",
         [](QStateMPS& e) {
             e.measure_all_noncollapsing({0, 3}, 5);
         }},
        {"negative shots", [](QStateMPS& e) { e.measure_all_noncollapsing({0}, -1); }},
    };
    for (const auto& [name, call] : cases) {
        QStateMPS mps;
        mps.init_state(3, start);
        const Sizes order = mps.qubits_order();
        EXPECT_THROW(call(mps), std::invalid_argument) << name;
        EXPECT_EQ(mps.qubits_order(), order) << name;
        EXPECT_LT(max_distance(mps.get_state_vector(), start), 1e-12) << name;
    }
    // A chain that was never initialised refuses any gate.
    QStateMPS empty;
    GateMatrix x = {0, 1, 1, 0};
    EXPECT_THROW(empty.apply_single_gate(0, x, false, X), std::invalid_argument);

    // Too many controls for a matrix are refused before the caller's list gets the targets.
    QStateMPS wide;
    wide.init_state(19, {});
    Sizes controls(16);
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i] = i;
    const Sizes before = controls;
    GateMatrix cnot(16);
    // Sixteen controls plus the targets are refused in both the single and the pair form; unlike
    // the earlier call that appended its target to the list, the comparison that follows shows
    // neither form appended anything.
    EXPECT_THROW(wide.apply_single_gate_with_control(17, controls, x, false, X), std::invalid_argument);
    EXPECT_THROW(wide.apply_double_gate_with_control(17, 18, controls, cnot, false, CNOT), std::invalid_argument);
    EXPECT_EQ(controls, before);
}

} // namespace
