// The state driver over a recording engine, which shows its exact engine
// calls, and over both CPU engines, checked against a reference state.
#include "Core/QuantumMachine/QuantumState.ipp"

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Utils/RandomEngine.h"
#include "support/CircuitBuilders.h"
#include "support/EngineGates.h"
#include "support/RecordingEngine.h"
#include "support/StateVectorReference.h"
#include "support/ThrownText.h"

// An explicit instantiation definition compiles every member of QuantumState against the recording
// engine, so a driver method that no test calls still fails to build if it uses an engine
// operation the recorder does not offer.
template class Zorvex3::QuantumState<tavrin_test::RecordingEngine>;

namespace {

using namespace Zorvex3;
using tavrin_test::Amplitudes;
using tavrin_test::EngineCall;
using tavrin_test::make_gate;
using tavrin_test::RecordingEngine;
using tavrin_test::thrown_text;
using Calls = std::vector<EngineCall>;
using Counts = std::unordered_map<std::string, size_t>;

/// The driver with its record open to the test.
template <typename S> class Driver : public QuantumState<S> {
public:
    // Exposes the driver's protected result so tests can read and preset classical bits, sampled
    // counts, shot totals and the stored state vector directly.
    QResult& record() { return this->m_result; }
};
using Recorded = Driver<RecordingEngine>;

// Sets the qubit count before init_state so the engine is sized first. The tests that compare
// against a reference (see expect_program_matches_reference) rely on the returned driver starting
// in basis state 0.
template <typename Precision> Driver<QStateCPU<Precision>> cpu_driver(size_t n)
{
    Driver<QStateCPU<Precision>> driver;
    driver.state().set_qubits_num(n);
    driver.state().init_state();
    return driver;
}

/// Entry (r, c) at r * side + c, written out by hand.
GateMatrix row_major(const Eigen::MatrixXcd& m)
{
    // Flattens row by row, so a 2x2 matrix [[a, b], [c, d]] becomes {a, b, c, d}, the layout the
    // expected engine calls below are written in.
    GateMatrix flat;
    for (Eigen::Index r = 0; r < m.rows(); ++r)
        for (Eigen::Index c = 0; c < m.cols(); ++c)
            flat.push_back(m(r, c));
    return flat;
}

GateMatrix from_matrix(const Eigen::MatrixXcd& m)
{
    return row_major(m);
}

class QuantumStateTest : public testing::Test {
protected:
    // A fixed seed makes every random draw repeat from run to run. TearDown clears it so no later
    // test inherits it.
    void SetUp() override { set_random_seed(20240611); }
    void TearDown() override { clear_random_seed(); }
};

// ---------------------------------------------------------------- gates

TEST_F(QuantumStateTest, GatesReachTheEngineByTargetCountWithTheirOwnMatrix)
{
    // The cosine and sine of 0.3, half of the RY angle 0.6, give the expected row-major RY matrix
    // {c, -s, s, c}.
    const double c = std::cos(0.3), s = std::sin(0.3);
    // The oracle's targets {2, 0, 1} are expected to reach the engine in that same order,
    // unsorted, while the controls {3, 1} of the X case are expected sorted as {1, 3}.
    const QGate oracle(tavrin_test::random_unitary(8, 1), {2, 0, 1});
    const QGate swap = make_gate(SWAP, {2, 0}, {1}, {});
    const QGate cnot = make_gate(CNOT, {0, 1});
    const struct {
        QGate gate;
        EngineCall expected;
    } cases[] = {
        {make_gate(RY, {0}, {0.6}), {"apply_single_gate", {0}, {}, false, RY, {c, -s, s, c}}},
        {make_gate(X, {0}, {3, 1}, {}), {"apply_single_gate_with_control", {0}, {1, 3}, false, X, {0, 1, 1, 0}}},
        {cnot, {"apply_double_gate", {0, 1}, {}, false, CNOT, row_major(cnot.matrix(false))}},
        {swap, {"apply_double_gate_with_control", {2, 0}, {1}, false, SWAP, row_major(swap.matrix(false))}},
        {oracle, {"apply_gate", {2, 0, 1}, {}, false, GATE_UNDEFINED, row_major(oracle.matrix(false))}},
        {oracle.control({4}).dagger(),
         {"apply_control_gate", {2, 0, 1}, {4}, true, GATE_UNDEFINED, row_major(oracle.matrix(false))}},
    };
    // Each case checks the dispatch: one target goes to the single-gate calls, two to the
    // double-gate calls, more to apply_gate. The with-control form is used when controls exist. A
    // dagger arrives as a flag beside the undaggered matrix.
    for (const auto& c : cases) {
        Recorded driver;
        driver.process_gate(c.gate);
        // Every gate must yield exactly one engine call. Streaming the expected call prints it
        // when an assertion fails.
        ASSERT_EQ(driver.state().calls.size(), 1u) << c.expected;
        const auto& call = driver.state().calls.front();
        EXPECT_EQ(call.operation, c.expected.operation);
        EXPECT_EQ(call.targets, c.expected.targets) << c.expected;
        EXPECT_EQ(call.controls, c.expected.controls) << c.expected;
        EXPECT_EQ(call.dagger, c.expected.dagger) << c.expected;
        EXPECT_EQ(call.type, c.expected.type) << c.expected;
        ASSERT_EQ(call.matrix.size(), c.expected.matrix.size()) << c.expected;
        // Entries are compared within 1e-15 rather than exactly, because the expected RY entries
        // are computed separately from the driver's own.
        for (size_t i = 0; i < call.matrix.size(); ++i)
            EXPECT_NEAR(std::abs(call.matrix[i] - c.expected.matrix[i]), 0.0, 1e-15) << c.expected << " entry " << i;
    }
}

// A gate daggered inside a circuit that is itself daggered carries two daggers that cancel, so the
// flag is false. A plain gate in a daggered circuit gets a single dagger, so the flag is true.
TEST_F(QuantumStateTest, DaggerFlagsCombineAndControlsMerge)
{
    QCircuit daggered_s;
    daggered_s << make_gate(S, {0}).dagger();
    daggered_s.dagger_in_place();
    QCircuit plain_s;
    plain_s << make_gate(S, {0});
    plain_s.dagger_in_place();

    Recorded both;
    both.process_circuit(daggered_s);
    Recorded one;
    one.process_circuit(plain_s);
    EXPECT_FALSE(both.state().calls.at(0).dagger);
    EXPECT_TRUE(one.state().calls.at(0).dagger);

    Recorded inherited;
    // Controls already inherited from the traversal ({2, 1}) are merged with the gate's own {2}.
    // The duplicate 2 appears once and the list comes out ascending as {1, 2}.
    inherited.traversal_info().m_controls = {2, 1};
    inherited.process_gate(make_gate(X, {0}, {2}, {}));
    EXPECT_EQ(inherited.state().calls.at(0).controls, (std::vector<size_t>{1, 2}));
}

// A target that repeats one of the gate's own or inherited controls, or a gate with no targets,
// throws runtime_error. BARRIER, ECHO and IDLE are skipped silently, even a barrier whose control
// repeats its target. In no case does the engine receive a call.
TEST_F(QuantumStateTest, RefusedAndSkippedGatesNeverReachTheEngine)
{
    const struct {
        const char* name;
        QGate gate;
        std::vector<size_t> inherited;
        std::string error;
    } cases[] = {
        {"target among own controls", make_gate(X, {1}, {1}, {}), {}, "Repeated qubit positions found."},
        {"target among inherited controls", make_gate(CNOT, {1, 0}), {0}, "Repeated qubit positions found."},
        {"no targets", make_gate(X, {}), {}, "gate.qubits_num() == 0."},
        {"barrier on a control", make_gate(BARRIER, {0}, {0}, {}), {0}, "nothing thrown"},
        {"echo", make_gate(ECHO, {0}), {}, "nothing thrown"},
        {"idle", make_gate(IDLE, {0}), {}, "nothing thrown"},
    };
    for (const auto& c : cases) {
        Recorded driver;
        driver.traversal_info().m_controls = c.inherited;
        testing::internal::CaptureStderr();
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { driver.process_gate(c.gate); }), c.error) << c.name;
        const auto report = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(driver.state().calls.empty()) << c.name;
        if (c.error != "nothing thrown") {
            EXPECT_NE(report.find("process_gate " + c.error), std::string::npos) << report;
        }
    }
}

TEST_F(QuantumStateTest, AnOracleWithoutAMatrixIsRefusedOnTheCpuEngine)
{
    // The support helper runs the matrix-less oracle check against the double-precision CPU
    // engine.
    tavrin_test::expect_oracles_without_matrix_refused<QStateCPU<double>>();
}

// Five circuits mix in-place dagger and control with gates appended afterwards. Each is walked
// bare and inside an extra daggered circuit, both as a circuit and as a program's operation list.
// The two walks must give identical engine calls.
TEST_F(QuantumStateTest, ACircuitAndAProgramHoldingItGiveTheSameCalls)
{
    const QGate a = make_gate(H, {0}), b = make_gate(RZ, {1}, {0.4}), cz = make_gate(CNOT, {2, 0});
    QCircuit partial_dagger; // a and b daggered, cz appended afterwards
    partial_dagger << a << b;
    partial_dagger.dagger_in_place();
    partial_dagger << cz;
    QCircuit partial_control; // a controlled by 3, then b and cz
    partial_control << a;
    partial_control.add_control_in_place({3});
    partial_control << b << cz;
    QCircuit control_then_dagger = partial_control;
    control_then_dagger.dagger_in_place();
    QCircuit twice; // a, b, cz daggered, d appended, all daggered again
    twice << a << b << cz;
    twice.dagger_in_place();
    twice << make_gate(T, {3});
    twice.dagger_in_place();
    QCircuit nested;
    nested << make_gate(Y, {4}) << partial_dagger;
    nested.add_control_in_place({5});
    nested << partial_control;
    nested.dagger_in_place();

    const std::pair<const char*, QCircuit> cases[] = {
        {"partial dagger", partial_dagger},
        {"partial control", partial_control},
        {"control then dagger", control_then_dagger},
        {"daggered twice", twice},
        {"nested", nested},
    };
    for (const auto& [name, circuit] : cases) {
        QCircuit enclosing;
        enclosing << circuit;
        enclosing.dagger_in_place();
        for (const auto& walked : {circuit, enclosing}) {
            Recorded as_circuit;
            as_circuit.process_circuit(walked);
            Recorded as_program;
            as_program.process_operations(QProg(walked).operations(), false);
            // The non-empty check keeps the comparison below from passing vacuously when both
            // walks produce nothing.
            EXPECT_FALSE(as_circuit.state().calls.empty()) << name;
            EXPECT_EQ(as_circuit.state().calls, as_program.state().calls) << name;
        }
    }

    // Daggering a circuit reverses its gate order. The daggered H then RZ therefore runs as RZ
    // then H, both flagged. The CNOT appended after daggering runs last and unflagged.
    Recorded anchor;
    anchor.process_circuit(partial_dagger);
    const auto& calls = anchor.state().calls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].type, RZ);
    EXPECT_TRUE(calls[0].dagger);
    EXPECT_EQ(calls[1].type, H);
    EXPECT_TRUE(calls[1].dagger);
    EXPECT_EQ(calls[2].type, CNOT);
    EXPECT_FALSE(calls[2].dagger);
}

// ---------------------------------------------------------------- Kraus nodes

GateMatrix identity_matrix(size_t side, double scale)
{
    // Builds a side-by-side matrix, row-major, with scale on the diagonal. For example, side 2 and
    // scale 3 give {3, 0, 0, 3}.
    GateMatrix m(side * side, 0.0);
    for (size_t i = 0; i < side; ++i)
        m[i * side + i] = scale;
    return m;
}

TEST_F(QuantumStateTest, AKrausNodeOfOneMatrixIsAppliedAsItIsWithoutADraw)
{
    const GateMatrix k = identity_matrix(8, 0.5);
    Recorded driver;
    // Reseeding to 5 after the call and drawing again yields the same value as the first draw
    // after process_karus. This shows the single-operator node consumed no random number.
    set_random_seed(5);
    driver.process_karus(Karus({3, 1, 2}, {k}));
    const double next = random_generator19937(0, 1);
    set_random_seed(5);
    EXPECT_EQ(next, random_generator19937(0, 1));
    // The matrix is passed on unscaled (0.5 times identity), while the targets {3, 1, 2} arrive
    // sorted as {1, 2, 3}.
    EXPECT_EQ(driver.state().calls, (Calls{{"apply_gate", {1, 2, 3}, {}, false, GATE_UNDEFINED, k}}));
}

TEST_F(QuantumStateTest, KrausChoiceNeverTakesAnOperatorOfProbabilityZero)
{
    const GateMatrix k0 = identity_matrix(4, 1.0), k1 = identity_matrix(4, 2.0), k2 = identity_matrix(4, 3.0);
    const struct {
        const char* name;
        std::vector<double> probabilities;
        size_t chosen;
        double p;
    } cases[] = {
        {"first has probability 0", {0.0, 1.0}, 1, 1.0},
        {"last has probability 0", {0.3, 0.0}, 0, 0.3},
        {"only the last is possible", {0.0, 0.0, 0.7}, 2, 0.7},
    };
    for (const auto& c : cases) {
        // Twenty runs per case, because the choice is drawn at random and a zero-probability
        // operator must lose every draw.
        for (int run = 0; run < 20; ++run) {
            Recorded driver;
            driver.state().expectation_values.assign(c.probabilities.begin(), c.probabilities.end());
            const std::vector<GateMatrix> all{k0, k1, k2};
            driver.process_karus(Karus({3, 1}, {all.begin(), all.begin() + c.probabilities.size()}));
            const auto& calls = driver.state().calls;
            ASSERT_EQ(calls.back().operation, "apply_gate") << c.name;
            EXPECT_EQ(calls.back().targets, (std::vector<size_t>{1, 3})) << c.name;
            const GateMatrix expected = identity_matrix(4, (c.chosen + 1) / std::sqrt(c.p));
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_NEAR(std::abs(calls.back().matrix[i] - expected[i]), 0.0, 1e-12) << c.name;
            // Every call before the final apply_gate must be a probability query on the sorted
            // qubits {1, 3}.
            for (size_t i = 0; i + 1 < calls.size(); ++i) {
                EXPECT_EQ(calls[i].operation, "get_expectation_value") << c.name;
                EXPECT_EQ(calls[i].targets, (std::vector<size_t>{1, 3})) << c.name;
            }
        }
    }

    // When every operator has probability 0 the node throws runtime_error after querying both
    // operators, and no apply_gate follows.
    Recorded impossible;
    impossible.state().expectation_values = {0.0, 0.0};
    testing::internal::CaptureStderr();
    EXPECT_NE(thrown_text<std::runtime_error>([&] {
                  impossible.process_karus(Karus({0, 1}, {k0, k1}));
              }),
              "nothing thrown");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(impossible.state().operations(),
              (std::vector<std::string>{"get_expectation_value", "get_expectation_value"}));
}

// A node needs at least one matrix, one or more distinct qubits, and every matrix sized (2^n)^2
// for n qubits. One qubit therefore needs 4 entries, so 3 is too small and 16 too large. A node
// breaking any of these throws invalid_argument before the engine is called.
TEST_F(QuantumStateTest, MalformedKrausNodesAreRefusedBeforeTheEngineIsCalled)
{
    const GateMatrix one_qubit = identity_matrix(2, 1.0);
    const std::pair<const char*, Karus> cases[] = {
        {"no matrices", Karus({0}, {})},
        {"matrix too small", Karus({0}, {{1, 0, 0}})},
        {"matrix too large", Karus({0}, {identity_matrix(4, 1.0)})},
        {"one of two too small", Karus({0, 1}, {identity_matrix(4, 1.0), one_qubit})},
        {"no qubits", Karus({}, {{1}})},
        {"repeated qubit", Karus({1, 1}, {identity_matrix(4, 1.0)})},
    };
    for (const auto& [name, node] : cases) {
        Recorded driver;
        testing::internal::CaptureStderr();
        EXPECT_NE(thrown_text<std::invalid_argument>([&] { driver.process_karus(node); }), "nothing thrown") << name;
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(driver.state().calls.empty()) << name;
    }
}

TEST_F(QuantumStateTest, HalfIdentityHalfFlipGivesEitherBasisStateNormalised)
{
    const double r = std::sqrt(0.5);
    // The node holds sqrt(0.5) times identity and sqrt(0.5) times X, each with probability 0.5.
    // After renormalising, the state must be exactly |0> or |1>.
    const Karus node({0}, {{r, 0, 0, r}, {0, r, r, 0}});
    auto driver = cpu_driver<double>(1);
    int flipped = 0;
    for (int run = 0; run < 200; ++run) {
        driver.state().init_state();
        driver.process_karus(node);
        const auto state = driver.state().get_state_vector();
        // Above 0.5 in amplitude means the flip branch was taken, since the normalised branches
        // put all weight on one entry.
        const bool one = std::abs(state[1]) > 0.5;
        flipped += one;
        EXPECT_NEAR(std::abs(state[one ? 1 : 0] - 1.0), 0.0, 1e-12);
        EXPECT_EQ(state[one ? 0 : 1], 0.0);
    }
    EXPECT_GT(flipped, 70); // binomial(200, 1/2): mean 100, standard deviation 7
    EXPECT_LT(flipped, 130);
}

TEST_F(QuantumStateTest, KrausNodeOnDescendingQubitsReadsBitJAsTheJthSmallestQubit)
{
    // On the node's qubits (3, 1), bit 0 of the matrix index is qubit 1:
    // K0 keeps the part with qubit 1 = 0, K1 flips qubit 3 where qubit 1 = 1.
    // Neither is symmetric under exchanging the two qubits.
    Eigen::MatrixXcd k0 = Eigen::MatrixXcd::Zero(4, 4), k1 = Eigen::MatrixXcd::Zero(4, 4);
    // K0 is diag(1,0,1,0) and K1 swaps indices 1 and 3. Their products K0*K0 and K1*K1 (each
    // self-adjoint) are diag(1,0,1,0) and diag(0,1,0,1), which add up to identity. That is why the
    // two branch probabilities must sum to 1.
    k0(0, 0) = k0(2, 2) = 1; // bit 0 clear
    k1(3, 1) = k1(1, 3) = 1; // bit 0 set, bit 1 flipped
    const Amplitudes start = tavrin_test::random_state(4, 3);
    // The reference branch applies k on the ascending qubits {1, 3}. It takes the squared norm as
    // the branch probability and returns the branch state normalised by it.
    const auto branch = [&](const Eigen::MatrixXcd& k) {
        auto out = tavrin_test::apply_on_qubits(start, k, {1, 3});
        double norm = 0;
        for (const auto& a : out)
            norm += std::norm(a);
        for (auto& a : out)
            a /= std::sqrt(norm);
        return std::make_pair(out, norm);
    };
    const auto [keep, p_keep] = branch(k0);
    const auto [flip, p_flip] = branch(k1);
    ASSERT_NEAR(p_keep + p_flip, 1.0, 1e-12);

    auto driver = cpu_driver<double>(4);
    const Karus node({3, 1}, {from_matrix(k0), from_matrix(k1)});
    int kept = 0;
    const int runs = 200;
    for (int run = 0; run < runs; ++run) {
        // The start state is reloaded every run, so each Kraus application sees the same input.
        driver.init_state(start);
        driver.process_karus(node);
        const auto state = driver.state().get_state_vector();
        const double to_keep = tavrin_test::max_distance(state, keep);
        const double to_flip = tavrin_test::max_distance(state, flip);
        // Each run must land on one of the two reference branches within 1e-12.
        EXPECT_LT(std::min(to_keep, to_flip), 1e-12) << "run " << run;
        kept += to_keep < to_flip;
    }
    // binomial(200, p_keep): within five standard deviations of the mean.
    EXPECT_NEAR(kept, runs * p_keep, 5 * std::sqrt(runs * p_keep * p_flip));
}

// ---------------------------------------------------------------- measurements

TEST_F(QuantumStateTest, ReadOutTablesReportTheBitOfTheOutcomesRow)
{
    using ReadOut = std::vector<std::vector<double>>;
    // Each table row is a distribution over indices, picked by the engine's outcome. The drawn
    // index is reported, with 0 as false and any other as true. For example, table {{0, 1}, {1,
    // 0}} with outcome 0 reads row 0, draws index 1 and reports 1.
    const struct {
        ReadOut table;
        bool outcome;
        bool reported;
    } cases[] = {
        {{{1, 0}, {0, 1}}, true, true},     {{{1, 0}, {0, 1}}, false, false}, {{{0, 1}, {1, 0}}, false, true},
        {{{0, 1}, {1, 0}}, true, false},    {{{1}, {0, 1}}, false, false},    {{{1}, {0, 1}}, true, true},
        {{{0, 0, 2}, {1, 0}}, false, true}, // any index but 0 reports 1
    };
    for (const auto& c : cases) {
        Recorded driver;
        driver.state().outcomes = {c.outcome};
        // Qubit 2 is measured into classical bit 4: the engine sees target 2, and only bit 4 is
        // written.
        QMeasure measure(2, 4);
        measure.set_read_out_error(c.table);
        driver.process_measure(measure);
        EXPECT_EQ(driver.state().calls, (Calls{{"apply_measure", {2}, {}, false, GATE_UNDEFINED, {}}}));
        EXPECT_EQ(driver.record().m_cbits, (std::map<size_t, bool>{{4, c.reported}})) << c.outcome;
    }

    // Outcome 0 is reported as 1 three times in four.
    Recorded noisy;
    QMeasure measure(0, 0);
    measure.set_read_out_error({{0.25, 0.75}, {0, 1}});
    std::vector<size_t> bit{0};
    int ones = 0;
    for (int shot = 0; shot < 400; ++shot) {
        noisy.process_measure(measure);
        ones += noisy.get_cbit_vals(bit)[0];
    }
    EXPECT_NEAR(ones, 300, 45); // binomial(400, 3/4): standard deviation 8.7
}

// The same seed must give the same 64 reported bits even when a decided measurement comes first.
// That shows rows holding a certain entry consume no draw. A different seed must change the
// sequence.
TEST_F(QuantumStateTest, ReadOutDrawsRepeatUnderOneSeedAndDecidedRowsDrawNothing)
{
    QMeasure noisy(0, 0);
    noisy.set_read_out_error({{0.5, 0.5}, {0.5, 0.5}});
    QMeasure decided(0, 0);
    decided.set_read_out_error({{1}, {0, 1}});
    const auto reported_bits = [&](bool decided_first) {
        Recorded driver;
        if (decided_first)
            driver.process_measure(decided);
        std::vector<size_t> bit{0};
        std::string bits;
        for (int shot = 0; shot < 64; ++shot) {
            driver.process_measure(noisy);
            bits += driver.get_cbit_vals(bit)[0] ? '1' : '0';
        }
        return bits;
    };
    set_random_seed(11);
    const auto plain = reported_bits(false);
    set_random_seed(11);
    EXPECT_EQ(reported_bits(true), plain);
    set_random_seed(12);
    EXPECT_NE(reported_bits(false), plain);
}

TEST_F(QuantumStateTest, MalformedReadOutTablesAreRefusedBeforeTheStateCollapses)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The cases are: no rows; one row only; entries outside [0, 1]; NaN; infinity; and a row
    // summing to 0.
    const std::vector<std::vector<std::vector<double>>> tables = {
        {}, {{1, 0}}, {{-0.1, 1.1}, {0, 1}}, {{nan, 1}, {0, 1}}, {{1, 0}, {inf, 0}}, {{0, 0}, {0, 1}},
    };
    for (const auto& table : tables) {
        Recorded driver;
        // A preset bit that must survive shows a refused table leaves the record untouched, as
        // well as making no engine call.
        driver.record().m_cbits[0] = true;
        QMeasure measure(0, 0);
        measure.set_read_out_error(table);
        testing::internal::CaptureStderr();
        EXPECT_NE(thrown_text<std::invalid_argument>([&] { driver.process_measure(measure); }), "nothing thrown");
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(driver.state().calls.empty());
        EXPECT_EQ(driver.record().m_cbits, (std::map<size_t, bool>{{0, true}}));
    }
}

TEST_F(QuantumStateTest, DeferredMeasurementsAreOnlyRecorded)
{
    Recorded driver;
    std::vector<size_t> bits{3, 5};
    // Bits never written read as false.
    EXPECT_EQ(driver.get_cbit_vals(bits), (std::vector<bool>{false, false}));
    // After reset(true) a measurement is only noted in the traversal's measured qubit and bit
    // lists. It neither calls the engine nor writes a classical bit.
    driver.traversal_info().reset(true);
    driver.process_measure(QMeasure(2, 5));
    EXPECT_TRUE(driver.state().calls.empty());
    EXPECT_TRUE(driver.record().m_cbits.empty());
    EXPECT_EQ(driver.traversal_info().m_measure_qubits, (std::vector<size_t>{2}));
    EXPECT_EQ(driver.traversal_info().m_measure_cbits, (std::vector<size_t>{5}));

    // With deferral switched off the measurement reaches the engine, and the scripted outcome true
    // lands in bit 5.
    driver.set_optimize_status(false);
    driver.state().outcomes = {true};
    driver.process_measure(QMeasure(2, 5));
    EXPECT_EQ(driver.get_cbit_vals(bits), (std::vector<bool>{false, true}));
}

// ---------------------------------------------------------------- sampling all shots

TEST_F(QuantumStateTest, NonCollapsingSamplingOfABellState)
{
    QProg program;
    program << make_gate(H, {0}) << make_gate(CNOT, {0, 1}) << QMeasure(0, 0) << QMeasure(1, 1);
    auto driver = cpu_driver<double>(2);
    driver.traversal_info().reset(true);
    // Pre-processing must find that these terminal measurements can be deferred. The walk then
    // only applies the gates, and the final state is copied into the record for sampling.
    driver.pre_process_operations(program.operations());
    ASSERT_TRUE(driver.is_optimize_measure());
    driver.process_operations(program.operations(), false);
    driver.record().m_state = driver.state().get_state_vector();

    // Asking for zero shots stores no shot total and no counts.
    driver.measure_noncollapsing(0);
    EXPECT_EQ(driver.record().m_shots, 0u);
    EXPECT_TRUE(driver.record().m_counts.empty());

    driver.measure_noncollapsing(1000);
    const auto& counts = driver.record().m_counts;
    EXPECT_EQ(driver.record().m_shots, 1000u);
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_NEAR(counts.at("00"), 500, 80); // binomial(1000, 1/2): standard deviation 16
    EXPECT_EQ(counts.at("00") + counts.at("11"), 1000u);
}

TEST_F(QuantumStateTest, NonCollapsingSamplingStoresEveryShotAskedFor)
{
    // Both amplitudes are scaled by 0.9, so the probabilities sum to 0.81 (0.324 + 0.486) rather
    // than 1.
    const double a = std::sqrt(0.4) * 0.9, b = std::sqrt(0.6) * 0.9;
    const struct {
        const char* name;
        Amplitudes state;
        std::vector<std::pair<size_t, size_t>> measured; // (qubit, classical bit)
        std::set<std::string> keys;
    } cases[] = {
        // Qubit 1 into bit 0 and qubit 0 into bit 1: bit 0 reads 1, bit 1 reads 0.
        {"bit order", {0, 0, 1, 0}, {{1, 0}, {0, 1}}, {"01"}},
        // Probabilities summing to 0.25: draws above it go to the last possible outcome.
        {"short of 1, one possible outcome", {0, 0.5}, {{0, 0}}, {"1"}},
        {"short of 1, two outcomes", {a, b}, {{0, 0}}, {"0", "1"}},
    };
    for (const auto& c : cases) {
        Recorded driver;
        driver.record().m_state = c.state;
        driver.traversal_info().reset(true);
        for (const auto& [qubit, cbit] : c.measured)
            driver.process_measure(QMeasure(qubit, cbit));
        driver.measure_noncollapsing(1000);
        EXPECT_EQ(driver.record().m_shots, 1000u) << c.name;
        std::set<std::string> keys;
        size_t stored = 0;
        for (const auto& [key, count] : driver.record().m_counts) {
            keys.insert(key);
            stored += count;
        }
        EXPECT_EQ(keys, c.keys) << c.name;
        EXPECT_EQ(stored, 1000u) << c.name;
    }

    // Without any deferred measurement, sampling stores no shots.
    Recorded nothing_deferred;
    nothing_deferred.record().m_state = {1, 0};
    nothing_deferred.measure_noncollapsing(10);
    EXPECT_EQ(nothing_deferred.record().m_shots, 0u);

    // An all-zero state gives every outcome probability 0, so sampling throws runtime_error and
    // stores no shots.
    Recorded zero_state;
    zero_state.record().m_state = {0, 0};
    zero_state.traversal_info().reset(true);
    zero_state.process_measure(QMeasure(0, 0));
    testing::internal::CaptureStderr();
    EXPECT_NE(thrown_text<std::runtime_error>([&] { zero_state.measure_noncollapsing(10); }), "nothing thrown");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(zero_state.record().m_shots, 0u);
}

// ---------------------------------------------------------------- loading amplitudes

TEST_F(QuantumStateTest, InitStateLoadsLog2OfTheAmplitudeCountQubits)
{
    Recorded driver;
    // A single amplitude causes no engine call. Four amplitudes reach the engine with 2, the log2
    // of the count, as the qubit number.
    driver.init_state({1});
    EXPECT_TRUE(driver.state().calls.empty());
    const Amplitudes four{0.5, 0.5, 0.5, 0.5};
    driver.init_state(four);
    EXPECT_EQ(driver.state().calls, (Calls{{"init_state", {2}, {}, false, GATE_UNDEFINED, four}}));

    auto cpu = cpu_driver<double>(1);
    // Three amplitudes on the one-qubit CPU engine are refused with the engine's size message.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { cpu.init_state({1, 0, 0}); }), "Error: init_state size.");
}

// ---------------------------------------------------------------- whole walks on the CPU engines

template <typename Precision> void expect_program_matches_reference(double tolerance)
{
    QCircuit daggered;
    daggered << make_gate(T, {1}) << make_gate(RX, {2}, {0.3}) << make_gate(CZ, {0, 2});
    daggered.dagger_in_place();
    QCircuit controlled;
    controlled << make_gate(U3, {3}, {0.1, 0.2, 0.3}) << make_gate(SWAP, {1, 2});
    controlled.add_control_in_place({0});
    const QGate oracle(tavrin_test::random_unitary(8, 9), {3, 1, 2});

    QProg program;
    program << make_gate(H, {0}) << make_gate(CNOT, {0, 1}) << make_gate(RY, {2}, {0.7}) << daggered << controlled
            << oracle << oracle.control({0}).dagger() << make_gate(ISWAP, {3, 0}) << make_gate(H, {3});

    // The reference starts in |0000> and applies each gate of program.gate_operations(false) in
    // turn. The driver's final state must match it within the given tolerance.
    Amplitudes expected(16, 0.0);
    expected[0] = 1.0;
    for (const auto& gate : program.gate_operations(false))
        expected = tavrin_test::apply_gate_reference(expected, gate);

    auto driver = cpu_driver<Precision>(4);
    driver.process_operations(program.operations(), false);
    EXPECT_LT(tavrin_test::max_distance(driver.state().get_state_vector(), expected), tolerance);
}

TEST_F(QuantumStateTest, ProgramsOnBothCpuEnginesMatchTheReferenceState)
{
    expect_program_matches_reference<double>(1e-12);
    // Single precision gets the looser tolerance of 1e-5.
    expect_program_matches_reference<float>(1e-5);
}

TEST_F(QuantumStateTest, BranchesAndLoopsDecideOnMeasuredBits)
{
    QProg then_arm;
    then_arm << make_gate(X, {1});
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), then_arm);
    QProg loop_body;
    loop_body << make_gate(X, {0}) << QMeasure(0, 0);

    QProg program;
    // X and a measurement set bit 0 to 1, so the branch arm runs. The loop body flips qubit 0 back
    // and measures 0, which ends the loop after one pass.
    program << make_gate(X, {0}) << QMeasure(0, 0) << branch
            << QProg::create_while(CBitConditionExpression({0}), loop_body);
    auto driver = cpu_driver<double>(2);
    driver.process_operations(program.operations(), false);
    // X flipped qubit 1 in the branch; the loop ran once and measured qubit 0 as 0.
    EXPECT_EQ(driver.state().get_state_vector(), (Amplitudes{0, 0, 1, 0}));
    EXPECT_EQ(driver.record().m_cbits, (std::map<size_t, bool>{{0, false}}));
}

} // namespace
