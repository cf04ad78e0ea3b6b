// Measurement, reset and probabilities of the GPU engine.
#if ZORVEX_GPU_ENGINE

#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumMachine/GPUQVM/DeviceQPU.h"
#include "Core/QuantumMachine/GPUQVM/QStateGPU.h"
#include "GpuTestSupport.h"
#include "Utils/RandomEngine.h"
#include "support/StateVectorReference.h"
#include "support/ThrownText.h"

namespace {

using gpu_test::amplitude_bytes;
using gpu_test::HostDevices;
using tavrin_test::Amplitudes;
using tavrin_test::max_distance;
using tavrin_test::random_state;
using tavrin_test::thrown_text;

// Five qubits give 32 amplitudes; three 12-amplitude devices hold them as slices of 12, 12 and 8.
const std::vector<std::pair<const char*, std::vector<size_t>>> kLayouts = {
    {"one device", {amplitude_bytes(32)}},
    {"three devices", {amplitude_bytes(12), amplitude_bytes(12), amplitude_bytes(12)}},
};

// The seed is fixed before each test and cleared after it, so each test's draws repeat from run to
// run and no seed leaks into other tests.
class DeviceQPUMeasure : public ::testing::Test {
protected:
    void SetUp() override { Zorvex3::set_random_seed(2024); }
    void TearDown() override { Zorvex3::clear_random_seed(); }
};

// measure_outcome returns true for outcome 1. By these cases it gives outcome 0 only when the draw
// is at most p0 and p0 is above zero.
TEST_F(DeviceQPUMeasure, OutcomeZeroNeedsAPositiveProbability)
{
    const struct {
        double draw;
        double p0;
        bool outcome;
    } cases[] = {
        {0.0, 0.0, true},                          // a draw of 0 against p0 = 0 must not pick outcome 0
        {0.0, 1e-300, false},   {0.5, 0.5, false}, // a draw equal to p0 gives 0
        {0.5000001, 0.5, true}, {0.999, 1.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceQPU::measure_outcome(c.draw, c.p0), c.outcome) << c.draw << " against " << c.p0;
}

TEST_F(DeviceQPUMeasure, CollapsesOntoTheOutcomeAndRenormalises)
{
    for (const auto& [layout, budgets] : kLayouts) {
        SCOPED_TRACE(layout);
        HostDevices devices(budgets);
        QStateGPU engine;
        const auto start = random_state(5, 6);
        for (size_t q = 0; q < 5; ++q) {
            SCOPED_TRACE(q);
            engine.init_state(5, start);
            // Each qubit is measured from the same start, and the outcome of the seeded draw picks
            // which half of the state survives.
            const bool outcome = engine.apply_measure(q);
            // Independent truth: keep the amplitudes with bit q equal to the outcome, scale to norm 1.
            Amplitudes expected = start;
            double kept = 0;
            for (size_t j = 0; j < expected.size(); ++j) {
                // Bit q of index j is qubit q's value in that basis state; amplitudes of the other
                // outcome are zeroed.
                if (((j >> q) & 1) != static_cast<size_t>(outcome))
                    expected[j] = 0;
                kept += std::norm(expected[j]);
            }
            // Dividing by the square root of the kept probability brings the norm back to 1.
            for (auto& a : expected)
                a /= std::sqrt(kept);
            EXPECT_LE(max_distance(engine.get_state_vector(), expected), 1e-12);
        }
    }
}

TEST_F(DeviceQPUMeasure, OutcomesFollowTheProbabilities)
{
    // RY(theta) |0>: outcome 1 with probability sin^2(theta / 2) = 0.3.
    const double p1 = 0.3;
    // theta = 2 asin(sqrt 0.3), so |0> carries cos^2(theta/2) = 0.7 and |1> carries sin^2(theta/2)
    // = 0.3.
    const double theta = 2 * std::asin(std::sqrt(p1));
    const std::vector<std::complex<double>> start = {std::cos(theta / 2), std::sin(theta / 2)};
    HostDevices devices({amplitude_bytes(2)});
    QStateGPU engine;
    // With 4000 shots the expected count of ones is 1200, with a standard deviation of sqrt(4000 *
    // 0.3 * 0.7), about 29, so the check below allows about 116 either way.
    const int shots = 4000;
    int ones = 0;
    for (int shot = 0; shot < shots; ++shot) {
        // Measurement collapses the state, so each shot starts again from the prepared one.
        engine.init_state(1, start);
        ones += engine.apply_measure(0) ? 1 : 0;
    }
    // Four standard deviations of the binomial count.
    EXPECT_NEAR(ones, p1 * shots, 4 * std::sqrt(shots * p1 * (1 - p1)));
}

TEST_F(DeviceQPUMeasure, ResetLeavesTheQubitAtZero)
{
    for (const auto& [layout, budgets] : kLayouts) {
        SCOPED_TRACE(layout);
        HostDevices devices(budgets);
        QStateGPU engine;
        // Qubits 3 and 4 are 1; qubits 0 and 1 carry a superposition that reset keeps.
        std::vector<std::complex<double>> start(32, 0);
        // Index 24 is binary 11000 and 27 is 11011: bits 3 and 4 are set in both, with qubits 0
        // and 1 at 00 or 11.
        start[24] = 0.6;
        start[27] = {0, 0.8};
        engine.init_state(5, start);
        engine.apply_reset(3);
        std::vector<std::complex<double>> expected(32, 0);
        // Reset clears bit 3, so 24 becomes 16 and 27 becomes 19, each amplitude keeping its value
        // and phase.
        expected[16] = 0.6;
        expected[19] = {0, 0.8};
        EXPECT_LE(max_distance(engine.get_state_vector(), expected), 1e-15);
    }
}

TEST_F(DeviceQPUMeasure, QubitsOutsideTheStateAreRefused)
{
    HostDevices devices({amplitude_bytes(8)});
    QStateGPU engine;
    engine.init_state(3, {});
    // 3 is one past the last qubit of the state; 64 and 1000 are far past it.
    for (const size_t q : {3u, 64u, 1000u}) {
        SCOPED_TRACE(q);
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { engine.apply_measure(q); }), "qubit measure error.");
    }
}

TEST_F(DeviceQPUMeasure, ProbabilitiesAddIntoTheGivenVector)
{
    for (const auto& [layout, budgets] : kLayouts) {
        SCOPED_TRACE(layout);
        HostDevices devices(budgets);
        QStateGPU engine;
        // |q1 q0>: 0.1 |00> + 0.2 |01> + 0.3 |10> + 0.4 |11> in probability,
        // with qubits 3 and 4 set (the last slice of three devices).
        std::vector<std::complex<double>> start(32, 0);
        // Amplitudes 24 to 27 have qubits 0 and 1 at 00, 01, 10 and 11. Their phases differ, yet
        // only the magnitudes may count.
        start[24] = std::sqrt(0.1);
        start[25] = std::sqrt(0.2);
        start[26] = {0, std::sqrt(0.3)};
        start[27] = -std::sqrt(0.4);
        engine.init_state(5, start);

        // The first listed qubit is bit zero of the result index. With order {1, 0}, entry 1 has
        // qubit 1 set and reads 0.3 from amplitude 26; entry 2 has qubit 0 set and reads 0.2 from
        // amplitude 25.
        std::vector<size_t> order = {1, 0};
        // The vector starts empty and comes back with four entries.
        std::vector<double> probs;
        engine.pmeasure(order, probs);
        // Entry 1 is qubit 1 = 1 and qubit 0 = 0.
        ASSERT_EQ(probs.size(), 4u);
        EXPECT_NEAR(probs[0], 0.1, 1e-15);
        EXPECT_NEAR(probs[1], 0.3, 1e-15);
        EXPECT_NEAR(probs[2], 0.2, 1e-15);
        EXPECT_NEAR(probs[3], 0.4, 1e-15);

        std::vector<size_t> one = {0};
        // Probabilities are added to what the vector already holds. Qubit 0 at 0 carries 0.1 + 0.3
        // = 0.4 and at 1 carries 0.6, giving 1.4 and 2.6.
        std::vector<double> filled = {1.0, 2.0};
        engine.pmeasure(one, filled);
        EXPECT_NEAR(filled[0], 1.4, 1e-15);
        EXPECT_NEAR(filled[1], 2.6, 1e-15);

        // An empty qubit list gives a single entry, the total probability 1, added here to 0.5.
        std::vector<size_t> none;
        std::vector<double> total = {0.5};
        engine.pmeasure(none, total);
        ASSERT_EQ(total.size(), 1u);
        EXPECT_NEAR(total[0], 1.5, 1e-15);
    }
}

} // namespace

#endif
