// Measurement, reset, probabilities and expectation values of the CPU state engine.
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Utils/RandomEngine.h"
#include "support/ScopedThreads.h"
#include "support/StateVectorReference.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

namespace {

using tavrin_test::Amplitudes;
using Zorvex3::GateMatrix;
using Zorvex3::QStateCPU;
using cd = std::complex<double>;

class QStateCPUMeasure : public ::testing::Test {
protected:
    // The seed tests below fix the shared random engine, so it is cleared after each test to keep
    // later tests from drawing from a seeded stream.
    void TearDown() override { Zorvex3::clear_random_seed(); }
};

// Gives 2^n zero amplitudes with a single 1 at index; basis_state(3, 4) puts the 1 on the state
// where qubit 2 is set and qubits 0 and 1 are clear.
Amplitudes basis_state(size_t n, size_t index)
{
    Amplitudes state(size_t{1} << n);
    state[index] = 1;
    return state;
}

double squared_norm(const Amplitudes& state)
{
    double sum = 0;
    for (const cd a : state)
        sum += std::norm(a);
    return sum;
}

TEST_F(QStateCPUMeasure, ProbabilitiesFollowTheListOrder)
{
    QStateCPU<double> engine;
    engine.init_state(3, basis_state(3, 4));
    // With state index 4 only qubit 2 is 1, and the first listed qubit is bit 0 of the outcome:
    // {2, 0} gives outcome 0b01 = 1, {0, 2} gives 0b10 = 2, the repeated {1, 1} still yields four
    // entries with outcome 0, and the empty list yields the single certain outcome.
    const std::vector<std::pair<std::vector<size_t>, std::vector<double>>> cases = {
        {{2, 0}, {0, 1, 0, 0}}, {{0, 2}, {0, 0, 1, 0}}, {{2}, {0, 1}}, {{1, 1}, {1, 0, 0, 0}}, {{}, {1}}};
    for (const auto& [qubits, expected] : cases) {
        std::vector<size_t> listed = qubits;
        // The result starts empty for each case because pmeasure adds onto what the vector already
        // holds, as the next test shows.
        std::vector<double> probs;
        engine.pmeasure(listed, probs);
        EXPECT_EQ(probs, expected);
    }
}

TEST_F(QStateCPUMeasure, ProbabilitiesAreAddedOntoTheGivenOnes)
{
    QStateCPU<double> engine;
    // Each of the four amplitudes has probability 0.25, so each value of qubit 1 has 0.5; these
    // land on the first two given entries (1 + 0.5, 2 + 0.5) and the third given entry is dropped.
    engine.init_state(2, {0.5, 0.5, 0.5, 0.5});
    std::vector<size_t> qubits = {1};
    std::vector<double> probs = {1, 2, 3};
    engine.pmeasure(qubits, probs);
    EXPECT_EQ(probs, (std::vector<double>{1.5, 2.5}));
}

TEST_F(QStateCPUMeasure, ProbabilitiesOfALargeStateMatchTheDefinition)
{
    const tavrin_test::ScopedParallelMinItems every_thread_takes_a_block(64);
    // 12 qubits, 64 items a thread: the parallel tables for short lists and one
    // thread for long ones.
    const size_t n = 12;
    const Amplitudes state = tavrin_test::random_state(n, 31);
    QStateCPU<double> engine;
    engine.init_state(n, state);
    for (const std::vector<size_t>& qubits :
         {std::vector<size_t>{0}, {3, 7}, {9, 2, 5}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}) {
        std::vector<double> expected(size_t{1} << qubits.size());
        for (size_t j = 0; j < state.size(); ++j) {
            size_t value = 0;
            for (size_t t = 0; t < qubits.size(); ++t)
                value |= ((j >> qubits[t]) & 1) << t;
            expected[value] += std::norm(state[j]);
        }
        std::vector<size_t> listed = qubits;
        std::vector<double> probs;
        engine.pmeasure(listed, probs);
        // Asserted first so that indexing expected below stays in range.
        ASSERT_EQ(probs.size(), expected.size());
        for (size_t v = 0; v < probs.size(); ++v)
            EXPECT_NEAR(probs[v], expected[v], 1e-15);
    }
}

TEST_F(QStateCPUMeasure, ADrawEqualToPZeroGivesZeroAndClearsTheOtherOutcome)
{
    // P0 of qubit 0 is exactly 0.25 (amplitude -0.5 at index 0, 0 at index 2).
    QStateCPU<double> engine;
    engine.init_state(2, {-0.5, cd(0, 0.5), 0, cd(0.5, 0.5)});
    // A draw equal to P0 gives 0 (outcome 1 needs a draw strictly above P0); the kept amplitude
    // -0.5 is scaled by 1/sqrt(0.25) to -1 and index 1, where qubit 0 is 1, is cleared.
    EXPECT_FALSE(engine._measure_with_draw(0, 0.25));
    EXPECT_EQ(engine.get_state_vector(), (Amplitudes{-1, 0, 0, 0}));

    // Restores the state given to init_state above, so the second draw starts from the same
    // amplitudes.
    engine.init_state();
    // The smallest double above 0.25 picks outcome 1; the kept amplitudes are divided by
    // sqrt(0.75) so that the norm is 1 again.
    EXPECT_TRUE(engine._measure_with_draw(0, std::nextafter(0.25, 1.0)));
    EXPECT_EQ(engine.current_state()[0], cd(0));
    EXPECT_EQ(engine.current_state()[2], cd(0));
    EXPECT_NEAR(std::abs(engine.current_state()[3] - cd(0.5, 0.5) / std::sqrt(0.75)), 0, 1e-15);
    EXPECT_NEAR(squared_norm(engine.get_state_vector()), 1.0, 1e-15);
}

TEST_F(QStateCPUMeasure, AnOutcomeOfProbabilityZeroIsNeverChosen)
{
    QStateCPU<double> engine;
    engine.init_state(1, {0, cd(0, 1)});
    // P0 is 0 and a draw of 0 is not above it, yet outcome 1 is chosen because outcome 0 has no
    // weight; the amplitude is unchanged since 1/sqrt(1) is 1.
    EXPECT_TRUE(engine._measure_with_draw(0, 0.0));
    EXPECT_EQ(engine.get_state_vector(), (Amplitudes{0, cd(0, 1)}));

    engine.init_state(1, {cd(0.6, 0.8), 0});
    // Here P0 is 1, so even the largest draw below 1 keeps outcome 0.
    EXPECT_FALSE(engine._measure_with_draw(0, std::nextafter(1.0, 0.0)));
    EXPECT_EQ(engine.current_state()[1], cd(0));
    EXPECT_NEAR(std::abs(engine.current_state()[0] - cd(0.6, 0.8)), 0, 1e-15);
}

TEST_F(QStateCPUMeasure, MeasurementDrawsOnceFromTheSharedEngine)
{
    const Amplitudes state = tavrin_test::random_state(11, 4);
    QStateCPU<double> engine;
    engine.init_state(11, state);
    Zorvex3::set_random_seed(77);
    const double draw = Zorvex3::random_generator19937(0, 1);
    // Records the first two values of seed 77 so the test can check that apply_measure consumes
    // exactly one of them.
    const double next = Zorvex3::random_generator19937(0, 1);

    // P0 of qubit 6 by the definition decides the outcome of that draw.
    double p0 = 0;
    for (size_t j = 0; j < state.size(); ++j)
        if (!((j >> 6) & 1))
            p0 += std::norm(state[j]);
    Zorvex3::set_random_seed(77);
    const bool outcome = engine.apply_measure(6);
    // Outcome 1 exactly when the draw exceeds P0, as in the single-draw tests above.
    EXPECT_EQ(outcome, draw > p0);
    EXPECT_EQ(Zorvex3::random_generator19937(0, 1), next);
    const Amplitudes after = engine.get_state_vector();
    // The kept half is renormalised by the square root of its own probability.
    const double scale = 1 / std::sqrt(outcome ? 1 - p0 : p0);
    for (size_t j = 0; j < after.size(); ++j)
        ASSERT_NEAR(std::abs(after[j] - (((j >> 6) & 1) == outcome ? state[j] * scale : 0.0)), 0, 1e-14) << j;
}

TEST_F(QStateCPUMeasure, ListMeasuresInOrderAndAnEmptyListDrawsNothing)
{
    QStateCPU<float> engine;
    engine.init_state(3, basis_state(3, 0b101));
    Zorvex3::set_random_seed(5);
    const double first = Zorvex3::random_generator19937(0, 1);
    Zorvex3::set_random_seed(5);
    // An empty list returns no results and leaves the engine's next value unconsumed.
    EXPECT_TRUE(engine.apply_measure(std::vector<size_t>{}).empty());
    EXPECT_EQ(Zorvex3::random_generator19937(0, 1), first);
    // Results come back in the listed order: qubit 2 is 1, qubit 1 is 0, qubit 0 is 1; each
    // outcome has probability 0 or 1, so the draws do not change them.
    EXPECT_EQ(engine.apply_measure(std::vector<size_t>{2, 1, 0}), (std::vector<std::uint64_t>{1, 0, 1}));
}

TEST_F(QStateCPUMeasure, ResetLeavesZeroAndConsumesOneDraw)
{
    // Qubit 1 starts as 1 in the first case and as 0 in the second; reset ends in all zeros in
    // both cases and takes one draw even when no flip is needed.
    for (const size_t start : {0b010u, 0b000u}) {
        QStateCPU<double> engine;
        engine.init_state(3, basis_state(3, start));
        Zorvex3::set_random_seed(8);
        Zorvex3::random_generator19937(0, 1);
        const double second = Zorvex3::random_generator19937(0, 1);
        Zorvex3::set_random_seed(8);
        engine.reset(1);
        EXPECT_EQ(engine.get_state_vector(), basis_state(3, 0));
        EXPECT_EQ(Zorvex3::random_generator19937(0, 1), second);
    }
}

TEST_F(QStateCPUMeasure, ExpectationIsTheSquaredNormOfTheImage)
{
    // Under half_x, |0> maps to sqrt(0.5)|1>, whose squared norm is 0.5; the state itself is left
    // unchanged.
    QStateCPU<double> zero(1);
    zero.init_state();
    GateMatrix half_x = {0, std::sqrt(0.5), std::sqrt(0.5), 0};
    EXPECT_NEAR(zero.get_expectation_value({0}, half_x), 0.5, 1e-15);
    EXPECT_EQ(zero.get_state_vector(), (Amplitudes{1, 0}));

    // A non-unitary two-qubit M on (3, 1): the first listed qubit is bit 0 of M's index.
    const Amplitudes state = tavrin_test::random_state(4, 17);
    QStateCPU<float> single;
    single.init_state(4, state);
    QStateCPU<double> engine;
    engine.init_state(4, state);
    Eigen::MatrixXcd m = tavrin_test::random_unitary(4, 3);
    // Halving one row makes M non-unitary, so the squared norm of the image really depends on M
    // and on which qubits it acts on.
    m.row(2) *= 0.5;
    GateMatrix flat = Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(m);
    const double expected = squared_norm(tavrin_test::apply_on_qubits(state, m, {3, 1}));
    EXPECT_NEAR(engine.get_expectation_value({3, 1}, flat), expected, 1e-14);
    EXPECT_NEAR(single.get_expectation_value({3, 1}, flat), expected, 1e-6);
    // The reversed list {1, 3} gives a different value, so the order of the listed qubits matters.
    EXPECT_GT(std::abs(engine.get_expectation_value({1, 3}, flat) - expected), 1e-6);
    EXPECT_EQ(engine.get_state_vector(), state);

    GateMatrix u = Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(tavrin_test::random_unitary(2, 9));
    // A unitary keeps the norm, so its expectation on a normalised state is 1.
    EXPECT_NEAR(engine.get_expectation_value({2}, u), 1.0, 1e-14);
}

TEST_F(QStateCPUMeasure, ExpectationOnThreeQubitsIsReported)
{
    QStateCPU<double> engine(3);
    engine.init_state();
    GateMatrix m(64);
    tavrin_test::StderrCapture err;
    // Three targets are refused with a runtime_error whose text is also written to stderr, as the
    // next check shows.
    EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([&] {
                  engine.get_expectation_value({0, 1, 2}, m);
              }),
              "get_expectation_value error");
    EXPECT_NE(err.text().find(" get_expectation_value get_expectation_value error\n"), std::string::npos) << err.text();
    // A repeated qubit and a qubit beyond the 3-qubit state are refused with invalid_argument
    // instead.
    EXPECT_THROW(engine.get_expectation_value({1, 1}, m), std::invalid_argument);
    EXPECT_THROW(engine.get_expectation_value({3}, m), std::invalid_argument);
}

} // namespace
