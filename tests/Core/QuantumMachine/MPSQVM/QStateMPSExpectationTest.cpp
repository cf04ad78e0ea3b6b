// Expectation values on the matrix-product state: Pauli Z strings by transfer
// matrices and ||M psi||^2, against states worked out by hand, the reference
// state vector and the CPU engine.
#include "Core/QuantumMachine/MPSQVM/QuantumStateMPS.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "support/EngineGates.h"
#include "support/StateVectorReference.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

namespace {

using namespace Zorvex3;
using tavrin_test::Amplitudes;
using tavrin_test::thrown_text;
using Sizes = std::vector<size_t>;
using cd = std::complex<double>;

// H is the balanced-superposition amplitude: H * H = 0.5, so {H, H} has probability 0.5 on each
// basis state and a total norm of one.
const double H = 1 / std::sqrt(2.0);

// Builds an n-qubit chain from a full amplitude vector; the case tables pass n = 1 for two
// amplitudes and n = 2 for four.
QStateMPS state_of(size_t n, const Amplitudes& amplitudes)
{
    QStateMPS mps;
    mps.init_state(n, amplitudes);
    return mps;
}

/// A 6-qubit state whose layout is not the identity, on both engines.
struct ScrambledPair {
    tavrin_test::LoadedDriver<QStateMPS> mps{6, {}};
    tavrin_test::LoadedDriver<QStateCPU<double>> cpu{6, {}};
    // Both engines get the same 30 gates from one fixed seed, so they hold the same state and the
    // CPU engine's amplitudes can serve as the reference for the chain.
    ScrambledPair()
    {
        std::mt19937 engine(31);
        for (const auto& gate : tavrin_test::random_unitary_gates(engine, 30, 6)) {
            mps.process_gate(gate);
            cpu.process_gate(gate);
        }
    }
};

/// <Z on every listed qubit> from the amplitudes: the parity of the listed bits.
double z_string(const Amplitudes& state, const Sizes& qubits)
{
    // Each basis index adds its probability, signed -1 when an odd number of the listed bits are
    // set; e.g. qubits {0, 1} on the Bell state {H, 0, 0, H}: indices 0 and 3 both have even
    // parity, so the sum is 0.5 + 0.5 = 1.
    double sum = 0;
    for (size_t i = 0; i < state.size(); ++i) {
        int parity = 0;
        for (const size_t q : qubits)
            parity ^= static_cast<int>((i >> q) & 1);
        sum += (parity ? -1.0 : 1.0) * std::norm(state[i]);
    }
    return sum;
}

TEST(QStateMPSExpectation, PauliZOfKnownStates)
{
    // Bit q of an amplitude's index is qubit q: in "|10>" index 2 has qubit 1 set, so Z on qubit 1
    // is -1 and Z on qubit 0 is +1.
    const struct {
        const char* name;
        Amplitudes state;
        size_t qubit;
        double z;
    } cases[] = {
        {"|0>", {1, 0}, 0, 1.0},
        {"X|0>", {0, 1}, 0, -1.0},
        {"H|0>", {H, H}, 0, 0.0},
        {"Bell, qubit 0", {H, 0, 0, H}, 0, 0.0},
        {"Bell, qubit 1", {H, 0, 0, H}, 1, 0.0},
        {"|10>, qubit 1", {0, 0, 1, 0}, 1, -1.0},
        {"|10>, qubit 0", {0, 0, 1, 0}, 0, 1.0},
    };
    for (const auto& c : cases) {
        const QStateMPS mps = state_of(c.state.size() == 2 ? 1 : 2, c.state);
        // The absolute value of the complex difference is taken, so a stray imaginary part fails
        // the check as well as a wrong real part.
        EXPECT_NEAR(std::abs(mps.expectation_value_pauli({c.qubit}) - cd(c.z)), 0.0, 1e-15) << c.name;
    }
    QStateMPS zeros;
    // With an empty amplitude list the chain starts in all zeros, so every single-qubit Z must
    // come out exactly 1.
    zeros.init_state(5, {});
    for (size_t q = 0; q < 5; ++q)
        EXPECT_EQ(zeros.expectation_value_pauli({q}), cd(1.0));
}

TEST(QStateMPSExpectation, PauliZFollowsTheQubitThroughAScrambledLayout)
{
    ScrambledPair pair;
    // The qubit-to-site layout must really be scrambled, or the loop below would not show that
    // each qubit is found at its current site.
    ASSERT_NE(pair.mps.state().qubits_order(), (Sizes{0, 1, 2, 3, 4, 5}));
    const Amplitudes state = pair.cpu.state().get_state_vector();
    for (const Sizes& qubits : {Sizes{0}, Sizes{3}, Sizes{5}, Sizes{4, 1}, Sizes{0, 5, 2}})
        EXPECT_NEAR(std::abs(pair.mps.state().expectation_value_pauli(qubits) - cd(z_string(state, qubits))), 0.0,
                    1e-12)
            << qubits.size() << " from " << qubits[0];
    // Both Bell components have even parity on qubits {0, 1}, so Z0 Z1 is +1.
    EXPECT_NEAR(state_of(2, {H, 0, 0, H}).expectation_value_pauli({0, 1}).real(), 1.0, 1e-15);
}

TEST(QStateMPSExpectation, TransferPairsTheLastGivenPauliWithTheFirstListedSite)
{
    // |psi> = |+> on qubit 1 and |1> on qubit 0 (identity layout after sorting).
    QStateMPS mps = state_of(2, {0, H, 0, H});
    // After sorting, site i holds qubit i, so the site lists below name qubits directly.
    mps.move_all_qubits_to_sorted_ordering();
    // Paulis (X, Z) reversed pair Z with site 0 and X with site 1: <Z_0 X_1> = -1 * 1.
    EXPECT_NEAR(std::abs(mps.expectation_value_pauli_internal({0, 1}, {X, Z}, 0, 1, 0) - cd(-1.0)), 0.0, 1e-14);
    // With the sites swapped, X lands on qubit 0, which is in |1>, so the value is 0.
    EXPECT_NEAR(std::abs(mps.expectation_value_pauli_internal({1, 0}, {X, Z}, 0, 1, 0) - cd(0.0)), 0.0, 1e-14);
    // One listed site and a filler: the filler takes I.
    EXPECT_NEAR(std::abs(mps.expectation_value_pauli_internal({1, 0}, {X}, 0, 1, 1) - cd(1.0)), 0.0, 1e-14);
    // One Pauli for two sites, with the last argument 0, is refused.
    EXPECT_THROW(mps.expectation_value_pauli_internal({0, 1}, {Z}, 0, 1, 0), std::invalid_argument);
    // A repeated site is refused.
    EXPECT_THROW(mps.expectation_value_pauli_internal({0, 0}, {Z, Z}, 0, 1, 0), std::invalid_argument);
    // A gate type that is not a Pauli is refused, with the message checked word for word.
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] {
                  mps.expectation_value_pauli_internal({0, 1}, {GateType::H, Z}, 0, 1, 0);
              }),
              "illegal gate for contract_with_self");
}

TEST(QStateMPSExpectation, MatrixExpectationIsTheSquaredNormOfTheImage)
{
    const GateMatrix identity = {1, 0, 0, 1}, one_one = {0, 0, 0, 1};
    // The expected value is ||M psi||^2; e.g. |1><1| on {H, H} gives M psi = (0, H), and H^2 =
    // 0.5.
    const struct {
        const char* name;
        Amplitudes state;
        Sizes qubits;
        GateMatrix matrix;
        double expected;
    } cases[] = {
        {"identity", {H, 0, 0, H}, {1}, identity, 1.0},
        {"|1><1| after X", {0, 1}, {0}, one_one, 1.0},
        {"|1><1| after H", {H, H}, {0}, one_one, 0.5},
        {"|11><11| on Bell", {H, 0, 0, H}, {0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0.5},
        // Only q1 set: the first listed qubit is the matrix's low bit, so
        // |01><01| (index 1) names q1 = 1 when listed {q1, q0}.
        {"|01><01| listed {1, 0}", {0, 0, 1, 0}, {1, 0}, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1.0},
        {"|01><01| listed {0, 1}", {0, 0, 1, 0}, {0, 1}, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
    };
    for (const auto& c : cases) {
        const QStateMPS mps = state_of(c.state.size() == 2 ? 1 : 2, c.state);
        // A mutable copy of the const case entry is what the call receives.
        GateMatrix matrix = c.matrix;
        EXPECT_NEAR(mps.get_expectation_value(c.qubits, matrix), c.expected, 1e-15) << c.name;
    }
}

TEST(QStateMPSExpectation, MatrixExpectationMatchesTheCpuEngineInEveryOrder)
{
    ScrambledPair pair;
    std::mt19937 engine(4);
    std::normal_distribution<double> normal;
    for (const Sizes& qubits : {Sizes{4}, Sizes{0, 5}, Sizes{5, 0}, Sizes{3, 1}, Sizes{2, 3}}) {
        // The random complex entries make a matrix that is not unitary, so ||K psi||^2 checks the
        // norm itself, not just that unitaries keep it at 1; {0, 5} and {5, 0} both appear, so the
        // qubit order of the matrix is checked too.
        GateMatrix kraus(qubits.size() == 1 ? 4 : 16);
        for (auto& entry : kraus)
            entry = {normal(engine), normal(engine)};
        // Each engine gets its own copy of the same matrix.
        GateMatrix for_cpu = kraus;
        EXPECT_NEAR(pair.mps.state().get_expectation_value(qubits, kraus),
                    pair.cpu.state().get_expectation_value(qubits, for_cpu), 1e-10)
            << qubits.front() << "," << qubits.back();
    }
    // After all the expectation calls, the two engines must still hold the same amplitudes.
    const Amplitudes before = pair.cpu.state().get_state_vector();
    EXPECT_LT(tavrin_test::max_distance(pair.mps.state().get_state_vector(), before), 1e-10);
}

TEST(QStateMPSExpectation, WrongQubitCountsAndRepeatsAreReported)
{
    QStateMPS mps = state_of(3, tavrin_test::random_state(3, 2));
    GateMatrix two(16), one = {1, 0, 0, 1};
    // Captures what is written to stderr; each failure is expected to leave a line of the form
    // "function message", checked below.
    tavrin_test::StderrCapture report;
    // Three qubits with a 16-entry (two-qubit) matrix is a count mismatch.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  mps.get_expectation_value({0, 1, 2}, two);
              }),
              "expectation_value param error");
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { mps.get_expectation_value({}, one); }),
              "expectation_value param error");
    // A repeated qubit fails with a different message, "insert error".
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { mps.get_expectation_value({2, 2}, two); }), "insert error");
    const std::string text = report.text();
    EXPECT_NE(text.find("get_expectation_value expectation_value param error"), std::string::npos);
    EXPECT_NE(text.find("insert insert error"), std::string::npos);
    // Qubit 3 is beyond n = 3, and a 16-entry matrix on one qubit is refused; both throw
    // invalid_argument, not runtime_error.
    EXPECT_THROW(mps.get_expectation_value({3}, one), std::invalid_argument);
    EXPECT_THROW(mps.get_expectation_value({0}, two), std::invalid_argument);
    EXPECT_THROW(mps.expectation_value_pauli({}), std::invalid_argument);
}

} // namespace
