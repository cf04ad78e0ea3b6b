// Measurement on the matrix-product state: collapses draw for draw against the
// CPU engine, the cut a measurement leaves, and the sampler.
#include "Core/QuantumMachine/MPSQVM/QuantumStateMPS.h"

#include <cmath>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "support/EngineGates.h"
#include "support/MPSCanonicalForm.h"
#include "support/ScopedThreads.h"
#include "support/SeededRandom.h"
#include "support/StateVectorReference.h"

namespace {

using namespace Zorvex3;
using tavrin_test::Amplitudes;
using tavrin_test::max_distance;
using Sizes = std::vector<size_t>;
using Samples = std::vector<std::vector<size_t>>;

// The fixture is SeededRandom. The test bodies call set_random_seed directly, so their random
// draws repeat from run to run.
class QStateMPSMeasure : public tavrin_test::SeededRandom {};

// 1/sqrt(2) ≈ 0.7071. It is each entry of the Hadamard matrix, up to sign, and each amplitude of
// the Bell and GHZ states used here.
const double H = 1 / std::sqrt(2.0);

// Builds (|0…0> + |1…1>)/sqrt(2) on n qubits. It applies H to qubit 0, then a CNOT from each qubit
// to the next, so each qubit copies qubit 0. With n = 1 the loop does not run and the state stays
// |+>.
QStateMPS ghz(size_t n)
{
    QStateMPS mps;
    mps.init_state(n, {});
    GateMatrix h = {H, H, H, -H};
    mps.apply_single_gate(0, h, false, GateType::H);
    // Writing q + 1 < n instead of q < n - 1 avoids a size_t underflow when n is 0.
    for (size_t q = 0; q + 1 < n; ++q) {
        GateMatrix cnot = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
        mps.apply_double_gate(q, q + 1, cnot, false, CNOT);
    }
    return mps;
}

TEST_F(QStateMPSMeasure, BasisStatesGiveTheirBitsAndStayAsTheyAre)
{
    QStateMPS mps;
    mps.init_state(3, {});
    // On |000> every qubit reads 0.
    for (size_t q = 0; q < 3; ++q)
        EXPECT_FALSE(mps.apply_measure(q));
    GateMatrix x = {0, 1, 1, 0};
    mps.apply_single_gate(1, x, false, X);
    // After X on qubit 1 the state is |010>, index 2. Qubit 1 reads 1 and qubit 2 reads 0, and the
    // amplitudes stay exactly that basis state.
    EXPECT_TRUE(mps.apply_measure(size_t{1}));
    EXPECT_FALSE(mps.qubit_measure(2));
    EXPECT_EQ(mps.get_state_vector(), (Amplitudes{0, 0, 1, 0, 0, 0, 0, 0}));

    QStateMPS one;
    // |+> can give either outcome. Whichever outcome comes up, the state must collapse to the
    // matching basis vector.
    one.init_state(1, {H, H});
    const bool outcome = one.measure_one_collapsing(0);
    EXPECT_LT(max_distance(one.get_state_vector(), outcome ? Amplitudes{0, 1} : Amplitudes{1, 0}), 1e-15);
}

TEST_F(QStateMPSMeasure, BellPairGivesEqualOutcomesAndLeavesAProductCut)
{
    std::map<size_t, int> seen;
    // Each run draws anew. Across the 16 runs both outcomes must appear, not only equal pairs.
    for (int run = 0; run < 16; ++run) {
        QStateMPS bell;
        bell.init_state(2, {H, 0, 0, H});
        const Sizes outcomes = bell.apply_measure(Sizes{0, 1});
        ASSERT_EQ(outcomes.size(), 2u);
        EXPECT_EQ(outcomes[0], outcomes[1]);
        // After both qubits are measured the state is a product, so its single bond shrinks to
        // dimension 1.
        EXPECT_EQ(bell.bond_dimensions(), Sizes{1});
        ++seen[outcomes[0]];
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(QStateMPSMeasure, CollapsesMatchTheCpuEngineDrawForDraw)
{
    // Gates between distant qubits leave a layout that each measurement sorts first.
    std::mt19937 engine(12);
    // The gate list is drawn once from engine seed 12. It is replayed on both engines under every
    // measurement seed.
    const auto gates = tavrin_test::random_unitary_gates(engine, 40, 6);
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        tavrin_test::LoadedDriver<QStateMPS> mps(6, {});
        tavrin_test::LoadedDriver<QStateCPU<double>> cpu(6, {});
        for (size_t i = 0; i < gates.size(); ++i) {
            mps.process_gate(gates[i]);
            cpu.process_gate(gates[i]);
            // A measurement follows every eighth gate, at i = 7, 15, 23, 31 and 39. These measure
            // qubits i % 6, which are 1, 3, 5, 1 and 3.
            if (i % 8 != 7)
                continue;
            const size_t q = i % 6;
            // Both engines are given the same seed just before their measurement. They then draw
            // the same number, so their outcomes and collapsed states must agree.
            set_random_seed(seed * 100 + i);
            const bool mps_outcome = mps.state().apply_measure(q);
            set_random_seed(seed * 100 + i);
            EXPECT_EQ(mps_outcome, cpu.state().apply_measure(q)) << "gate " << i;
            // The layout is back to the identity after each measurement.
            EXPECT_EQ(mps.state().qubits_order(), (Sizes{0, 1, 2, 3, 4, 5}));
            EXPECT_LT(max_distance(mps.state().get_state_vector(), cpu.state().get_state_vector()), 1e-10);
            // The chain must stay canonical after the collapse and renormalisation.
            tavrin_test::expect_canonical(mps.state());
        }
    }
}

TEST_F(QStateMPSMeasure, SamplerCountsFollowTheProbabilitiesAndLeaveThemUnchanged)
{
    std::mt19937 engine(5);
    tavrin_test::LoadedDriver<QStateMPS> driver(5, {});
    for (const auto& gate : tavrin_test::random_unitary_gates(engine, 20, 5))
        driver.process_gate(gate);
    QStateMPS& mps = driver.state();
    // In each sample, entry j is qubit listed[j]. Entry j becomes bit j of the count index, the
    // same order pmeasure uses for its outcomes.
    Sizes listed = {4, 1, 2};
    std::vector<double> before;
    mps.pmeasure(listed, before);
    const Amplitudes state = mps.get_state_vector();

    const int shots = 2000;
    const Samples samples = mps.measure_all_noncollapsing(listed, shots);
    ASSERT_EQ(samples.size(), static_cast<size_t>(shots));
    std::vector<int> counts(8, 0);
    for (const auto& sample : samples) {
        ASSERT_EQ(sample.size(), 3u);
        ++counts[sample[0] | sample[1] << 1 | sample[2] << 2];
    }
    for (size_t outcome = 0; outcome < 8; ++outcome) {
        // The tolerance is five binomial standard errors plus 1e-3. The 1e-3 gives slack where p
        // is 0 and sigma is 0. For example, p = 0.25 gives sigma ≈ 0.0097 and a tolerance of ≈
        // 0.049.
        const double p = before[outcome], sigma = std::sqrt(p * (1 - p) / shots);
        EXPECT_NEAR(counts[outcome] / double(shots), p, 5 * sigma + 1e-3) << outcome;
    }
    std::vector<double> after;
    // Sampling does not collapse anything: the probabilities and the amplitudes must come back
    // unchanged.
    mps.pmeasure(listed, after);
    for (size_t outcome = 0; outcome < 8; ++outcome)
        EXPECT_NEAR(after[outcome], before[outcome], 1e-12);
    EXPECT_LT(max_distance(mps.get_state_vector(), state), 1e-12);

    // Zero shots gives an empty list.
    EXPECT_TRUE(mps.measure_all_noncollapsing(listed, 0).empty());
    QStateMPS zeros;
    zeros.init_state(4, {});
    // On |0000> every sample is 0 for each listed qubit, returned in the listed order 3 then 0.
    for (const auto& sample : zeros.measure_all_noncollapsing({3, 0}, 20))
        EXPECT_EQ(sample, (Sizes{0, 0}));
}

TEST_F(QStateMPSMeasure, SamplesRepeatUnderOneSeedWhateverTheThreadCount)
{
    // Large enough for the sampler to take threads.
    QStateMPS chain = ghz(20);
    // The thread team lasts only for the call, and the seed is reset to 99 each time. Two calls
    // therefore differ only in thread count.
    const auto sample_with = [&](int threads) {
        const tavrin_test::ScopedThreads team(threads);
        set_random_seed(99);
        return chain.measure_all_noncollapsing({19, 0, 7}, 200);
    };
    const Samples one = sample_with(1);
    // Four threads must give exactly the single-thread samples.
    EXPECT_EQ(sample_with(4), one);
    int ones = 0;
    for (const auto& sample : one) {
        // In a GHZ state, qubits 19, 0 and 7 always agree.
        EXPECT_TRUE(sample == (Sizes{0, 0, 0}) || sample == (Sizes{1, 1, 1}));
        ones += static_cast<int>(sample[0]);
    }
    // About half of the 200 shots should be all ones, so the count must lie between 50 and 150.
    EXPECT_GT(ones, 50);
    EXPECT_LT(ones, 150);
}

TEST_F(QStateMPSMeasure, ChainBuiltFromAVectorIsSortedByItsFirstMeasurement)
{
    const Amplitudes start = tavrin_test::random_state(4, 8);
    QStateMPS mps;
    mps.init_state(4, start);
    // A chain split from a vector starts reversed, with qubit 3 on site 0.
    EXPECT_EQ(mps.qubits_order(), (Sizes{3, 2, 1, 0}));
    // Measuring any one qubit leaves the layout sorted.
    mps.apply_measure(size_t{2});
    EXPECT_EQ(mps.qubits_order(), (Sizes{0, 1, 2, 3}));
    tavrin_test::expect_canonical(mps);
}

} // namespace
