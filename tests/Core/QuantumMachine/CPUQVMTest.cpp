// The CPU virtual machine: one-pass and per-shot runs, noise, wide programs
// collected into blocks, control flow, classical bits and evolve, checked
// against known states and a plain state-vector reference.
#include "Core/QuantumMachine/CPUQVM.h"
#include "Core/Noise/QuantumError.h"
#include "support/CircuitBuilders.h"
#include "support/KarusAssert.h"
#include "support/NearProductBlocks.h"
#include "support/SeededRandom.h"
#include "support/StateVectorReference.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace Zorvex3;
using tavrin_test::make_gate;
using tavrin_test::max_distance;
using C = std::complex<double>;
using Keys = std::set<std::string>;

class CPUQVMTest : public tavrin_test::SeededRandom {};

Keys keys_of(const QResult& result)
{
    Keys keys;
    for (const auto& [key, count] : result.m_counts)
        keys.insert(key);
    return keys;
}

size_t counted(const QResult& result)
{
    size_t total = 0;
    for (const auto& [key, count] : result.m_counts)
        total += count;
    return total;
}

QProg bell_program()
{
    QProg program;
    program << make_gate(H, {0}) << make_gate(CNOT, {0, 1}) << QMeasure(0, 0) << QMeasure(1, 1);
    return program;
}

/// The state with amplitude 1 at `index` and 0 elsewhere, or nothing when it is not one.
bool is_basis_state(const std::vector<C>& state, size_t index)
{
    std::vector<C> basis(state.size());
    basis.at(index) = 1;
    return max_distance(state, basis) < 1e-6;
}

template <typename T> void expect_bell_in_one_pass()
{
    CPUQVM<T> machine;
    machine.run(bell_program(), 1000);
    const QResult result = machine.result();
    EXPECT_EQ(result.m_shots, 1000U);
    EXPECT_EQ(counted(result), 1000U);
    EXPECT_EQ(keys_of(result), (Keys{"00", "11"}));
    // One pass: the state is the Bell state, not a shot's collapse.
    const double r = 1 / std::sqrt(2.0);
    EXPECT_LT(max_distance(result.m_state, std::vector<C>{r, 0, 0, r}), 1e-6);
    EXPECT_EQ(result.m_qubits, (std::vector<size_t>{0, 1}));
}

TEST_F(CPUQVMTest, BellRunsInOnePassAndSamplesEveryShot)
{
    expect_bell_in_one_pass<double>();
    expect_bell_in_one_pass<float>();
}

TEST_F(CPUQVMTest, GateAfterMeasurementSimulatesEveryShot)
{
    QProg program = bell_program();
    program << make_gate(X, {0});
    CPUQVM<double> machine;
    machine.run(program, 1000);
    const QResult result = machine.result();
    EXPECT_EQ(result.m_shots, 1000U);
    EXPECT_EQ(keys_of(result), (Keys{"00", "11"}));
    // The last shot collapsed to 00 or 11, then X flipped qubit 0.
    EXPECT_TRUE(is_basis_state(result.m_state, 1) || is_basis_state(result.m_state, 2));
}

/// Pearson's statistic of the counts against the outcome probabilities
/// (count keys as written by the record: classical bit 0 last).
double chi_square(const QResult& result, const std::map<std::string, double>& expected)
{
    const auto shots = static_cast<double>(result.m_shots);
    double statistic = 0.0;
    for (const auto& [key, p] : expected) {
        const auto found = result.m_counts.find(key);
        const double observed = found == result.m_counts.end() ? 0.0 : static_cast<double>(found->second);
        statistic += (observed - shots * p) * (observed - shots * p) / (shots * p);
    }
    return statistic;
}

/// rho -> sum K rho K^dagger, for operators already embedded in the whole space.
Eigen::MatrixXcd channel(const Eigen::MatrixXcd& rho, const std::vector<Eigen::MatrixXcd>& operators)
{
    Eigen::MatrixXcd out = Eigen::MatrixXcd::Zero(rho.rows(), rho.cols());
    for (const auto& k : operators)
        out += k * rho * k.adjoint();
    return out;
}

// A Kraus node samples one operator per visit, so a program holding one runs
// shot by shot; the counts must follow the channel, worked out here on the
// density matrix (qubit 0 the low bit of a two-qubit index).
TEST_F(CPUQVMTest, KrausNodeInANoiselessProgramRunsShotByShot)
{
    const double theta = 1.0, gamma = 0.4, h = std::sqrt(0.5);
    const std::vector<std::vector<C>> flip{{h, 0, 0, h}, {0, h, h, 0}};
    const std::vector<std::vector<C>> damping{{1, 0, 0, std::sqrt(1 - gamma)}, {0, std::sqrt(gamma), 0, 0}};
    const Eigen::MatrixXcd id2 = Eigen::MatrixXcd::Identity(2, 2);
    const auto on_qubit_0 = [&](const std::vector<std::vector<C>>& list) {
        std::vector<Eigen::MatrixXcd> embedded;
        for (const auto& k : list)
            embedded.push_back(tavrin_test::kron(id2, tavrin_test::from_row_major(k)));
        return embedded;
    };
    const std::vector<C> ry{std::cos(theta / 2), -std::sin(theta / 2), std::sin(theta / 2), std::cos(theta / 2)};
    Eigen::MatrixXcd cnot_0_to_1 = Eigen::MatrixXcd::Zero(4, 4);
    cnot_0_to_1(0, 0) = cnot_0_to_1(2, 2) = cnot_0_to_1(3, 1) = cnot_0_to_1(1, 3) = 1;

    // The channel alone on |0>, then RY, the damping channel and a CNOT.
    Eigen::MatrixXcd rho = Eigen::MatrixXcd::Zero(4, 4);
    rho(0, 0) = 1;
    const Eigen::MatrixXcd flipped = channel(rho, on_qubit_0(flip));
    Eigen::MatrixXcd damped = channel(rho, on_qubit_0({ry}));
    damped = channel(channel(damped, on_qubit_0(damping)), {cnot_0_to_1});

    const struct {
        const char* name;
        QProg program;
        std::map<std::string, double> expected;
    } cases[] = {
        {"bit flip",
         QProg() << Karus({0}, flip) << QMeasure(0, 0),
         {{"0", flipped(0, 0).real() + flipped(2, 2).real()}, {"1", flipped(1, 1).real() + flipped(3, 3).real()}}},
        {"damping between gates",
         QProg() << make_gate(RY, {0}, {}, {theta}) << Karus({0}, damping) << make_gate(CNOT, {0, 1}) << QMeasure(0, 0)
                 << QMeasure(1, 1),
         {{"00", damped(0, 0).real()}, {"11", damped(3, 3).real()}}},
    };
    constexpr size_t shots = 4000;
    // Pearson's statistic with one degree of freedom exceeds 24 with
    // probability below 1e-6.
    constexpr double bound = 24.0;
    for (const auto& c : cases) {
        CPUQVM<double> machine;
        machine.run(c.program, shots);
        const QResult result = machine.result();
        EXPECT_EQ(result.m_shots, shots) << c.name;
        EXPECT_EQ(counted(result), shots) << c.name;
        EXPECT_LT(chi_square(result, c.expected), bound) << c.name;
        CPUQVM<float> single;
        single.run(c.program, shots);
        EXPECT_LT(chi_square(single.result(), c.expected), bound) << c.name << " (float)";
    }
}

TEST_F(CPUQVMTest, NoShotsStoresNoCountsAndKeepsOrComputesTheState)
{
    CPUQVM<double> machine;
    machine.run(bell_program(), 0);
    EXPECT_EQ(machine.result().m_shots, 0U);
    EXPECT_TRUE(machine.result().m_counts.empty());
    EXPECT_NEAR(std::abs(machine.result().m_state.at(3)), 1 / std::sqrt(2.0), 1e-12);

    // The per-shot road simulates nothing and keeps the previous state.
    QProg per_shot = bell_program();
    per_shot << make_gate(X, {0});
    machine.run(per_shot, 0);
    EXPECT_EQ(machine.result().m_shots, 0U);
    EXPECT_NEAR(std::abs(machine.result().m_state.at(3)), 1 / std::sqrt(2.0), 1e-12);
}

TEST_F(CPUQVMTest, NoisyReadOutTableOfAMeasurementIsApplied)
{
    QProg program;
    QMeasure flipped(0, 0);
    flipped.set_read_out_error({{0, 1}, {1, 0}});
    program << make_gate(H, {0}) << make_gate(CNOT, {0, 1}) << flipped << QMeasure(1, 1);
    CPUQVM<double> machine;
    machine.run(program, 200);
    EXPECT_EQ(keys_of(machine.result()), (Keys{"01", "10"}));
}

// Wide programs are regrouped into dense blocks before their one pass: one of
// one- and two-qubit gates after the transpiler, one with a three-target
// TOFFOLI (which the transpiler refuses) and a fused one (whose dense gates
// are taken as they are) without it. Each must leave the reference state.
TEST_F(CPUQVMTest, WideProgramsLeaveTheReferenceState)
{
    constexpr size_t qubits = 12;
    enum class Shape { PLAIN, TOFFOLI, FUSED };
    for (const Shape shape : {Shape::PLAIN, Shape::TOFFOLI, Shape::FUSED}) {
        std::mt19937 engine(shape == Shape::TOFFOLI ? 17 : 12);
        std::vector<QGate> gates = tavrin_test::random_one_and_two_qubit_gates(engine, 150, qubits);
        if (shape == Shape::TOFFOLI)
            gates.insert(gates.begin() + 70, make_gate(TOFFOLI, {3, 9, 5}));
        QProg program;
        for (const auto& gate : gates)
            program << gate;
        if (shape == Shape::FUSED)
            program.fusion();
        program << QMeasure(0, 0) << QMeasure(11, 1);

        for (const bool single : {false, true}) {
            std::vector<C> start(size_t{1} << qubits), state;
            start[0] = 1;
            if (single) {
                CPUQVM<float> machine;
                machine.run(program, 100);
                state = machine.result().m_state;
                EXPECT_EQ(machine.result().m_shots, 100U);
            } else {
                CPUQVM<double> machine;
                machine.run(program, 100);
                state = machine.result().m_state;
                EXPECT_EQ(machine.result().m_shots, 100U);
            }
            EXPECT_LT(max_distance(state, tavrin_test::apply_gates_reference(start, gates)), single ? 1e-5 : 1e-10)
                << static_cast<int>(shape) << (single ? " float" : " double");
        }
    }
}

// A double run holds one state vector: the final state moves into the record,
// which current_state() then reads, and evolve works on a copy of it.
TEST_F(CPUQVMTest, FinalStateMovesIntoTheRecord)
{
    const double r = 1 / std::sqrt(2.0);
    const std::vector<C> bell{r, 0, 0, r}, flipped{0, r, r, 0};
    CPUQVM<double> machine;
    machine.run(bell_program(), 10);
    EXPECT_TRUE(machine.state().current_state().empty());
    EXPECT_LT(max_distance(machine.result().m_state, bell), 1e-12);
    EXPECT_LT(max_distance(machine.current_state(), bell), 1e-12);

    QCircuit x_on_0;
    x_on_0 << make_gate(X, {0});
    EXPECT_LT(max_distance(machine.evolve(x_on_0), flipped), 1e-12);
    EXPECT_LT(max_distance(machine.current_state(), flipped), 1e-12);
    EXPECT_LT(max_distance(machine.result().m_state, bell), 1e-12);

    machine.run(bell_program(), 10);
    machine.run(bell_program(), 10);
    EXPECT_LT(max_distance(machine.result().m_state, bell), 1e-12);
    EXPECT_TRUE(machine.state().current_state().empty());

    // Single precision widens a copy and keeps its own amplitudes.
    CPUQVM<float> single;
    single.run(bell_program(), 10);
    EXPECT_EQ(single.current_state().size(), 4U);
    EXPECT_LT(max_distance(single.result().m_state, bell), 1e-6);
}

/// An 11-qubit program (wide enough for blocks) whose qubit 10 only idles.
QProg wide_program()
{
    QProg program;
    program << make_gate(I, {10});
    return program;
}

QProg body_of(std::initializer_list<ProgElement> elements)
{
    QProg body;
    for (const auto& element : elements)
        body.append(element);
    return body;
}

// Programs that cannot run in one pass keep their meaning however wide they
// are: measurements stay where they are, branches are decided, Kraus nodes act.
TEST_F(CPUQVMTest, WideProgramsOutsideOnePassKeepTheirMeaning)
{
    QProg remeasured = wide_program();
    remeasured << make_gate(H, {0}) << QMeasure(0, 0) << make_gate(H, {0}) << QMeasure(0, 1);

    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), body_of({make_gate(X, {1})}));
    QProg branched = wide_program();
    branched << QMeasure(0, 0) << branch << QMeasure(1, 1);

    QProg with_kraus = wide_program();
    with_kraus << QMeasure(0, 0) << make_gate(X, {0}) << Karus({1}, {{0, 1, 1, 0}}) << QMeasure(1, 1);

    const struct {
        const char* name;
        QProg program;
        Keys keys;
    } cases[] = {
        {"measured twice with H between", remeasured, {"00", "01", "10", "11"}},
        {"branch on an unset bit", branched, {"00"}},
        {"Kraus node flipping qubit 1", with_kraus, {"10"}},
    };
    for (const auto& c : cases) {
        CPUQVM<double> machine;
        machine.run(c.program, 100);
        EXPECT_EQ(keys_of(machine.result()), c.keys) << c.name;
    }
}

/// The probability that qubit q reads 1 in the state.
double probability_of_one(const std::vector<C>& state, size_t q)
{
    double p = 0;
    for (size_t i = 0; i < state.size(); ++i)
        p += ((i >> q) & 1) != 0 ? std::norm(state[i]) : 0.0;
    return p;
}

// From 11 qubits a program is transpiled at level 2 before it runs; a block
// that is a tensor product only nearly must keep its action there. Between
// H, CZ and CZ, H a near-identity block leaves qubit 1 at 0 (where a block
// turned into Z on qubit 1 would set it to 1).
TEST_F(CPUQVMTest, NearProductBlocksKeepTheirActionBelowAndAboveTheTranspiledWidth)
{
    for (const size_t qubits : {10U, 11U, 16U}) {
        for (const auto& block : tavrin_test::near_product_blocks()) {
            std::vector<QGate> gates = {make_gate(I, {qubits - 1}), make_gate(H, {1}), make_gate(CZ, {1, 2})};
            gates.insert(gates.end(), block.gates.begin(), block.gates.end());
            gates.push_back(make_gate(CZ, {1, 2}));
            gates.push_back(make_gate(H, {1}));
            QProg program;
            for (const auto& gate : gates)
                program << gate;
            program << QMeasure(1, 0);

            CPUQVM<double> machine;
            machine.run(program, 100);
            std::vector<C> start(size_t{1} << qubits);
            start[0] = 1;
            const std::vector<C> expected = tavrin_test::apply_gates_reference(start, gates);
            const QResult result = machine.result();
            ASSERT_EQ(result.m_state.size(), expected.size());
            C inner = 0;
            for (size_t i = 0; i < expected.size(); ++i)
                inner += std::conj(expected[i]) * result.m_state[i];
            EXPECT_GE(std::abs(inner), 1 - 1e-6) << qubits << " qubits, " << block.name;
            if (probability_of_one(expected, 1) < 1e-9) {
                EXPECT_EQ(keys_of(result), (Keys{"0"})) << qubits << " qubits, " << block.name;
            }
        }
    }
}

TEST_F(CPUQVMTest, WideNoisyProgramKeepsItsNoisyGates)
{
    // X followed by a certain X error is the identity, as long as the gate
    // stays an X for the model to find.
    NoiseModel model;
    model.add_all_qubit_quantum_error(pauli_x_error(1.0), X);
    QProg program = wide_program();
    program << make_gate(X, {1}) << QMeasure(1, 0);
    CPUQVM<double> machine;
    machine.run(program, 50, model);
    EXPECT_EQ(keys_of(machine.result()), (Keys{"0"}));
}

TEST_F(CPUQVMTest, BranchAndLoopProgramsAreDecidedByTheirConditions)
{
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), body_of({make_gate(X, {0}), QMeasure(0, 0)}));
    branch.add_condition_branch(CBitConditionExpression::else_condition(),
                                body_of({make_gate(X, {1}), QMeasure(1, 1)}));
    CPUQVM<double> machine;
    machine.run(branch, 20);
    // Bit 0 reads 0, so only the else arm runs; both bits are in the key.
    EXPECT_EQ(keys_of(machine.result()), (Keys{"10"}));
    EXPECT_TRUE(is_basis_state(machine.result().m_state, 2));

    const QProg loop = QProg::create_while(CBitConditionExpression({0}), body_of({make_gate(X, {0}), QMeasure(0, 0)}));
    machine.run(loop, 20);
    EXPECT_EQ(keys_of(machine.result()), (Keys{"0"}));
    EXPECT_TRUE(is_basis_state(machine.result().m_state, 0));
}

/// `state` times the global phase that brings it closest to `reference`.
std::vector<C> in_phase_with(std::vector<C> state, const std::vector<C>& reference)
{
    C overlap = 0;
    for (size_t i = 0; i < state.size(); ++i)
        overlap += std::conj(state[i]) * reference[i];
    const C phase = std::abs(overlap) > 0 ? overlap / std::abs(overlap) : C(1);
    for (auto& amplitude : state)
        amplitude *= phase;
    return state;
}

// A 12-qubit program that measures in the middle, branches on a measured bit
// and loops: wide enough to be transpiled before it runs. Every measured qubit
// sits in a basis state when measured, so every shot takes the same arms and
// the counts and final state are known from the gates on that path.
TEST_F(CPUQVMTest, WideProgramsWithMeasurementsBranchesAndLoopsRunTheirPath)
{
    constexpr size_t qubits = 12;
    QProg taken = body_of({make_gate(X, {7}), make_gate(CNOT, {7, 8}), make_gate(X, {6}, {7, 8}, {})});
    QProg not_taken = body_of({make_gate(X, {5})});
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), taken);
    branch.add_condition_branch(CBitConditionExpression::else_condition(), not_taken);
    branch.finished_branch();
    // Two rounds: q1 reads 1 after the first and 0 after the second.
    const QProg loop = QProg::create_while(
        CBitConditionExpression({1}),
        body_of({make_gate(CNOT, {2, 1}), make_gate(X, {2}), make_gate(RX, {9}, {0.3}), QMeasure(1, 1)}));

    QProg program;
    program << make_gate(H, {11}) << make_gate(RY, {10}, {0.7}) << make_gate(CNOT, {11, 10}) << make_gate(X, {0})
            << make_gate(X, {4}) << make_gate(X, {3}, {0, 4}, {}) << QMeasure(3, 0) << make_gate(CZ, {3, 11})
            << make_gate(X, {3}) << branch << make_gate(X, {1}) << QMeasure(1, 1) << loop << QMeasure(6, 2)
            << QMeasure(8, 3) << QMeasure(5, 4) << QMeasure(3, 5);

    // The path of every shot: q3 reads 1 into c0, so the first arm runs; the
    // loop body runs twice and leaves c1 at 0.
    const std::vector<QGate> path = {make_gate(H, {11}),
                                     make_gate(RY, {10}, {0.7}),
                                     make_gate(CNOT, {11, 10}),
                                     make_gate(X, {0}),
                                     make_gate(X, {4}),
                                     make_gate(X, {3}, {0, 4}, {}),
                                     make_gate(CZ, {3, 11}),
                                     make_gate(X, {3}),
                                     make_gate(X, {7}),
                                     make_gate(CNOT, {7, 8}),
                                     make_gate(X, {6}, {7, 8}, {}),
                                     make_gate(X, {1}),
                                     make_gate(CNOT, {2, 1}),
                                     make_gate(X, {2}),
                                     make_gate(RX, {9}, {0.3}),
                                     make_gate(CNOT, {2, 1}),
                                     make_gate(X, {2}),
                                     make_gate(RX, {9}, {0.3})};
    std::vector<C> start(size_t{1} << qubits);
    start[0] = 1;
    const std::vector<C> expected = tavrin_test::apply_gates_reference(start, path);

    CPUQVM<double> machine;
    machine.run(program, 4);
    // c5 .. c0: q3 = 0, q5 = 0 (the else arm never ran), q8 = 1, q6 = 1, c1 = 0, c0 = 1.
    EXPECT_EQ(keys_of(machine.result()), (Keys{"001101"}));
    EXPECT_EQ(counted(machine.result()), 4U);
    EXPECT_LT(max_distance(in_phase_with(machine.result().m_state, expected), expected), 1e-10);
}

TEST_F(CPUQVMTest, EveryShotStartsWithClearedBitsAndKeysCoverThemAll)
{
    // Bit 1 is read before this shot writes it: it must read 0, not the last shot's 1.
    QProg read_early;
    QProg flip_zero = QProg::create_branch();
    flip_zero.add_condition_branch(CBitConditionExpression({1}), body_of({make_gate(X, {0})}));
    read_early << flip_zero << make_gate(X, {1}) << QMeasure(1, 1) << QMeasure(0, 0);
    CPUQVM<double> machine;
    machine.run(read_early, 30);
    EXPECT_EQ(keys_of(machine.result()), (Keys{"10"}));

    // Bit 1 is written only in some shots; it still takes its place in every key.
    QProg sometimes;
    QProg measure_one = QProg::create_branch();
    measure_one.add_condition_branch(CBitConditionExpression({0}), body_of({make_gate(X, {1}), QMeasure(1, 1)}));
    sometimes << make_gate(H, {0}) << QMeasure(0, 0) << measure_one;
    machine.run(sometimes, 200);
    EXPECT_EQ(keys_of(machine.result()), (Keys{"00", "11"}));
}

TEST_F(CPUQVMTest, NoisyShotsDrawTheirErrorsAnew)
{
    NoiseModel model;
    model.add_all_qubit_quantum_error(pauli_x_error(0.5), H);
    QProg program;
    program << make_gate(H, {0}) << make_gate(H, {0}) << QMeasure(0, 0);
    CPUQVM<double> machine;
    machine.run(program, 400, model);
    const QResult result = machine.result();
    EXPECT_EQ(result.m_shots, 400U);
    EXPECT_EQ(keys_of(result), (Keys{"0", "1"}));

    // Without measurements every shot is still stored, under the empty key.
    QProg silent;
    silent << make_gate(H, {0});
    machine.run(silent, 7, model);
    EXPECT_EQ(machine.result().m_counts.at(""), 7U);
}

TEST_F(CPUQVMTest, NoisyRunsOnSeveralThreadsShareTheBuilder)
{
    NoiseModel model;
    model.add_all_qubit_quantum_error(pauli_x_error(1.0), X);
    QProg program;
    program << make_gate(X, {0}) << make_gate(X, {1}) << QMeasure(0, 0) << QMeasure(1, 1);
    std::vector<QResult> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&] {
            CPUQVM<double> machine;
            machine.run(program, 100, model);
            result = machine.result();
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results) {
        EXPECT_EQ(result.m_shots, 100U);
        EXPECT_EQ(keys_of(result), (Keys{"00"}));
    }
}

TEST_F(CPUQVMTest, EvolveAppliesCircuitsToTheCurrentOrGivenState)
{
    CPUQVM<double> machine;
    QCircuit on_qubit_one;
    on_qubit_one << make_gate(X, {1});
    EXPECT_THROW(machine.evolve(on_qubit_one), std::invalid_argument); // no state yet

    QProg flip;
    flip << make_gate(X, {0}) << make_gate(I, {1});
    machine.run(flip, 1);
    QCircuit cnot;
    cnot << make_gate(CNOT, {0, 1});
    EXPECT_TRUE(is_basis_state(std::vector<C>(machine.evolve(cnot)), 3));

    const std::vector<C> two_qubits{1, 0, 0, 0};
    QCircuit on_qubit_two;
    on_qubit_two << make_gate(H, {2});
    EXPECT_THROW(machine.evolve(on_qubit_two, two_qubits), std::invalid_argument);
    EXPECT_THROW(machine.evolve(cnot, std::vector<C>(3)), std::invalid_argument);
    EXPECT_THROW(machine.evolve(on_qubit_two), std::invalid_argument);
    EXPECT_TRUE(is_basis_state(std::vector<C>(machine.current_state()), 3)); // refusals changed nothing

    // Given amplitudes of more qubits than the circuit needs become the state.
    std::mt19937 engine(5);
    QCircuit random;
    for (const auto& gate : tavrin_test::random_one_and_two_qubit_gates(engine, 30, 3))
        random << gate;
    const QCircuit daggered = random.dagger();
    const auto start = tavrin_test::random_state(4, 9);
    const auto expected = tavrin_test::apply_gates_reference(start, daggered.gate_operations(false));
    EXPECT_LT(max_distance(machine.evolve(daggered, start), expected), 1e-12);
}

} // namespace
