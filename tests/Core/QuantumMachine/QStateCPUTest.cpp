// The amplitude store of the CPU state engine: initial states, precision
// conversion, read-back and the norm check.
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"

#include <algorithm>

#include <omp.h>

#include <gtest/gtest.h>

#include "support/ScopedThreads.h"
#include "support/StateVectorReference.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

namespace {

using Zorvex3::GateMatrix;
using Zorvex3::QStateCPU;
using cd = std::complex<double>;

// A two-qubit state whose four amplitudes each have squared modulus 0.25, so its norm is 1.
const GateMatrix FOUR = {cd(0.5, 0), cd(0, 0.5), cd(-0.5, 0), cd(0, -0.5)};

TEST(QStateCPU, FreshEngineStartsInAllZeros)
{
    QStateCPU<double> engine(3);
    engine.init_state();
    // Three qubits give 8 amplitudes with the 1 at index 0.
    EXPECT_EQ(engine.get_state_vector(), (GateMatrix{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(engine.qubits_num(), 3u);
    engine.set_qubits_num(64);
    // 64 qubits is refused with invalid_argument.
    EXPECT_THROW(engine.init_state(), std::invalid_argument);
}

// States of 2 MiB and more are made in fresh memory faulted in by the team:
// a new size starts cleared, whatever the old buffer held, and a held state
// of another size is copied whole.
TEST(QStateCPU, LargeStatesOfANewSizeStartClearedAndCopyWhole)
{
    const tavrin_test::ScopedThreads threads(4);
    QStateCPU<double> engine(18);
    engine.init_state();
    // Filling the old buffer with non-zero values lets the checks below prove that the 19-qubit
    // state does not reuse them.
    for (auto& a : engine.current_state())
        a = cd(0.25, -1);
    engine.set_qubits_num(19);
    engine.init_state();
    const auto& cleared = engine.current_state();
    ASSERT_EQ(cleared.size(), size_t{1} << 19);
    EXPECT_EQ(cleared[0], cd(1, 0));
    EXPECT_EQ(std::count(cleared.begin() + 1, cleared.end(), cd(0, 0)), (1 << 19) - 1);

    GateMatrix held(size_t{1} << 18);
    // These values are not normalised, and init_state with a given state still takes them.
    for (size_t i = 0; i < held.size(); ++i)
        held[i] = cd(static_cast<double>(i % 7), -static_cast<double>(i % 5));
    engine.init_state(18, held);
    EXPECT_EQ(engine.get_state_vector(), held);
    // After the current state is overwritten, init_state() copies the held one back.
    engine.current_state().assign(engine.current_state().size(), cd(3, 3));
    engine.init_state();
    EXPECT_EQ(engine.get_state_vector(), held);

    QStateCPU<float> single(20);
    single.init_state();
    EXPECT_EQ(single.current_state()[0], std::complex<float>(1, 0));
    EXPECT_EQ(std::count(single.current_state().begin(), single.current_state().end(), std::complex<float>(0, 0)),
              (1 << 20) - 1);
}

TEST(QStateCPU, HeldInitialStateIsRestoredUntilDropped)
{
    QStateCPU<double> engine;
    engine.init_state(2, FOUR);
    GateMatrix unread(4);
    engine._X(0);
    // _H takes a second matrix argument that this test never inspects.
    engine._H(1, unread);
    ASSERT_NE(engine.get_state_vector(), FOUR);
    engine.init_state();
    EXPECT_EQ(engine.get_state_vector(), FOUR);

    // An empty state starts from all zeros, and later calls to init_state() keep returning all
    // zeros.
    engine.init_state(2, {});
    EXPECT_EQ(engine.get_state_vector(), (GateMatrix{1, 0, 0, 0}));
    engine.init_state();
    EXPECT_EQ(engine.get_state_vector(), (GateMatrix{1, 0, 0, 0}));

    engine.init_state(2, FOUR);
    // Once holding is disabled, init_state() falls back to all zeros instead of restoring FOUR.
    engine.disable_holding_init_state();
    engine.init_state();
    EXPECT_EQ(engine.get_state_vector(), (GateMatrix{1, 0, 0, 0}));
}

TEST(QStateCPU, StateOfWrongLengthIsRefusedAndTheHeldOneKept)
{
    QStateCPU<double> engine;
    engine.init_state(2, FOUR);
    engine._X(1);
    const GateMatrix before = engine.get_state_vector();
    // 8 amplitudes for 2 qubits are refused, leaving the qubit count, the current state and the
    // held state untouched.
    EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([&] { engine.init_state(2, GateMatrix(8, 0.25)); }),
              "Error: init_state size.");
    EXPECT_EQ(engine.qubits_num(), 2u);
    EXPECT_EQ(engine.get_state_vector(), before);
    engine.init_state();
    EXPECT_EQ(engine.get_state_vector(), FOUR);
}

TEST(QStateCPU, HeldStateSetsTheQubitCountWhenItIsLonger)
{
    GateMatrix eight(8);
    for (size_t i = 0; i < 8; ++i)
        eight[i] = cd(static_cast<double>(i), -1);
    QStateCPU<double> engine;
    engine.init_state(3, eight);
    // A held state longer than 2^qubits wins: init_state() restores all 8 amplitudes and sets the
    // count back to 3.
    engine.set_qubits_num(2);
    engine.init_state();
    EXPECT_EQ(engine.get_state_vector(), eight);
    EXPECT_EQ(engine.qubits_num(), 3u);

    engine._X(2);
    const GateMatrix before = engine.get_state_vector();
    // A count above the held state's cannot be satisfied, so init_state() throws, logs to stderr,
    // keeps the count of 4 and leaves the state as it was.
    engine.set_qubits_num(4);
    tavrin_test::StderrCapture err;
    EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([&] { engine.init_state(); }),
              "init_state qubits num error.");
    EXPECT_NE(err.text().find(" init_state init_state qubits num error.\n"), std::string::npos) << err.text();
    EXPECT_EQ(engine.qubits_num(), 4u);
    EXPECT_EQ(engine.get_state_vector(), before);
}

TEST(QStateCPU, SinglePrecisionRoundsInAndWidensOutExactly)
{
    const tavrin_test::ScopedParallelMinItems every_thread_takes_a_block(64);
    QStateCPU<float> engine;
    // 1024 amplitudes at 64 items a thread take the parallel conversion.
    GateMatrix tenths(1024, cd(0.1, -0.3));
    engine.init_state(10, tenths);
    for (const cd a : engine.get_state_vector())
        ASSERT_EQ(a, cd(static_cast<double>(0.1f), static_cast<double>(-0.3f)));
    EXPECT_EQ(engine.convert({cd(1.0 / 3, 2.0 / 3)})[0], std::complex<float>(1.0f / 3, 2.0f / 3));
}

TEST(QStateCPU, VerifyStateAcceptsUnitNormsOnly)
{
    QStateCPU<double> engine;
    // Squared norms of 1 pass; {1, 1} has squared norm 2 and is refused.
    EXPECT_NO_THROW(engine._verify_state({1, 0}));
    EXPECT_NO_THROW(engine._verify_state({0.6, cd(0, 0.8)}));
    EXPECT_NO_THROW(engine._verify_state(tavrin_test::random_state(11, 3)));
    EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([&] {
                  engine._verify_state({1, 1});
              }),
              "Error: init_state state.");
}

TEST(QStateCPU, VectorizeMatrixTransposesTheSquareBlock)
{
    const QStateCPU<double> engine;
    const cd a = 1, b = 2, c = cd(0, 3), d = 4, e = 5;
    // Row-major [a b; c d] comes out column-major as a c b d; a fifth entry outside the 2 by 2
    // block becomes 0, and an empty input stays empty.
    EXPECT_EQ(engine.vectorize_matrix({a, b, c, d}), (GateMatrix{a, c, b, d}));
    EXPECT_EQ(engine.vectorize_matrix({a, b, c, d, e}), (GateMatrix{a, c, b, d, 0}));
    EXPECT_EQ(engine.vectorize_matrix({}), GateMatrix{});
}

TEST(QStateCPU, ThreadCountGivesEveryThreadItsShareOfItems)
{
    const tavrin_test::ScopedThreads eight(8);
    const tavrin_test::ScopedParallelMinItems share(1000);
    const struct {
        size_t items;
        int threads;
    } cases[] = {{0, 1}, {999, 1}, {1999, 1}, {2000, 2}, {7999, 7}, {8000, 8}, {1'000'000, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(QStateCPU<double>::_omp_thread_num(c.items), c.threads) << c.items;
    // Inside a region the enclosing team already has the cores.
    int nested = 0;
#pragma omp parallel num_threads(2)
#pragma omp single
    // Called inside a parallel region, the count is 1 however many items there are.
    nested = QStateCPU<double>::_omp_thread_num(1'000'000);
    EXPECT_EQ(nested, 1);
}

TEST(QStateCPU, CopiesAreIndependent)
{
    QStateCPU<double> engine;
    engine.init_state(2, FOUR);
    QStateCPU<double> copy = engine;
    copy._X(0);
    EXPECT_EQ(engine.get_state_vector(), FOUR);
    // The copy also keeps its own held initial state, so restoring it gives FOUR.
    copy.init_state();
    EXPECT_EQ(copy.get_state_vector(), FOUR);
}

} // namespace
