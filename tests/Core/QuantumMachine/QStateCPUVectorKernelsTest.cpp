// The fused multiply-add kernels of dense gates on three to five targets, in
// 256-bit registers (CPUAvx2) and in 512-bit registers (CPUAvx512), called
// directly. Every amplitude is checked bit for bit against the fused
// multiply-add chain worked out one amplitude at a time
// (support/DenseGateReference.h).
#include "Core/QuantumMachine/CPUQVM/CPUAvx2.h"
#include "Core/QuantumMachine/CPUQVM/CPUAvx512.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumMachine/CPUQVM/Avx2Support.h"
#include "Core/QuantumMachine/StateEngine.h"
#include "support/DenseGateReference.h"
#include "support/StateVectorReference.h"

namespace {

using Zorvex3::GateMatrix;
template <typename T> using Amplitudes = std::vector<std::complex<T>>;

/// The kernels of one register width: their class, the processor check they
/// need and their lane qubits (those that select an amplitude within a register).
struct Avx2Kernels {
    template <typename T> using Simd = Zorvex3::CPUAvx2<Amplitudes<T>, T>;
    static bool usable() { return Zorvex3::is_supported_avx2(); }
    template <typename T> static size_t lane_qubits() { return sizeof(T) == 8 ? 2 : 3; }
};

struct Avx512Kernels {
    template <typename T> using Simd = Zorvex3::CPUAvx512<Amplitudes<T>, T>;
    static bool usable() { return Zorvex3::is_supported_avx512(); }
    template <typename T> static size_t lane_qubits() { return sizeof(T) == 8 ? 3 : 4; }
};

template <typename Kernels> class QStateCPUVectorKernels : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Kernels::usable())
            GTEST_SKIP() << "this processor cannot run these kernels";
    }
};

using KernelSets = ::testing::Types<Avx2Kernels, Avx512Kernels>;
TYPED_TEST_SUITE(QStateCPUVectorKernels, KernelSets);

template <typename Kernels, typename T>
void apply_simd(Amplitudes<T>& state, std::vector<size_t>& targets, GateMatrix& m, bool dagger, size_t n,
                const std::vector<size_t>& controls)
{
    typename Kernels::template Simd<T> simd;
    if (targets.size() == 3)
        simd._three_qubit_gate_simd(state, targets, m, dagger, n, controls);
    else if (targets.size() == 4)
        simd._four_qubit_gate_simd(state, targets, m, dagger, n, controls);
    else
        simd._five_qubit_gate_simd(state, targets, m, dagger, n, controls);
}

/// The first index where two amplitude lists differ in value, or -1.
template <typename T> long first_difference(const Amplitudes<T>& actual, const Amplitudes<T>& expected)
{
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
        if (actual[i] != expected[i])
            return static_cast<long>(i);
    return actual.size() == expected.size() ? -1 : static_cast<long>(std::min(actual.size(), expected.size()));
}

GateMatrix random_gate(size_t d, unsigned seed)
{
    return Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(
        tavrin_test::random_unitary(static_cast<Eigen::Index>(d), seed));
}

/// Applies a random gate on `targets` with the kernel and expects, bit for bit,
/// the fused chain on the counted controls.
template <typename Kernels, typename T>
void expect_fused_chain(size_t n, const std::vector<size_t>& targets, bool dagger, const std::vector<size_t>& controls,
                        const std::vector<size_t>& counted_controls, unsigned seed)
{
    const size_t d = size_t{1} << targets.size();
    const Amplitudes<T> start = tavrin_test::state_in<T>(tavrin_test::random_state(n, seed));
    const GateMatrix gate = random_gate(d, seed + 1);
    const Amplitudes<T> expected = tavrin_test::apply_dense_reference(
        start, targets, tavrin_test::matrix_in<T>(gate, d, dagger), counted_controls, tavrin_test::FusedChainRow<T>());
    Amplitudes<T> state = start;
    std::vector<size_t> list = targets;
    GateMatrix m = gate;
    apply_simd<Kernels>(state, list, m, dagger, n, controls);

    std::vector<size_t> sorted = targets;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(list, sorted);
    EXPECT_EQ(m, gate) << "the matrix is read only";
    EXPECT_EQ(first_difference(state, expected), -1);
}

/// Targets made of the lane qubits in `lane_targets` (a bit mask over qubits
/// 0 .. lane_qubits-1) and high qubits every other position from lane_qubits + 1
/// up, listed in a shuffled order.
std::vector<size_t> targets_with(unsigned lane_targets, size_t lane_qubits, size_t count, unsigned seed)
{
    std::vector<size_t> targets;
    for (size_t q = 0; q < lane_qubits && targets.size() < count; ++q)
        if ((lane_targets >> q) & 1)
            targets.push_back(q);
    for (size_t q = lane_qubits + 1; targets.size() < count; q += 2)
        targets.push_back(q);
    std::shuffle(targets.begin(), targets.end(), std::mt19937(seed));
    return targets;
}

/// Every choice of lane targets (so every variant, each lane qubit as a target
/// and not) for three to five targets: with the other targets spread over
/// 4 + L + N or (none or all lane targets, so that the loop runs on the whole
/// team) 8 + L + N qubits, L the lane qubits; and with the other targets right above the lane qubits on as
/// few qubits as hold them, so that the state is a single bundle or block.
template <typename Kernels, typename T> void check_every_variant()
{
    const size_t lane_qubits = Kernels::template lane_qubits<T>();
    unsigned seed = 1;
    for (size_t count = 3; count <= 5; ++count)
        for (unsigned lanes = 0; lanes < (1u << lane_qubits); ++lanes) {
            const size_t m = static_cast<size_t>(__builtin_popcount(lanes));
            if (m > count)
                continue;
            SCOPED_TRACE("N = " + std::to_string(count) + ", lane targets " + std::to_string(lanes));
            const bool on_team = lanes == 0 || lanes + 1 == (1u << lane_qubits);
            expect_fused_chain<Kernels, T>((on_team ? 8 : 4) + lane_qubits + count,
                                           targets_with(lanes, lane_qubits, count, seed), seed % 2 == 0, {}, {}, seed);
            ++seed;

            std::vector<size_t> compact;
            for (size_t q = 0; compact.size() < count; ++q)
                if (q >= lane_qubits || ((lanes >> q) & 1))
                    compact.push_back(q);
            std::reverse(compact.begin(), compact.end());
            expect_fused_chain<Kernels, T>(count + lane_qubits - m, compact, seed % 2 == 0, {}, {}, seed);
            ++seed;
        }
}

TYPED_TEST(QStateCPUVectorKernels, EveryVariantGivesTheFusedChainBitForBitInDouble)
{
    check_every_variant<TypeParam, double>();
}

TYPED_TEST(QStateCPUVectorKernels, EveryVariantGivesTheFusedChainBitForBitInFloat)
{
    check_every_variant<TypeParam, float>();
}

TYPED_TEST(QStateCPUVectorKernels, AllControlEntriesButTheLastNCount)
{
    // Controls on lane qubits that are not targets select lanes; controls above
    // them select bundles or blocks.
    expect_fused_chain<TypeParam, double>(9, {5, 1, 3}, false, {0, 6, 7, 7, 7}, {0, 6}, 11);
    expect_fused_chain<TypeParam, float>(9, {6, 0, 4}, true, {2, 1, 8, 0, 4, 6}, {2, 1, 8}, 12);
    expect_fused_chain<TypeParam, double>(10, {2, 3, 4, 9}, false, {6, 2, 3, 4, 9}, {6}, 13);
    expect_fused_chain<TypeParam, float>(8, {0, 1, 2, 3, 4}, false, {7, 0, 1, 2, 3, 4}, {7}, 14);
    expect_fused_chain<TypeParam, float>(11, {0, 5, 9}, false, {3, 1, 6, 0, 5, 9}, {3, 1, 6}, 15);
    // N entries or fewer: no control at all, whatever they name.
    expect_fused_chain<TypeParam, double>(8, {1, 2, 6}, false, {0, 0, 0}, {}, 16);
}

TYPED_TEST(QStateCPUVectorKernels, AControlOnATargetChangesNothing)
{
    const Amplitudes<float> start = tavrin_test::state_in<float>(tavrin_test::random_state(8, 21));
    for (const size_t control : {0, 4}) {
        Amplitudes<float> state = start;
        std::vector<size_t> targets = {4, 0, 6};
        GateMatrix m = random_gate(8, 22);
        apply_simd<TypeParam>(state, targets, m, false, 8, {control, 4, 0, 6});
        EXPECT_EQ(first_difference(state, start), -1) << "control " << control;
    }
}

/// A 0/1 permutation matrix moves every amplitude exactly.
template <typename Kernels, typename T> void check_permutations_move_exactly()
{
    std::mt19937 engine(31);
    for (size_t count = 3; count <= 5; ++count) {
        const size_t n = 2 * count + 2, d = size_t{1} << count;
        std::vector<size_t> from(d);
        std::iota(from.begin(), from.end(), 0);
        std::shuffle(from.begin(), from.end(), engine);
        GateMatrix m(d * d);
        for (size_t r = 0; r < d; ++r)
            m[r * d + from[r]] = 1;
        const std::vector<size_t> targets = targets_with(1, 3, count, 32); // qubit 0 and high ones
        const Amplitudes<T> start = tavrin_test::state_in<T>(tavrin_test::random_state(n, 33));
        Amplitudes<T> state = start;
        std::vector<size_t> list = targets;
        apply_simd<Kernels>(state, list, m, false, n, {});

        const auto pick_the_one = [d](const std::complex<T>* row, const std::complex<T>* x, size_t) {
            return x[std::find(row, row + d, std::complex<T>(1)) - row];
        };
        const Amplitudes<T> expected = tavrin_test::apply_dense_reference(
            start, targets, tavrin_test::matrix_in<T>(m, d, false), {}, pick_the_one);
        EXPECT_EQ(first_difference(state, expected), -1) << count << " targets";
    }
}

TYPED_TEST(QStateCPUVectorKernels, PermutationMatricesMoveAmplitudesExactly)
{
    check_permutations_move_exactly<TypeParam, double>();
    check_permutations_move_exactly<TypeParam, float>();
}

TYPED_TEST(QStateCPUVectorKernels, BadArgumentsAreRefusedBeforeAnythingChanges)
{
    const Amplitudes<double> start = tavrin_test::random_state(6, 41);
    struct Case {
        std::vector<size_t> targets, controls;
        size_t entries, n;
    };
    const std::vector<Case> cases = {
        {{0, 1}, {}, 64, 6},              // a three-target kernel given two
        {{0, 1, 1}, {}, 64, 6},           // a repeated target
        {{0, 1, 6}, {}, 64, 6},           // a target beyond the state
        {{0, 1, 2}, {}, 63, 6},           // too few entries
        {{0, 1, 2}, {}, 64, 7},           // a qubit count the state does not have
        {{0, 1, 2}, {9, 0, 1, 2}, 64, 6}, // a counted control beyond the state
    };
    for (const Case& c : cases) {
        Amplitudes<double> state = start;
        std::vector<size_t> targets = c.targets;
        GateMatrix m(c.entries, 0.5);
        typename TypeParam::template Simd<double> simd;
        EXPECT_THROW(simd._three_qubit_gate_simd(state, targets, m, false, c.n, c.controls), std::invalid_argument);
        EXPECT_EQ(targets, c.targets);
        EXPECT_EQ(state, start);
    }
}

} // namespace
